// Common_API: the firmware installer (RAM firmware from an Intel HEX file,
// image updates from an information file) and its progress.
#include "api/Common_API.h"
#include "api/detail/Common_API_Helpers.h"
#include "firmware/FW_Info.h"
#include "firmware/FW_Installer.h"
#include "interpreter/MOL_Common_Parser.h"

namespace MOL {

using namespace Common_API_Helpers;

void Common_API::set_hex_filename(const std::string& name) {
    char buf[128];
    hex_filename = cut(buf, name);
}
void Common_API::load_hex() {
    if (!fwi) return;
    on_device(
        [&](auto& d) { fwi->load_hex(d.usb, d.log, d.pid, d.module_0.sn, hex_filename.c_str()); });
}
void Common_API::set_ufn(const std::string& info_file) {
    if (!fwinfo || !fwi) return;
    on_device([&](auto& d) {
        char buf[1024];
        fwi->update_image(*fwinfo, d.usb, cut(buf, info_file));
    });
}
bool Common_API::get_generic_usb_device() {
    return fwi && fwi->detect_usb_device();
}
uint16_t Common_API::get_fw_writing_progress() {
    return fwi ? static_cast<uint16_t>(fwi->get_progress()) : 0;
}

}  // namespace MOL
