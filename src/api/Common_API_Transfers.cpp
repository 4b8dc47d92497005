// The transfer-failure queries of Common_API: the module's connection and the
// firmware installer's own connection, summed; the last error is the later of
// the two.
#include "api/Common_API.h"

#include "firmware/FW_Installer.h"
#include "interpreter/MOL_Common_Parser.h"

namespace MOL {

uint32_t Common_API::get_transfer_failures() const {
    uint32_t n = 0;
    if (device) n += device->usb.failed_transfers();
    if (fwi) n += fwi->own_connection().failed_transfers();
    return n;
}

std::string Common_API::get_last_transfer_error() const {
    const USB::USBX* last = nullptr;
    const USB::USBX* links[2] = {device ? &device->usb : nullptr,
                                 fwi ? &fwi->own_connection() : nullptr};
    for (const USB::USBX* link : links)
        if (link && link->last_failure_serial() > 0 &&
            (!last || link->last_failure_serial() > last->last_failure_serial()))
            last = link;
    return last ? last->last_transfer_error() : std::string();
}

}  // namespace MOL
