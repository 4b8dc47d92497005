#include "families/shared/Plane_Family_API.h"

#include <cstring>

#include "api/Common_API.h"
#include "files/Utilities.h"
#include "interpreter/MOL_Common_Parser.h"

namespace MOL {

namespace {
bool matches(int32_t want, uint32_t have) {
    return want < 0 || static_cast<uint32_t>(want) == have;
}
}  // namespace

void categorize_module(Common_API& api, MOL_Common_Parser& device, const Category_Row* rows,
                       size_t n) {
    // A search that found nothing leaves the identity of the last module it
    // walked in the record: an unbound object categorises the empty identity.
    const bool bound = device.usb.is_device_exist();
    const uint32_t cat = bound ? device.usb.di.cat : 0;
    const uint32_t subcat = bound ? device.usb.di.subcat : 0;
    const uint32_t aux = bound ? device.usb.di.aux : 0;
    for (size_t i = 0; i < n; ++i) {
        const Category_Row& r = rows[i];
        if (!matches(r.cat, cat) || !matches(r.subcat, subcat)) continue;
        if (r.known) {
            api.set_module_id(r.module_id);
            device.fpga.is_fpga_exist = true;
            device.fpga.version_fpga = 1;
            api.set_version_asic(0);
        }
        device.common.assign_module_name(r.name);
        break;
    }
    // Kept as spelled: "faalse", the text the WM and FHM logs have always
    // carried; tools reading those logs match it.
    device.log.log_report(device.fpga.is_fpga_exist ? "true" : "faalse", "FPGA Exist: %s\n");
    device.log.log_report(cat, "Device CAT:    %d\n");
    device.log.log_report(subcat, "Device SUBCAT: %d\n");
    device.log.log_report(aux, "Device AUX: %d\n");
}

}  // namespace MOL
