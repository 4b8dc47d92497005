// Common_API: the current waveform record: markers, code, memory geometry,
// data length, delay, user file name, waveform parameters.
#include "api/Common_API.h"
#include "api/detail/API_Tables.h"
#include "api/detail/Common_API_Helpers.h"
#include "interpreter/MOL_Common_Parser.h"
#include "waveform/WF.h"
#include "waveform/WF_Text.h"

namespace MOL {

using namespace Common_API_Helpers;

// The pointer is fetched afresh on each call, so the accessors below follow whichever record is
// current at that moment. Null means that no module is bound or that it has no record; getters
// then return a default and setters drop the value.
Waveform::WF* Common_API::record() {
    return on_device<Waveform::WF*>(nullptr, [](auto& d) { return d.wave.wf; });
}

// -------------------------------------------------------------------- markers

void Common_API::set_marker_enable(bool b) {
    _marker_enable = b;
    line(b ? "!marker 1" : "!marker 0");
}
uint32_t Common_API::get_marker1() {
    return record() ? record()->marker1 : 0;
}
void Common_API::set_marker1(uint32_t v) {
    if (record()) record()->marker1 = v;
}
uint32_t Common_API::get_marker2() {
    return record() ? record()->marker2 : 0;
}
void Common_API::set_marker2(uint32_t v) {
    if (record()) record()->marker2 = v;
}
uint32_t Common_API::marker_start(int n) {
    return record() ? record()->markers[n].start : 0;
}
void Common_API::marker_start_set(int n, uint32_t v) {
    if (record()) record()->markers[n].start = v;
}
void Common_API::set_marker1_start(uint32_t v) {
    on_device([&](auto& d) { d.log.log_report(v, "Marker1 Start: %X\n"); });
    marker_start_set(0, v);
}
uint32_t Common_API::marker_width(int n) {
    return record() ? record()->markers[n].width : 0;
}
void Common_API::marker_width_set(int n, uint32_t v) {
    if (record()) record()->markers[n].width = v;
}
void Common_API::set_marker2_width(uint32_t v) {
    marker_width_set(1, v);
    on_device([](auto& d) { d.log.print_hierarchy(); });
}
bool Common_API::marker_enabled(int n) {
    return record() && record()->markers[n].enabled != 0;
}
void Common_API::marker_enabled_set(int n, bool b) {
    if (!record()) return;
    record()->markers[n].enabled = b ? 1 : 0;
    device->module.multi_marker_enable(static_cast<uint32_t>(n), b);
}
bool Common_API::marker_polarity(int n) {
    return record() && record()->markers[n].polarity != 0;
}
void Common_API::marker_polarity_set(int n, bool b) {
    if (!record()) return;
    record()->markers[n].polarity = b ? 1 : 0;
    device->module.multi_marker_polarity(static_cast<uint32_t>(n), b);
}

// ------------------------------------------- memory geometry, current record

int32_t Common_API::get_code() {
    return record() ? static_cast<int32_t>(record()->code) : 0;
}
void Common_API::set_code(int32_t c) {
    on_device([&](auto& d) { d.wave.wf_code(static_cast<uint32_t>(c)); });
}
uint32_t Common_API::get_memory_depth() {
    return record() ? record()->memory_depth : 0;
}
void Common_API::set_memory_depth(uint32_t v) {
    on_device([&](auto& d) {
        if (const char* l = API_Tables::memory_depth_line(d.common.version_asic, v)) line(l);
        if (record()) record()->memory_depth = v;
    });
}
uint32_t Common_API::get_data_length() {
    return record() ? record()->data_length : 0;
}
void Common_API::set_data_length(uint32_t v) {
    if (record()) record()->data_length = v;
}
void Common_API::set_data_length_offset(uint32_t v) {
    if (record()) record()->data_length_offset = v;
}
void Common_API::set_data_length_enable(bool b) {
    on_device([&](auto& d) { d.module.data_length_enable(b ? 1 : 0); });
}
uint32_t Common_API::get_delay() {
    return record() ? record()->delay : 0;
}
void Common_API::set_delay(uint32_t v) {
    if (record()) record()->delay = v;
}
std::string Common_API::get_user_filename() {
    const Waveform::WF* r = record();
    return r && r->user_filename ? r->user_filename : "Unknown";
}
void Common_API::set_user_filename(const std::string& name) {
    if (!record()) return;
    char buf[256];
    Waveform::replace_text(&record()->user_filename, cut(buf, name));  // the old one freed
}
void Common_API::set_waveform_parameter_u(int i, uint32_t v) {
    Waveform::WF* r = record();
    if (r && i >= 0 && i < 8 && static_cast<size_t>(i) < r->para_u.size())
        r->para_u[static_cast<size_t>(i)] = v;
}
void Common_API::set_waveform_parameter_d(int i, double v) {
    Waveform::WF* r = record();
    if (r && i >= 0 && i < 8 && static_cast<size_t>(i) < r->para_d.size())
        r->para_d[static_cast<size_t>(i)] = v;
}

}  // namespace MOL
