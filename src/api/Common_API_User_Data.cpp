// Common_API: the dump directory, user-defined data (files, streams, bulk
// arrays), the waveform stored in the module's EEPROM and the GPIO pattern.
#include "api/Common_API.h"
#include "api/detail/Common_API_Helpers.h"
#include "interpreter/MOL_Common_Parser.h"

namespace MOL {

using namespace Common_API_Helpers;

// ------------------------------------------------------ dump dir, user data

std::string Common_API::get_Dump_Directory() {
    return on_device(std::string(), [](auto& d) { return std::string(d.common.dump_directory); });
}
void Common_API::set_Dump_Directory(const std::string& dir) {
    on_device([&](auto& d) {
        char buf[1024];
        d.common.set_dump_directory(cut(buf, dir));
    });
}
uint32_t Common_API::user_define_file(const std::string& file, double clock) {
    return on_device(0u, [&](auto& d) {
        char buf[1024];
        return d.common.import_user_data(d.channel_select, cut(buf, file), clock,
                                         d.wave.WV_FULL_SCALE);
    });
}
uint32_t Common_API::user_define_stream_file(const std::string& file) {
    return on_device(0u, [&](auto& d) {
        char buf[1024];
        return d.common.import_user_data_stream(d.channel_select, cut(buf, file));
    });
}
void Common_API::user_define_bulk(const uint32_t* data, const uint32_t* control, uint32_t count) {
    if (!data || !control) return;
    on_device([&](auto& d) { d.common.bulk_dump(d.channel_select, data, control, count); });
}
void Common_API::user_define_bulk(const uint32_t* data, uint32_t count) {
    if (!data) return;
    on_device([&](auto& d) { d.common.bulk_dump(d.channel_select, data, count); });
}

// ------------------------------------------------------------ stored waveforms

void Common_API::save_eprom_waveform() {
    line("%eprom_set 0");
}
void Common_API::run_eprom_waveform() {
    line("%eprom_load 0");
}
void Common_API::generate_gpio_wf() {
    on_device([](auto& d) { d.dump_data_gpio_wf("gpio_wf.bin"); });
}

}  // namespace MOL
