// Common_API: identity and versions of the bound module, channel, progress.
#include "api/Common_API.h"
#include "api/detail/Common_API_Helpers.h"
#include "interpreter/MOL_Common_Parser.h"
#include "signature/SIGNATURE.h"

namespace MOL {

using namespace Common_API_Helpers;

uint32_t Common_API::get_module_id() {
    return on_device(0u, [](auto& d) { return d.module_0.module_id; });
}
uint32_t Common_API::get_module_id_number() {
    return get_module_id();
}
void Common_API::set_module_id(uint32_t id) {
    on_device([&](auto& d) {
        d.module_0.module_id = id;
        SIGNATURE::set_module_context(id, d.usb.di.aux);
    });
}
uint32_t Common_API::get_module_id_sub() {
    return on_device(0u, [](auto& d) { return d.module_0.module_id_sub; });
}
void Common_API::set_module_id_sub(uint32_t v) {
    on_device([&](auto& d) {
        d.module_0.module_id_sub = v;
        SIGNATURE::module_id_sub = v;
    });
}
const char* Common_API::get_module_name() {
    return on_device<const char*>("", [](auto& d) { return d.module_0.get_module_name(); });
}
std::string Common_API::get_module_name_string() {
    return get_module_name();
}
uint32_t Common_API::get_module_build() {
    return on_device(0u, [](auto& d) { return d.module_0.module_build; });
}
uint32_t Common_API::get_module_build_sub() {
    return on_device(0u, [](auto& d) { return d.module_0.module_build_sub; });
}

double Common_API::get_version_app() {
    return on_device(0.0, [](auto& d) { return d.common.version_app; });
}
void Common_API::set_version_app(double v) {
    // Only recorded in common; no command goes to the module from here.
    on_device([&](auto& d) { d.common.version_app = v; });
}
uint32_t Common_API::get_version_asic() {
    return on_device(0u, [](auto& d) { return d.common.version_asic; });
}
void Common_API::set_version_asic(uint32_t v) {
    on_device([&](auto& d) { d.common.version_asic = v; });
}
uint32_t Common_API::get_version_fpga() {
    // Comes from the fpga object, unlike the application and ASIC versions, which common holds and
    // callers can set.
    return on_device(0u, [](auto& d) { return d.fpga.version_fpga; });
}
bool Common_API::get_is_fpga_exist() {
    return on_device(false, [](auto& d) { return d.fpga.is_fpga_exist; });
}

// ---- what the module reports about itself (device and firmware information)

std::string Common_API::get_device_name() {
    return on_device(std::string(), [](auto& d) { return std::string(d.usb.di.name); });
}
std::string Common_API::get_device_alias() {
    return on_device(std::string(), [](auto& d) { return std::string(d.usb.di.alias); });
}
uint32_t Common_API::get_device_cat() {
    return on_device(0u, [](auto& d) { return d.usb.di.cat; });
}
uint32_t Common_API::get_device_subcat() {
    return on_device(0u, [](auto& d) { return d.usb.di.subcat; });
}
uint32_t Common_API::get_device_aux() {
    return on_device(0u, [](auto& d) { return d.usb.di.aux; });
}
uint32_t Common_API::get_device_sn() {
    return on_device(0u, [](auto& d) { return d.usb.di.sn; });
}
std::string Common_API::get_firmware_name() {
    return on_device(std::string(), [](auto& d) { return std::string(d.usb.fw_name); });
}
std::string Common_API::get_firmware_alias() {
    return on_device(std::string(), [](auto& d) { return std::string(d.usb.fw_alias); });
}
uint32_t Common_API::get_firmware_version() {
    return on_device(0u, [](auto& d) { return d.usb.fw_ver; });
}
uint32_t Common_API::get_firmware_subversion() {
    return on_device(0u, [](auto& d) { return d.usb.fw_subver; });
}
uint32_t Common_API::get_firmware_cat() {
    return on_device(0u, [](auto& d) { return d.usb.fw_cat; });
}
uint32_t Common_API::get_firmware_aux() {
    return on_device(0u, [](auto& d) { return d.usb.fw_aux; });
}
uint32_t Common_API::get_option() {
    return on_device(0u,
                     [](auto& d) { return d.eprom.get_eprom_id_option() & d.fpga.option_get(); });
}
uint32_t Common_API::get_module_status() {
    return on_device(0u, [](auto& d) { return d.fpga.module_status(); });
}

// ---- channel, progress, memory dump

uint8_t Common_API::get_channel_select() {
    return on_device<uint8_t>(0, [](auto& d) { return d.channel_select; });
}
void Common_API::set_channel_select(uint8_t ch) {
    // Only stores the selection; the value is not checked against a channel count here.
    on_device([&](auto& d) { d.channel_select = ch; });
}
uint16_t Common_API::get_progress() {
    return on_device<uint16_t>(0, [](auto& d) { return d.progress; });
}
void Common_API::set_progress(uint16_t p) {
    on_device([&](auto& d) { d.progress = p; });
}
bool Common_API::get_memory_dump() {
    return on_device(false, [](auto& d) { return d.common.memory_dump; });
}
void Common_API::set_memory_dump(bool on) {
    on_device([&](auto& d) {
        // Logged before the flag changes, so the line precedes any effect of the new setting.
        d.log.log_report(tf(on), "Set Memory_Dump: %s\n");
        d.common.memory_dump = on;
    });
}

}  // namespace MOL
