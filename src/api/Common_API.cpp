#include "api/Common_API.h"

#include <unistd.h>

#include <cstring>

#include "files/MODULE_ID.h"
#include "api/Clock_Range.h"
#include "api/detail/API_Tables.h"
#include "files/PARA_SETUP.h"
#include "files/Utilities.h"
#include "firmware/FW_Info.h"
#include "firmware/FW_Installer.h"
#include "log/Debug_Dump.h"
#include "interpreter/MOL_Common_Parser.h"
#include "signature/SIGNATURE.h"
#include "signature/SIGNATURE_MANAGER.h"
#include "waveform/WF.h"
#include "waveform/WF_Manager.h"

namespace MOL {

namespace {

constexpr const char* DESCRIPTION_LINES[] = {
    "Zevra API\n",
    "Mar. 30, 2010\n",
    "Zevra_Module_V1p2: host library for the Zevra USB waveform modules\n",
};

constexpr const char* NO_MANAGER = "NULL--WF_manager not exist";

// Text from a client, cut to the member's limit (cap - 1 characters).
template <size_t N>
const char* cut(char (&buf)[N], const std::string& text) {
    return bounded_copy(buf, text.c_str());
}

const char* tf(bool b) { return b ? "true" : "false"; }

// Signature codes to millivolts: 3300 mV over 256 steps, truncated.
uint32_t code_to_mv(uint8_t code) { return static_cast<uint32_t>(code * 12.890625); }

uint16_t clock_mhz(double hz) {
    double mhz = hz / 1000000.0;
    if (!(mhz >= 0.0) || mhz >= 4294967296.0) return 0;
    return static_cast<uint16_t>(static_cast<uint32_t>(mhz) & 0xFFFFu);
}

}  // namespace

// ------------------------------------------------------------------ lifecycle

Common_API::Common_API(std::unique_ptr<MOL_Common_Parser> device_object)
    : device_owner(std::move(device_object)),
      sgn_manager(new SIGNATURE_MANAGER()),
      fwinfo(new FW_Info()),
      fwi(new FW_Installer()),
      current_signature(new SIGNATURE()) {
    for (const char* l : DESCRIPTION_LINES) API_DESCRIPTION += l;
    if (API_DESCRIPTION.size() > 1023) API_DESCRIPTION.resize(1023);
    device = device_owner.get();
}

Common_API::~Common_API() { Dispose(); }

void Common_API::Dispose() {
    if (disposed) return;
    disposed = true;
    dispose_family();
    device = nullptr;
    device_owner.reset();  // closes the USB link and the logs
    manager.reset();
    op &= ~1u;
    sgn_manager.reset();
    fwi.reset();
    fwinfo.reset();
    API_DESCRIPTION.clear();
    hex_filename.clear();
    waveform_ext.clear();
}

void Common_API::ini() {
    if (!device) return;
    device->common.version_app = 0.0;
    op = 0;
    current_n = 0;
    device->progress = 0;
    set_memory_dump(false);
    device->module_0.module_clock = device->wave.Clock;
    for (int i = 0; i < 7; ++i) set_sgn_timing_control(i, false);
    set_asic_ck2s(false);
    set_ate(false);
    set_memory_dll(false);
    set_vref(0);
    set_datan(0);
    set_intnp_delay(0);
    set_marker2_enabled(true);
    set_marker2_polarity(true);
    set_marker3_enabled(true);
    set_marker3_polarity(true);
}

void Common_API::Ini() {
    if (!device) return;
    struct Key {
        const char* key;
        void (Common_API::*set)(const std::string&);
        const char* format;
    };
    static constexpr Key KEYS[] = {
        {"File_Directory", &Common_API::set_File_Directory, "INI-->> File_Directory: %s\n"},
        {"Dump_Directory", &Common_API::set_Dump_Directory, "INI-->> Dump_Directory: %s\n"},
    };
    // An INI file that is not there finds no key (and is not opened, so
    // nothing is printed for it); a missing key logs an empty value.
    const bool present = access(ini_file_name.c_str(), R_OK) == 0;
    std::unique_ptr<PARA_SETUP> p(present ? new PARA_SETUP(ini_file_name.c_str()) : nullptr);
    for (const Key& k : KEYS) {
        char value[PARA_SETUP::VALUE_SIZE] = {0};
        if (p && p->get(k.key, value, sizeof value)) (this->*k.set)(value);
        device->log.log_report(static_cast<const char*>(value), k.format);
    }
    if (p) p->kill();
}

void Common_API::module_ini() {
    if (!device) return;
    if (device->eprom.eprom_does_exist()) device->eprom.eprom_id_get();
    if (!device->fpga.is_fpga_exist) return;
    const uint32_t id = device->module_0.module_id;
    if (id == FHM_KA) {
        device->log.log_report("Module/FPGA FHM_KA ini done!!\n");
        return;
    }
    if (id == WM_KA) {
        device->log.log_report("Module/FPGA WM_KA ini done!!\n");
        return;
    }
    set_burst_mode(true);
    device->log.log_report("Module/FPGA ini done!!\n");
}

// ------------------------------------------------------------- command entry

void Common_API::My_Intepreter(const std::string& text) {
    char buf[256];
    My_Intepreter(cut(buf, text));
}

void Common_API::My_Intepreter(const char* text) {
    if (!device || !text) return;
    char buf[256];
    device->parser(bounded_copy(buf, text));
}

void Common_API::line(const char* text) { My_Intepreter(text); }

void Common_API::update() {
    if (!device) return;
    device->update_usb_message();
    Talk = device->message.Message_function_get();
    Talk2 = device->message.Message_usb_get();
}

// ------------------------------------------------------ identity and versions

uint32_t Common_API::get_module_id() { return device ? device->module_0.module_id : 0; }
uint32_t Common_API::get_module_id_number() { return get_module_id(); }
void Common_API::set_module_id(uint32_t id) {
    if (!device) return;
    device->module_0.module_id = id;
    SIGNATURE::set_module_context(id, device->usb.di.aux);
}
uint32_t Common_API::get_module_id_sub() { return device ? device->module_0.module_id_sub : 0; }
void Common_API::set_module_id_sub(uint32_t v) {
    if (!device) return;
    device->module_0.module_id_sub = v;
    SIGNATURE::module_id_sub = v;
}
const char* Common_API::get_module_name() { return device ? device->module_0.get_module_name() : ""; }
std::string Common_API::get_module_name_string() { return get_module_name(); }
uint32_t Common_API::get_module_build() { return device ? device->module_0.module_build : 0; }
uint32_t Common_API::get_module_build_sub() { return device ? device->module_0.module_build_sub : 0; }
double Common_API::get_version_app() { return device ? device->common.version_app : 0.0; }
void Common_API::set_version_app(double v) {
    if (device) device->common.version_app = v;
}
uint32_t Common_API::get_version_asic() { return device ? device->common.version_asic : 0; }
void Common_API::set_version_asic(uint32_t v) {
    if (device) device->common.version_asic = v;
}
uint32_t Common_API::get_version_fpga() { return device ? device->fpga.version_fpga : 0; }
bool Common_API::get_is_fpga_exist() { return device && device->fpga.is_fpga_exist; }
std::string Common_API::get_device_name() { return device ? device->usb.di.name : ""; }
std::string Common_API::get_device_alias() { return device ? device->usb.di.alias : ""; }
uint32_t Common_API::get_device_cat() { return device ? device->usb.di.cat : 0; }
uint32_t Common_API::get_device_subcat() { return device ? device->usb.di.subcat : 0; }
uint32_t Common_API::get_device_aux() { return device ? device->usb.di.aux : 0; }
uint32_t Common_API::get_device_sn() { return device ? device->usb.di.sn : 0; }
std::string Common_API::get_firmware_name() { return device ? device->usb.fw_name : ""; }
std::string Common_API::get_firmware_alias() { return device ? device->usb.fw_alias : ""; }
uint32_t Common_API::get_firmware_version() { return device ? device->usb.fw_ver : 0; }
uint32_t Common_API::get_firmware_subversion() { return device ? device->usb.fw_subver : 0; }
uint32_t Common_API::get_firmware_cat() { return device ? device->usb.fw_cat : 0; }
uint32_t Common_API::get_firmware_aux() { return device ? device->usb.fw_aux : 0; }
uint32_t Common_API::get_option() {
    return device ? device->eprom.get_eprom_id_option() & device->fpga.option_get() : 0;
}
uint32_t Common_API::get_module_status() { return device ? device->fpga.module_status() : 0; }
uint8_t Common_API::get_channel_select() { return device ? device->channel_select : 0; }
void Common_API::set_channel_select(uint8_t ch) {
    if (device) device->channel_select = ch;
}
uint16_t Common_API::get_progress() { return device ? static_cast<uint16_t>(device->progress) : 0; }
void Common_API::set_progress(uint16_t p) {
    if (device) device->progress = p;
}
bool Common_API::get_memory_dump() { return device && device->common.memory_dump; }
void Common_API::set_memory_dump(bool on) {
    if (!device) return;
    device->log.log_report(tf(on), "Set Memory_Dump: %s\n");
    device->common.memory_dump = on;
}

// ---------------------------------------------------- log controls, diagnostics

void Common_API::set_log_file_name(const std::string& name) {
    if (!device) return;
    char buf[128];
    device->log.set_name(cut(buf, name));
}
void Common_API::set_log_on(bool on) {
    if (!device) return;
    if (on)
        device->log.log_on();
    else
        device->log.log_off();
}
void Common_API::set_Comment(const std::string& text) {
    if (!device) return;
    char buf[128];
    device->log.log_report(cut(buf, text));
}

void Common_API::debugdump(FILE* f) {
    if (!f) return;
    debugdump_title(f, "Common_API");
    debugdump_content(f, "op", op);
    debugdump_content(f, "waveform_ext", waveform_ext.c_str());
    debugdump_content(f, "ini_file_name", ini_file_name.c_str());
    debugdump_content(f, "API_VERSION", API_VERSION);
    debugdump_content(f, "API_SUBVERSION", API_SUBVERSION);
    debugdump_content(f, "API_AUX", API_AUX);
    debugdump_content(f, "API_DESCRIPTION", API_DESCRIPTION.c_str());
    if (device) device->debugdump(f);
    if (manager) manager->debugdump(f);
    if (sgn_manager) sgn_manager->debugdump(f);
    debugdump_end(f, "Common_API");
}

void Common_API::debugdump_to_file() {
    if (!device) return;
    device->log.log_report("Debug Dump!!\n");
    const std::string path = path_join(device->env.program_folder, "Debug_Dump.dat");
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) {
        device->log.log_report("Error in Opening DebugDump.dat!!\n");
        return;
    }
    debugdump(f);
    std::fclose(f);
}

void Common_API::module_attention() {
    if (device) device->fpga.fpga_bus_attention();
}

void Common_API::USB_Reconnect() {
    if (!device) return;
    device->usb.reconnect();
    Talk2 = device->usb.get_usb_message();
}

// ---------------------------------------------------------------- run control

void Common_API::restore_gal_signature() {
    if (!device) return;
    const uint16_t mhz = clock_mhz(get_Clock());
    const SIGNATURE& s = signature_for(mhz);
    set_gal_rsel(s.rsel != 0);
    set_ate(s.ate != 0);
    set_asic_ck2s(s.ck2s != 0);
    device->log.log_report(static_cast<int32_t>(mhz), "Clock=%d\n");
}

void Common_API::arm() {
    restore_gal_signature();
    line("!arm");
}

void Common_API::restart() {
    if (!get_is_fpga_exist())
        restore_gal_signature();
    else
        arm();
    line("!restart");
}

void Common_API::stop() {
    if (!get_is_fpga_exist()) {
        set_ate(false);
        set_asic_ck2s(false);
        set_gal_rsel(true);
    }
    line("!stop");
}

void Common_API::flush() { line("!flush"); }
void Common_API::set_trigger(bool b) {
    if (b && device) device->module.module_trigger();
}

uint32_t Common_API::get_status() { return device ? device->module.module_status() : 0; }
uint32_t Common_API::get_loop_count() { return device ? device->module.loop_count : 0; }
void Common_API::set_loop_count(uint32_t v) {
    if (device) device->module.set_loop_count(v);
}

void Common_API::set_auto_armed(bool b) {
    _auto_armed = b;
    line(b ? "!trigger_auto 1" : "!trigger_auto 0");
}

void Common_API::set_slave_mode(bool b) {
    _slave_mode = b;
    if (b) {
        restore_gal_signature();
        line("!slave 1");
    } else {
        line("!slave 0");
    }
}

bool Common_API::get_burst_mode() { return device && device->fpga.burst_mode_get(); }
void Common_API::set_burst_mode(bool b) {
    if (device) device->fpga.burst_mode_set(b);
}
bool Common_API::get_auto_trig_enable() { return device && device->fpga.auto_trig_enable_get(); }
void Common_API::set_auto_trig_enable(bool b) {
    if (device) device->fpga.auto_trig_enable_set(b);
}
double Common_API::get_auto_trig_period() { return device ? device->fpga.auto_trig_period_get() : 0.0; }
void Common_API::set_auto_trig_period(double period) {
    if (device) device->fpga.auto_trig_period_set(period);
}
bool Common_API::get_with_guard_page() { return device && device->fpga.with_guard_page_get(); }
void Common_API::set_with_guard_page(bool b) {
    if (device) device->fpga.with_guard_page_set(b);
}

// ------------------------------------------------------------ synchronisation

void Common_API::set_synci_enable(bool b) {
    _synci_enable = b;
    line(b ? "!synci 1" : "!synci 0");
}
void Common_API::set_synco_enable(bool b) {
    _synco_enable = b;
    line(b ? "!synco 1" : "!synco 0");
}
uint32_t Common_API::get_sync_T1() { return device ? device->module.sync_T1 : 0; }
void Common_API::set_sync_T1(uint32_t v) {
    if (device) device->module.set_sync_T1(v);
}
uint32_t Common_API::get_sync_T2() { return device ? device->module.sync_T2 : 0; }
void Common_API::set_sync_T2(uint32_t v) {
    if (device) device->module.set_sync_T2(v);
}
void Common_API::sync_timing_reset() {
    if (!device) return;
    device->fpga.sync_timing_control_reset();
    device->module.ckrst(1);
    device->module.ckrst(0);
}
void Common_API::set_sync_timing_phase(uint8_t x) {
    if (!device) return;
    device->fpga.sync_timing_control_phase(x);
    device->module.ckrst(1);
    device->module.ckrst(0);
}
void Common_API::set_sync_timing_delay(uint8_t x) {
    if (!device) return;
    device->fpga.sync_timing_control_delay(x);
    device->module.ckrst(1);
    device->module.ckrst(0);
}

// -------------------------------------------------------------------- markers

Waveform::WF* Common_API::record() { return device ? device->wave.wf : nullptr; }

void Common_API::set_marker_enable(bool b) {
    _marker_enable = b;
    line(b ? "!marker 1" : "!marker 0");
}
uint32_t Common_API::get_marker1() { return record() ? record()->marker1 : 0; }
void Common_API::set_marker1(uint32_t v) {
    if (record()) record()->marker1 = v;
}
uint32_t Common_API::get_marker2() { return record() ? record()->marker2 : 0; }
void Common_API::set_marker2(uint32_t v) {
    if (record()) record()->marker2 = v;
}
uint32_t Common_API::marker_start(int n) { return record() ? record()->markers[n].start : 0; }
void Common_API::marker_start_set(int n, uint32_t v) {
    if (record()) record()->markers[n].start = v;
}
void Common_API::set_marker1_start(uint32_t v) {
    if (device) device->log.log_report(v, "Marker1 Start: %X\n");
    marker_start_set(0, v);
}
uint32_t Common_API::marker_width(int n) { return record() ? record()->markers[n].width : 0; }
void Common_API::marker_width_set(int n, uint32_t v) {
    if (record()) record()->markers[n].width = v;
}
void Common_API::set_marker2_width(uint32_t v) {
    marker_width_set(1, v);
    if (device) device->log.print_hierarchy();
}
bool Common_API::marker_enabled(int n) { return record() && record()->markers[n].enabled != 0; }
void Common_API::marker_enabled_set(int n, bool b) {
    if (!record()) return;
    record()->markers[n].enabled = b ? 1 : 0;
    device->module.multi_marker_enable(static_cast<uint32_t>(n), b);
}
bool Common_API::marker_polarity(int n) { return record() && record()->markers[n].polarity != 0; }
void Common_API::marker_polarity_set(int n, bool b) {
    if (!record()) return;
    record()->markers[n].polarity = b ? 1 : 0;
    device->module.multi_marker_polarity(static_cast<uint32_t>(n), b);
}

// ------------------------------------------- memory geometry, current record

int32_t Common_API::get_code() { return record() ? static_cast<int32_t>(record()->code) : 0; }
void Common_API::set_code(int32_t c) {
    if (device) device->wave.wf_code(static_cast<uint32_t>(c));
}
uint32_t Common_API::get_memory_depth() { return record() ? record()->memory_depth : 0; }
void Common_API::set_memory_depth(uint32_t v) {
    if (!device) return;
    if (const char* l = API_Tables::memory_depth_line(device->common.version_asic, v)) line(l);
    if (record()) record()->memory_depth = v;
}
uint32_t Common_API::get_data_length() { return record() ? record()->data_length : 0; }
void Common_API::set_data_length(uint32_t v) {
    if (record()) record()->data_length = v;
}
void Common_API::set_data_length_offset(uint32_t v) {
    if (record()) record()->data_length_offset = v;
}
void Common_API::set_data_length_enable(bool b) {
    if (device) device->module.data_length_enable(b ? 1 : 0);
}
uint32_t Common_API::get_delay() { return record() ? record()->delay : 0; }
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
    strasgn(&record()->user_filename, cut(buf, name));
}
void Common_API::set_waveform_parameter_u(int i, uint32_t v) {
    Waveform::WF* r = record();
    if (r && i >= 0 && i < 8 && static_cast<size_t>(i) < r->para_u.size()) r->para_u[static_cast<size_t>(i)] = v;
}
void Common_API::set_waveform_parameter_d(int i, double v) {
    Waveform::WF* r = record();
    if (r && i >= 0 && i < 8 && static_cast<size_t>(i) < r->para_d.size()) r->para_d[static_cast<size_t>(i)] = v;
}

// ----------------------------------------------------------------- user pages

uPage_Manager* Common_API::pages() { return device ? &device->upages : nullptr; }

int16_t Common_API::get_total_upage() {
    uPage_Manager* p = pages();
    return p ? static_cast<int16_t>(p->total_pn_get()) : 0;
}
int16_t Common_API::get_user_page_maximum() { return get_total_upage(); }
int16_t Common_API::get_user_page() {
    uPage_Manager* p = pages();
    return p ? p->current_page() : 0;
}
void Common_API::set_user_page(int16_t page) {
    if (uPage_Manager* p = pages()) p->select_user_page(page);
    stop();
    restart();
}
void Common_API::select_user_page(int16_t page) {
    uPage_Manager* p = pages();
    if (!p || !p->select_user_page(page)) return;
    if (Waveform::WF* r = record()) p->user_page_get_wf(*r);
}
void Common_API::write_guard_page() {
    if (device) device->dump_data_aux();
}
int16_t Common_API::get_user_page_start() {
    uPage_Manager* p = pages();
    return p ? p->get_user_page_start() : 0;
}
void Common_API::set_user_page_start(int16_t s) {
    if (uPage_Manager* p = pages()) p->set_user_page_start(static_cast<uint32_t>(s));
}
uint32_t Common_API::get_upage_size() {
    uPage_Manager* p = pages();
    return p ? p->upage_size_get() : 0;
}
int16_t Common_API::get_user_page_used_count() {
    uPage_Manager* p = pages();
    return p ? p->get_user_page_used_count() : 0;
}
int16_t Common_API::get_upage_available() {
    if (device) device->log.log_report("Get upage_available\n");
    uPage_Manager* p = pages();
    return p ? p->get_upage_available() : 0;
}
uint16_t Common_API::get_guard_length() {
    uPage_Manager* p = pages();
    return p ? static_cast<uint16_t>(p->aux_upage_length) : 0;
}
void Common_API::set_guard_length(uint16_t n) {
    uPage_Manager* p = pages();
    if (!p) return;
    p->aux_upage_length = n;
    write_guard_page();
}
void Common_API::user_page_purge() {
    if (uPage_Manager* p = pages()) p->purge();
}
void Common_API::set_aux_length(uint16_t n) {
    char buf[64];
    bounded_printf(buf, sizeof buf, "%%aux_upage 12 %d\n", static_cast<int>(n));
    My_Intepreter(buf);
}
uint32_t Common_API::get_upage_count() { return device ? device->module.upage_count : 0; }
void Common_API::set_upage_count(uint32_t n) {
    if (device) device->module.set_upage_count(n);
}

// ---------------------------------------------------------------------- clock

double Common_API::get_Clock() { return device ? device->wave.Clock : 0.0; }

void Common_API::set_Clock(double f) {
    if (!device || refuse_clock(device->log, f)) return;
    device->wave.Clock = f;
    device->wave.Clock_sample = device->module_0.module_id == AWG_KE ? 2.0 * f : f;
    device->module_0.module_clock = f;
    *current_signature = signature_for(clock_mhz(f));
    device->common.signature = current_signature.get();
    if (uPage_Manager* p = pages()) p->need_to_write_aux_upage = true;
    device->fpga.fpga_ck_fe_reset();
}

void Common_API::set_Clock_Frequency(double f) {
    if (!device || refuse_clock(device->log, f)) return;
    set_Clock(f);
    if (sgn_manager && sgn_manager->auto_sgn && device->fpga.is_fpga_exist) {
        device->common.eprom_signature_update();  // the slot of the clock just set
        return;
    }
    device->log.log_report(f, "Update Signature Parameter at %G Hz\n");
    const SIGNATURE& s = *device->common.signature;
    apply_signature_record(s);
    device->log.log_report(tf(_ate), "ATE\t\t%s\n");
    device->log.log_report(tf(s.ck2s != 0), "CK2S\t\t%s\n");
    device->log.log_report(tf(_dll), "DLL\t\t%s\n");
    device->log.log_report(static_cast<int32_t>(code_to_mv(s.vref)), "VREF\t\t%d\n");
    device->log.log_report(static_cast<int32_t>(code_to_mv(s.datan)), "DATAN\t\t%d\n");
    static constexpr const char* TC_LINES[8] = {"TC0\t\t%s\n", "TC1\t\t%s\n", "TC2\t\t%s\n", "TC3\t\t%s\n",
                                                "TC4\t\t%s\n", "TC5\t\t%s\n", "TC6\t\t%s\n", "TC7\t\t%s\n"};
    for (int i = 0; i < 8; ++i) device->log.log_report(tf(device->fpga.timing_control_get(i)), TC_LINES[i]);
}

void Common_API::apply_signature_record(const SIGNATURE& s) {
    set_ate(s.ate != 0);
    set_asic_ck2s(s.ck2s != 0);
    set_memory_dll(s.dll != 0);
    set_vref(code_to_mv(s.vref));
    set_datan(code_to_mv(s.datan));
    set_intnp_delay(s.intnp_delay);
    set_gal_rsel(s.rsel != 0);
    set_gal_sesel(s.sesel != 0);
    set_gal_resel(s.resel != 0);
    if (device->fpga.is_fpga_exist)
        for (int i = 0; i < 8; ++i) set_sgn_timing_control(i, s.tc[i] != 0);
}

uint32_t Common_API::get_clock_readback() {
    if (!device) return 0;
    return API_Tables::clock_readback_scaled(device->module_0.module_id, device->usb.di.aux,
                                            device->fpga.clock_readback());
}
void Common_API::clock_freq_changed_ack() {
    if (device) device->fpga.clock_freq_changed_ack();
}
void Common_API::set_need_to_restsrt(bool b) {
    if (b && device) device->fpga.need_to_restart();
}

bool Common_API::get_auto_sgn_update() { return device && device->fpga.auto_sgn_get(); }
void Common_API::set_auto_sgn_update(bool b) {
    if (!device) return;
    device->fpga.auto_sgn_set(b);
    if (sgn_manager) sgn_manager->auto_sgn = device->fpga.is_fpga_exist ? b : false;
    if (b) device->common.eprom_signature_update();  // the slot of the current clock
}

// ---------------------------------------------- signature-dependent settings

uint32_t Common_API::get_vref() { return device ? device->module.VREF : 0; }
void Common_API::set_vref(uint32_t mv) {
    if (device) device->module.module_vref(mv);
}
uint32_t Common_API::get_datan() { return device ? device->module.DATAN : 0; }
void Common_API::set_datan(uint32_t mv) {
    if (device) device->module.module_datan(mv);
}
void Common_API::set_ate(bool b) {
    _ate = b;
    if (device) device->asic.ate(b);
}
void Common_API::set_memory_dll(bool b) {
    _dll = b;
    if (device) device->module.set_doff(b ? 1 : 0);
}
void Common_API::set_asic_ck2s(bool b) {
    if (device) device->asic.ck2s(b);
}
void Common_API::set_gal_rsel(bool b) { line(b ? "!rsel 1" : "!rsel 0"); }
void Common_API::set_gal_resel(bool b) { line(b ? "!resel 1" : "!resel 0"); }
void Common_API::set_gal_sesel(bool b) { line(b ? "!sesel 1" : "!sesel 0"); }
int16_t Common_API::get_intnp_delay() { return device ? static_cast<int16_t>(device->asic.intnp_delay) : 0; }
// The user-page manager keeps its own copy: the guard page's delay.
void Common_API::set_intnp_delay(int16_t v) {
    if (!device) return;
    device->asic.intnp_delay = static_cast<uint32_t>(v);
    device->upages.aux_upage_delay = static_cast<uint32_t>(v);
}
int16_t Common_API::get_intnp_width() { return device ? static_cast<int16_t>(device->asic.intnp_width) : 0; }
void Common_API::set_intnp_width(int16_t v) {
    if (device) device->asic.intnp_width = static_cast<uint32_t>(v);
}
bool Common_API::get_sgn_timing_control(int bit) { return device && device->fpga.timing_control_get(bit); }
void Common_API::set_sgn_timing_control(int bit, bool b) {
    if (!device || bit < 0 || bit > 7) return;
    if (sgn_manager && sgn_manager->auto_sgn) return;
    device->fpga.timing_control_set(bit, b);
}
uint16_t Common_API::get_VREF_write() { return device ? static_cast<uint16_t>(device->module.VREF_write) : 0; }
void Common_API::set_VREF_write(uint16_t mv) {
    char buf[32];
    bounded_printf(buf, sizeof buf, "!vref_write %d", static_cast<int>(mv));
    line(buf);
}

// ------------------------------------------------------------ ASIC, GAL bits

void Common_API::set_asic_reset(bool b) { line(b ? "@reset 1" : "@reset 0"); }
void Common_API::set_asic_ks(bool b) {
    if (device) device->asic.ks(b);
}
void Common_API::set_asic_wr(bool b) {
    if (device) device->asic.wr(b);
}
void Common_API::set_asic_ke(bool b) {
    if (device) device->asic.ke(b);
}
void Common_API::set_asic_ckie(bool b) {
    if (device) device->asic.ckie(b);
}
void Common_API::set_asic_stop(bool b) {
    if (device) device->asic.stop(b);
}
void Common_API::set_asic_hstc(bool b) {
    if (device) device->asic.hstc(b);
}
void Common_API::set_asic_hspc(bool b) {
    if (device) device->asic.hspc(b);
}
void Common_API::set_asic_rpss(bool b) {
    if (device) device->asic.rpss(b);
}
void Common_API::set_asic_pe(bool b) {
    if (!device) return;
    device->log.log_report(tf(b), "PE: %s\n");
    device->asic.pe(b);
}
void Common_API::set_asic_ip(int16_t v) {
    if (!device) return;
    device->log.log_report(static_cast<int32_t>(v), "IP: %d\n");
    device->asic.ip(static_cast<uint32_t>(static_cast<uint16_t>(v)));
}
int16_t Common_API::get_asic_status() { return device ? static_cast<int16_t>(device->asic.asic_status()) : 0; }
void Common_API::set_asic_reset_status(bool b) {
    if (b && device) device->asic.asic_reset_status();
}
void Common_API::set_asic_reset_into(bool b) {
    if (b && device) device->asic.asic_reset_into();
}
void Common_API::set_asic_ckrst(bool b) { line(b ? "!ckrst 1\n" : "!ckrst 0\n"); }
int16_t Common_API::asic_reg_status(int16_t r) {
    return device ? device->asic.asic_reg_status(static_cast<uint32_t>(static_cast<uint16_t>(r))) : 0;
}
void Common_API::set_gal_rst(bool b) { line(b ? "!rst 0" : "!rst 1"); }
void Common_API::set_gal_pre(bool b) { line(b ? "!pre 0" : "!pre 1"); }
void Common_API::set_int5_oe(bool b) {
    if (device) device->module.int5_oe(b ? 1 : 0);
}
void Common_API::set_int5_sel(bool b) {
    if (device) device->module.int5_sel(b ? 1 : 0);
}
void Common_API::set_intnp_oe(bool b) {
    if (device) device->module.intnp_oe(b ? 1 : 0);
}

// ---------------------------------------------------------- memory clock etc.

void Common_API::set_memory_clock(int16_t v) { line(v != 0 ? "k1" : "k0"); }
void Common_API::set_memory_clock_advance(uint32_t n) {
    char buf[32];
    bounded_printf(buf, sizeof buf, "k %x", n);
    line(buf);
}
void Common_API::memory_clock_toggle() { line("kk"); }
void Common_API::set_over_sampling_rate(int16_t r) {
    const API_Tables::Over_Sampling o = API_Tables::over_sampling(r);
    line(o.line);
    _over_sampling_rate = o.stored;
}

// ------------------------------------------------------------ signature store

SIGNATURE& Common_API::signature_for(uint16_t freq) { return sgn_manager->get(freq); }

void Common_API::signature_ini() {
    if (!device) return;
    sgn_manager->set_usb(&device->usb);
    sgn_manager->ini(get_module_name(), device->usb.di.sn);
    if (sgn_manager->is_signature_file_exist) return;
    if (device->fpga.is_fpga_exist) {
        device->log.log_report(
            "First time attemp, signature file not found; Create a new signature file\n");
        signature_setup_file_from_eprom();
        sgn_manager->ini(get_module_name(), device->usb.di.sn);
    } else {
        device->log.log_report("Signature file not found!!\n");
    }
}

void Common_API::signature_ini_dir(const std::string& folder) {
    if (!device) return;
    char dir[1024];
    cut(dir, folder);
    sgn_manager->set_usb(&device->usb);
    sgn_manager->ini(dir, get_module_name(), device->usb.di.sn);
    if (sgn_manager->is_signature_file_exist) return;
    device->log.log_report("First time attemp, signature file not found; Create a new signature file\n");
    signature_setup_file_from_eprom();
    sgn_manager->ini(get_module_name(), device->usb.di.sn);
}

bool Common_API::get_is_signature_file_exist() { return sgn_manager && sgn_manager->is_signature_file_exist; }

void Common_API::signature_save_file() {
    if (!device) return;
    char name[256];
    bounded_printf(name, sizeof name, "%s_SGN_%03d.dat", get_module_name(), static_cast<int>(device->usb.di.sn));
    sgn_manager->save(path_join(device->env.program_folder, name).c_str());
}

void Common_API::set_signature(uint16_t freq, uint8_t vref, uint8_t datan, bool ate, uint8_t sel, bool rsel,
                               bool resel, bool sesel, bool dll, bool ck2s, uint8_t intnp_delay) {
    if (!sgn_manager) return;
    SIGNATURE s;
    s.freq = freq;
    s.vref = vref;
    s.datan = datan;
    s.ate = ate;
    s.sel = sel;
    s.rsel = rsel;
    s.resel = resel;
    s.sesel = sesel;
    s.dll = dll;
    s.ck2s = ck2s;
    s.intnp_delay = intnp_delay;
    s.pack();
    sgn_manager->push(s);
    signature_save_file();
}

void Common_API::set_signature_fpga(uint16_t freq, uint8_t vref, uint8_t datan, bool ate, uint8_t sel,
                                    uint8_t sel_offset, uint8_t mux_sel, const bool tc[8], bool dll, bool ck2s,
                                    bool la_pol, uint8_t intnp_delay, uint8_t la_dcc, uint8_t la_dly,
                                    uint8_t dds_synci_delay, uint8_t ldd_duty, uint8_t ldd_oc) {
    if (!sgn_manager) return;
    SIGNATURE s;
    s.freq = freq;
    s.vref = vref;
    s.datan = datan;
    s.ate = ate;
    s.sel = sel;
    s.sel_offset = sel_offset;
    s.mux_sel = mux_sel;
    for (int i = 0; i < 8; ++i) s.tc[i] = tc && tc[i] ? 1 : 0;
    s.dll = dll;
    s.ck2s = ck2s;
    s.la_pol = la_pol;
    s.intnp_delay = intnp_delay;
    s.la_dcc = la_dcc;
    s.la_dly = la_dly;
    s.dds_synci_delay = dds_synci_delay;
    s.ldd_duty = ldd_duty;
    s.ldd_oc = ldd_oc;
    s.pack();
    sgn_manager->push(s);
    signature_save_file();
}

uint8_t Common_API::signature_vref(uint16_t f) { return signature_for(f).vref; }
uint8_t Common_API::signature_datan(uint16_t f) { return signature_for(f).datan; }
bool Common_API::signature_ate(uint16_t f) { return signature_for(f).ate != 0; }
uint8_t Common_API::signature_sel(uint16_t f) { return signature_for(f).sel; }
uint8_t Common_API::signature_sel_offset(uint16_t f) { return signature_for(f).sel_offset; }
uint8_t Common_API::signature_mux_sel(uint16_t f) { return signature_for(f).mux_sel; }
uint8_t Common_API::signature_la_dcc(uint16_t f) { return signature_for(f).la_dcc; }
uint8_t Common_API::signature_la_dly(uint16_t f) { return signature_for(f).la_dly; }
uint8_t Common_API::signature_ldd_duty(uint16_t f) { return signature_for(f).ldd_duty; }
uint8_t Common_API::signature_ldd_oc(uint16_t f) { return signature_for(f).ldd_oc; }
bool Common_API::signature_tc(uint16_t f, int i) { return i >= 0 && i < 8 && signature_for(f).tc[i] != 0; }
bool Common_API::signature_rsel(uint16_t f) { return signature_for(f).rsel != 0; }
bool Common_API::signature_resel(uint16_t f) { return signature_for(f).resel != 0; }
bool Common_API::signature_sesel(uint16_t f) { return signature_for(f).sesel != 0; }
bool Common_API::signature_dll(uint16_t f) { return signature_for(f).dll != 0; }
bool Common_API::signature_ck2s(uint16_t f) { return signature_for(f).ck2s != 0; }
bool Common_API::signature_la_pol(uint16_t f) { return signature_for(f).la_pol != 0; }
uint8_t Common_API::signature_intnp_delay(uint16_t f) { return signature_for(f).intnp_delay; }
uint8_t Common_API::signature_dds_synci_delay(uint16_t f) { return signature_for(f).dds_synci_delay; }

void Common_API::set_signature_VREF(uint16_t code) {
    char buf[32];
    bounded_printf(buf, sizeof buf, "!vref %d", static_cast<int>(code));
    line(buf);
}
void Common_API::set_signature_DATAN(uint16_t code) {
    char buf[32];
    bounded_printf(buf, sizeof buf, "!datan %d", static_cast<int>(code));
    line(buf);
}
void Common_API::set_signature_DLL(bool b) { line(b ? "@doff 0" : "@doff 1"); }
void Common_API::set_signature_ATE(bool b) { line(b ? "a1" : "a0"); }

void Common_API::signature_setup_file_to_eprom() {
    if (!device) return;
    for (int i = 0; i < SIGNATURE_MANAGER::EPROM_SLOTS; ++i)
        device->common.eprom_signature_set(i * 100000000.0, signature_for(static_cast<uint16_t>(i * 100)));
}

void Common_API::signature_setup_eprom_to_file(const std::string& file, uint32_t n) {
    if (!device) return;
    char name[1024];
    FILE* f = std::fopen(cut(name, file), "w");
    if (!f) return;
    for (uint32_t i = 0; i < n; ++i) {
        const double clock = i * 100000000.0;
        uint8_t bytes8[SIGNATURE::EPROM_SIZE] = {0};
        uint8_t bytes32[SIGNATURE::EPROM_AUX_SIZE] = {0};
        device->common.eprom_signature_get(clock, bytes8);
        device->common.eprom_signature_aux_get(clock, bytes32);
        SIGNATURE s;
        s.unpack_eprom(bytes8);
        s.unpack_eprom_aux(bytes32);
        s.freq = static_cast<uint16_t>(i * 100);
        s.save(f);
    }
    std::fclose(f);
}

void Common_API::signature_setup_eprom_to_file() {
    if (!device) return;
    signature_setup_eprom_to_file(path_join(device->env.program_folder, "sgn.dat"), SIGNATURE_MANAGER::EPROM_SLOTS);
}

void Common_API::signature_setup_file_from_eprom() {
    if (!device) return;
    char name[256];
    bounded_printf(name, sizeof name, "%s_SGN_%03d.dat", get_module_name(), static_cast<int>(device->usb.di.sn));
    signature_setup_eprom_to_file(name, API_Tables::signature_record_count(device->module_0.module_id));
}

// ----------------------------------------------------------- waveform library

void Common_API::create_manager() {
    if (!device) return;
    char base[256];
    bounded_printf(base, sizeof base, "%s_SN%03d", get_module_name(), static_cast<int>(device->usb.di.sn));
    manager.reset(new Waveform::WF_Manager(base));
    op |= 1u;
    manager_refresh();
    update_wf(0);
}

Waveform::WF* Common_API::entry(int32_t i) {
    if (!library() || i < 0 || static_cast<size_t>(i) >= manager->entries.size()) return nullptr;
    return &manager->entries[static_cast<size_t>(i)];
}

int16_t Common_API::get_N() { return library() ? static_cast<int16_t>(manager->N) : 0; }
int32_t Common_API::get_WF_number() { return library() ? manager->N : 0; }
std::string Common_API::get_File_Directory() { return library() ? manager->file_directory : " "; }
void Common_API::set_File_Directory(const std::string& dir) {
    if (!library()) return;
    char buf[1024];
    manager->set_file_directory(cut(buf, dir));
}
void Common_API::manager_refresh() {
    if (!library() || !device) return;
    manager->kill();
    manager->set_program_folder(device->env.program_folder);
    manager->walk(waveform_ext.c_str());
    manager->report();
    manager->flush();
}
void Common_API::analyze_WF(int32_t i) {
    if (Waveform::WF* e = entry(i)) e->analyze();
}
void Common_API::delete_WF(int32_t i) {
    if (Waveform::WF* e = entry(i)) e->delete_file();
}
std::string Common_API::get_name(int32_t i) {
    const Waveform::WF* e = entry(i);
    return e && e->name ? e->name : " ";
}
std::string Common_API::get_filename(int32_t i) {
    const Waveform::WF* e = entry(i);
    return e && e->filename ? e->filename : " ";
}
std::string Common_API::get_WF_name(int32_t i) {
    if (!library()) return NO_MANAGER;
    const Waveform::WF* e = entry(i);
    return e && e->name ? e->name : "";
}
std::string Common_API::get_WF_filename(int32_t i) {
    if (!library()) return NO_MANAGER;
    const Waveform::WF* e = entry(i);
    return e && e->filename ? e->filename : "";
}
std::string Common_API::get_WF_directory(int32_t i) {
    if (!library()) return NO_MANAGER;
    const Waveform::WF* e = entry(i);
    return e && e->dir ? e->dir : "";
}
void Common_API::update_wf(int32_t i) {
    Waveform::WF* e = entry(i);
    if (!e || !record()) return;
    record()->copy(*e);
    if (device->command_log) {
        std::fprintf(device->command_log, "update_wf, i=%d\n", static_cast<int>(i));
        std::fflush(device->command_log);
    }
    current_n = i;
}
void Common_API::save_WF() {
    if (!library() || !record()) return;
    record()->report_file = device->log.writable();
    record()->save_file();
}
void Common_API::set_WF_name(const std::string& name) {
    if (library()) wf_set_name(name);
}
void Common_API::set_WF_filename(const std::string& name) {
    if (library()) wf_set_filename(name);
}
void Common_API::wf_set_name(const std::string& name) {
    if (!record()) return;
    char buf[1024];
    record()->set_name(cut(buf, name));
}
void Common_API::wf_set_filename(const std::string& name) {
    if (!record()) return;
    char buf[1024];
    record()->set_filename(cut(buf, name));
}
void Common_API::wf_save() {
    if (record()) record()->save_file();
}

// ------------------------------------------------------ dump dir, user data

std::string Common_API::get_Dump_Directory() { return device ? device->common.dump_directory : ""; }
void Common_API::set_Dump_Directory(const std::string& dir) {
    if (!device) return;
    char buf[1024];
    device->common.set_dump_directory(cut(buf, dir));
}
uint32_t Common_API::user_define_file(const std::string& file, double clock) {
    if (!device) return 0;
    char buf[1024];
    return static_cast<uint32_t>(
        device->common.import_user_data(device->channel_select, cut(buf, file), clock, device->wave.WV_FULL_SCALE));
}
uint32_t Common_API::user_define_stream_file(const std::string& file) {
    if (!device) return 0;
    char buf[1024];
    return static_cast<uint32_t>(device->common.import_user_data_stream(device->channel_select, cut(buf, file)));
}
void Common_API::user_define_bulk(const uint32_t* data, const uint32_t* control, uint32_t count) {
    if (device && data && control) device->common.bulk_dump(device->channel_select, data, control, count);
}
void Common_API::user_define_bulk(const uint32_t* data, uint32_t count) {
    if (device && data) device->common.bulk_dump(device->channel_select, data, count);
}

// ------------------------------------------------------------ stored waveforms

void Common_API::save_eprom_waveform() { line("%eprom_set 0"); }
void Common_API::run_eprom_waveform() { line("%eprom_load 0"); }
void Common_API::generate_gpio_wf() {
    if (device) device->dump_data_gpio_wf("gpio_wf.bin");
}

// ------------------------------------------------------------------- firmware

void Common_API::set_hex_filename(const std::string& name) {
    char buf[128];
    hex_filename = cut(buf, name);
}
void Common_API::load_hex() {
    if (!device || !fwi) return;
    fwi->load_hex(device->usb, device->log, device->pid, device->module_0.sn, hex_filename.c_str());
}
void Common_API::set_ufn(const std::string& info_file) {
    if (!device || !fwinfo || !fwi) return;
    char buf[1024];
    fwi->update_image(*fwinfo, device->usb, cut(buf, info_file));
}
bool Common_API::get_generic_usb_device() { return fwi && fwi->detect_usb_device(); }
uint16_t Common_API::get_fw_writing_progress() { return fwi ? static_cast<uint16_t>(fwi->get_progress()) : 0; }

}  // namespace MOL
