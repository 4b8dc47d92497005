// Stopping a long operation between transfers: the watch sits on the
// module's connection and on the firmware installer's, which ask it after
// every transfer and hold once it answers false; and whether a module is
// open on the object's connection at all.
#include "api/Common_API.h"
#include "firmware/FW_Installer.h"
#include "interpreter/MOL_Common_Parser.h"

namespace MOL {

void Common_API::set_transfer_watch(std::function<bool()> go_on) {
    if (fwi) fwi->connection().watch = go_on;
    on_device([&](MOL_Common_Parser& d) { d.usb.watch = std::move(go_on); });
}

bool Common_API::get_is_bound() const {
    return device && device->usb.is_device_exist();
}

bool Common_API::get_transfers_stopped() const {
    return (device && device->usb.held()) || (fwi && fwi->own_connection().held());
}

void Common_API::hold_transfers() {
    if (fwi) fwi->connection().hold();
    on_device([](MOL_Common_Parser& d) { d.usb.hold(); });
}

void Common_API::resume_transfers() {
    if (fwi) fwi->connection().release_hold();
    on_device([](MOL_Common_Parser& d) { d.usb.release_hold(); });
}

}  // namespace MOL
