/*
 * Wraps a USB group filled in the constructor; the accessors read from it until Dispose drops the
 * pointer, after which they return 0 and another Dispose returns at once.
 */
#include "families/awg/AWG_Group_API.h"

#include "usb/USB_Group.h"

namespace MOL {
namespace AWG {

AWG_Group_API::AWG_Group_API() : ug(new USB::USB_Group()) {
    ug->ini(PRODUCT_ID);
}

AWG_Group_API::~AWG_Group_API() {
    Dispose();
}

void AWG_Group_API::Dispose() {
    if (!ug) return;
    ug->kill();
    ug.reset();
}

uint16_t AWG_Group_API::get_number() const {
    return ug ? static_cast<uint16_t>(ug->get_count()) : 0;
}

uint16_t AWG_Group_API::get_sn(uint16_t i) const {
    return ug ? static_cast<uint16_t>(ug->get_sn(i)) : 0;
}

}  // namespace AWG
}  // namespace MOL
