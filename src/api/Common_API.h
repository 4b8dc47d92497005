// Common_API: the base of every family API class. One object drives one
// module through the device object its family class creates: it formats
// command lines for the device's interpreter, calls hardware-model
// operations directly, or reads and writes fields of the model. It also owns
// the signature manager, the firmware-information record, the firmware
// installer and (once a front-end creates it) the waveform-library manager.
//
// No operation reports an error or throws; what happened shows in the
// property values, Talk / Talk2 and the logs. Texts are cut to the limit each
// member names.
//
// Members come in two tiers. The public tier is the client interface. The
// internal tier, declared apart below, serves the system's own front-end
// applications (the zevra shell among them); it is part of the library but
// not of the client interface.
//
// The definitions live by section, one file each in src/api:
//   Common_API.cpp             construction, ini / Ini / module_ini, Dispose,
//                              the command entry (My_Intepreter, update)
//   Common_API_Identity.cpp    identity and versions, channel, progress
//   Common_API_Logs.cpp        log controls, debug dump, attention, reconnect
//   Common_API_Run.cpp         run control and synchronisation
//   Common_API_Record.cpp      markers, memory geometry, the current record
//   Common_API_Pages.cpp       user pages
//   Common_API_Clock.cpp       clock, clock read-back, memory clock
//   Common_API_Analog.cpp      signature-dependent settings, ASIC and GAL bits
//   Common_API_Signatures.cpp  the signature store
//   Common_API_Library.cpp     the waveform library
//   Common_API_User_Data.cpp   dump directory, user data, stored waveforms
//   Common_API_Firmware.cpp    firmware
//   Common_API_Transfers.cpp   transfer failures
//   Common_API_Download.cpp    download and its outcome
//   Common_API_Watch.cpp       stopping a long operation between transfers
//   Common_API_Errors.cpp      the last error, the check after binding
// Every member that needs the bound device object goes through on_device.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "API_Error.h"

namespace MOL {

class MOL_Common_Parser;
class SIGNATURE_MANAGER;
class SIGNATURE;
class FW_Info;
class FW_Installer;
class uPage_Manager;
namespace Waveform {
class WF;
class WF_Manager;
}  // namespace Waveform

class Common_API {
  public:
    Common_API(const Common_API&) = delete;
    Common_API& operator=(const Common_API&) = delete;
    virtual ~Common_API();

    // Releases the family part, then the device object and the library
    // manager, then the signature manager, the firmware installer and the
    // firmware-information record. Runs once; later calls do nothing.
    void Dispose();

    // Common tail of binding: EEPROM identity, then burst mode on when the
    // module has an FPGA.
    void module_ini();

    // ---- identity and versions
    uint32_t get_module_id_number();
    const char* get_module_name();
    std::string get_module_name_string();
    bool get_is_fpga_exist();
    uint32_t get_api_version() const { return API_VERSION; }
    uint32_t get_api_subversion() const { return API_SUBVERSION; }
    uint32_t get_api_aux() const { return API_AUX; }
    std::string get_api_description() const { return API_DESCRIPTION; }
    uint8_t get_channel_select();
    void set_channel_select(uint8_t ch);
    bool get_memory_dump();
    void set_memory_dump(bool on);  // logs "Set Memory_Dump: %s\n" first
    void module_attention();
    void USB_Reconnect();

    // ---- run control
    void arm();
    void restart();
    void stop();
    void flush();
    void download();
    void set_trigger(bool b);
    uint32_t get_status();
    uint32_t get_loop_count();
    void set_loop_count(uint32_t v);
    bool get_auto_armed() const { return _auto_armed; }
    void set_auto_armed(bool b);
    bool get_slave_mode() const { return _slave_mode; }
    void set_slave_mode(bool b);
    bool get_burst_mode();
    void set_burst_mode(bool b);
    bool get_auto_trig_enable();
    void set_auto_trig_enable(bool b);
    double get_auto_trig_period();
    void set_auto_trig_period(double period);
    bool get_with_guard_page();
    void set_with_guard_page(bool b);

    // ---- synchronisation
    bool get_synci_enable() const { return _synci_enable; }
    void set_synci_enable(bool b);
    bool get_synco_enable() const { return _synco_enable; }
    void set_synco_enable(bool b);
    uint32_t get_sync_T1();
    void set_sync_T1(uint32_t v);
    uint32_t get_sync_T2();
    void set_sync_T2(uint32_t v);
    void sync_timing_reset();
    void set_sync_timing_phase(uint8_t x);
    void set_sync_timing_delay(uint8_t x);

    // ---- markers (fields of the current waveform record)
    bool get_marker_enable() const { return _marker_enable; }
    void set_marker_enable(bool b);
    uint32_t get_marker1();
    void set_marker1(uint32_t v);
    uint32_t get_marker2();
    void set_marker2(uint32_t v);
    uint32_t get_marker1_start() { return marker_start(0); }
    void set_marker1_start(uint32_t v);  // logs "Marker1 Start: %X\n"
    uint32_t get_marker1_width() { return marker_width(0); }
    void set_marker1_width(uint32_t v) { marker_width_set(0, v); }
    bool get_marker1_enabled() { return marker_enabled(0); }
    void set_marker1_enabled(bool b) { marker_enabled_set(0, b); }
    bool get_marker1_polarity() { return marker_polarity(0); }
    void set_marker1_polarity(bool b) { marker_polarity_set(0, b); }
    uint32_t get_marker2_start() { return marker_start(1); }
    void set_marker2_start(uint32_t v) { marker_start_set(1, v); }
    uint32_t get_marker2_width() { return marker_width(1); }
    void set_marker2_width(uint32_t v);  // then the log's hierarchy line
    bool get_marker2_enabled() { return marker_enabled(1); }
    void set_marker2_enabled(bool b) { marker_enabled_set(1, b); }
    bool get_marker2_polarity() { return marker_polarity(1); }
    void set_marker2_polarity(bool b) { marker_polarity_set(1, b); }
    uint32_t get_marker3_start() { return marker_start(2); }
    void set_marker3_start(uint32_t v) { marker_start_set(2, v); }
    uint32_t get_marker3_width() { return marker_width(2); }
    void set_marker3_width(uint32_t v) { marker_width_set(2, v); }
    bool get_marker3_enabled() { return marker_enabled(2); }
    void set_marker3_enabled(bool b) { marker_enabled_set(2, b); }
    bool get_marker3_polarity() { return marker_polarity(2); }
    void set_marker3_polarity(bool b) { marker_polarity_set(2, b); }

    // ---- memory geometry and the current waveform record
    int32_t get_code();
    void set_code(int32_t c);
    uint32_t get_memory_depth();
    void set_memory_depth(uint32_t v);  // the ASIC line by version, then the record
    uint32_t get_data_length();
    void set_data_length(uint32_t v);
    void set_data_length_offset(uint32_t v);
    bool get_data_length_enable() const { return true; }
    void set_data_length_enable(bool b);
    uint32_t get_delay();
    void set_delay(uint32_t v);
    // Parameters 0 to 7 of the current record (other indexes do nothing).
    void set_waveform_parameter_u(int i, uint32_t v);
    void set_waveform_parameter_d(int i, double v);
    void set_waveform_parameter_u0(uint32_t v) { set_waveform_parameter_u(0, v); }
    void set_waveform_parameter_u1(uint32_t v) { set_waveform_parameter_u(1, v); }
    void set_waveform_parameter_u2(uint32_t v) { set_waveform_parameter_u(2, v); }
    void set_waveform_parameter_u3(uint32_t v) { set_waveform_parameter_u(3, v); }
    void set_waveform_parameter_u4(uint32_t v) { set_waveform_parameter_u(4, v); }
    void set_waveform_parameter_u5(uint32_t v) { set_waveform_parameter_u(5, v); }
    void set_waveform_parameter_u6(uint32_t v) { set_waveform_parameter_u(6, v); }
    void set_waveform_parameter_u7(uint32_t v) { set_waveform_parameter_u(7, v); }
    void set_waveform_parameter_d0(double v) { set_waveform_parameter_d(0, v); }
    void set_waveform_parameter_d1(double v) { set_waveform_parameter_d(1, v); }
    void set_waveform_parameter_d2(double v) { set_waveform_parameter_d(2, v); }
    void set_waveform_parameter_d3(double v) { set_waveform_parameter_d(3, v); }
    void set_waveform_parameter_d4(double v) { set_waveform_parameter_d(4, v); }
    void set_waveform_parameter_d5(double v) { set_waveform_parameter_d(5, v); }
    void set_waveform_parameter_d6(double v) { set_waveform_parameter_d(6, v); }
    void set_waveform_parameter_d7(double v) { set_waveform_parameter_d(7, v); }

    // ---- user pages
    int16_t get_user_page_maximum();
    int16_t get_user_page();
    // Selects page p, then stops and restarts in any case; a p that is not
    // one of the module's page slots selects nothing and is the object's
    // last error (Refused, naming the slots).
    void set_user_page(int16_t p);
    int16_t get_user_page_used_count();
    int16_t get_upage_available();  // logs "Get upage_available\n"
    // The user-page manager's guard-page length; the setter then writes the
    // guard page (write_guard_page).
    uint16_t get_guard_length();
    void set_guard_length(uint16_t n);

    // ---- clock and signatures
    double get_Clock_Frequency() { return get_Clock(); }
    void set_Clock_Frequency(double f);
    uint32_t get_clock_readback();
    bool get_auto_sgn_update();
    void set_auto_sgn_update(bool b);
    void set_memory_clock(int16_t v);
    void set_memory_clock_advance(uint32_t n);
    void memory_clock_toggle();
    int16_t get_over_sampling_rate() const { return _over_sampling_rate; }
    void set_over_sampling_rate(int16_t r);
    void signature_ini();
    void signature_ini_dir(const std::string& folder);  // at most 1023 characters
    bool get_is_signature_file_exist();

    // ---- dump directory and user-defined data (file names: at most 1023 characters)
    std::string get_Dump_Directory();
    void set_Dump_Directory(const std::string& dir);
    uint32_t user_define_file(const std::string& file, double clock);
    uint32_t user_define_stream_file(const std::string& file);
    void user_define_bulk(const uint32_t* data, const uint32_t* control, uint32_t count);
    void user_define_bulk(const uint32_t* data, uint32_t count);

    // =====================================================================
    // Internal tier: for the system's own front-end applications.
    // =====================================================================

    // ---- command entry
    // Cut to 255 characters into a 256-byte line; nothing is stripped or
    // appended. Family keywords are not recognised here (see parser).
    // Kept as spelled: "Intepreter", the entry's published name, which
    // front-ends and scripts call.
    void My_Intepreter(const std::string& text);
    void My_Intepreter(const char* line);
    void update();
    const std::string& get_Talk() const { return Talk; }
    const std::string& get_Talk2() const { return Talk2; }

    // ---- construction steps
    void ini();
    void Ini();

    // ---- identity and versions
    uint32_t get_module_id();
    void set_module_id(uint32_t id);  // also the process-wide module context
    uint32_t get_module_id_sub();
    void set_module_id_sub(uint32_t v);
    uint32_t get_module_build();
    uint32_t get_module_build_sub();
    double get_version_app();
    void set_version_app(double v);
    uint32_t get_version_asic();
    void set_version_asic(uint32_t v);
    uint32_t get_version_fpga();
    std::string get_device_name();
    std::string get_device_alias();
    uint32_t get_device_cat();
    uint32_t get_device_subcat();
    uint32_t get_device_aux();
    uint32_t get_device_sn();
    std::string get_firmware_name();
    std::string get_firmware_alias();
    uint32_t get_firmware_version();
    uint32_t get_firmware_subversion();
    uint32_t get_firmware_cat();
    uint32_t get_firmware_aux();
    uint32_t get_option();
    uint32_t get_module_status();
    uint16_t get_progress();
    void set_progress(uint16_t p);

    // ---- log controls and diagnostics
    void set_log_file_name(const std::string& name);  // at most 127 characters
    void set_log_on(bool on);
    // The prefix of the bound module's log files ("AWG_KE_SN007"; "" before
    // binding). When another process was writing that module's logs in the
    // same folder, this object writes a set of its own, "AWG_KE_SN007_pid4242",
    // and get_logs_in_use_elsewhere() is true.
    std::string get_log_prefix() const;
    bool get_logs_in_use_elsewhere() const;
    // Writes text and a line end into the function log (a front-end's note,
    // such as the signal that stopped an operation).
    void function_log_note(const std::string& text);
    void set_Comment(const std::string& text);  // at most 127 characters, verbatim
    void debugdump(FILE* f);
    // Writes the dump to "Debug_Dump.dat" in the program folder.
    void debugdump_to_file();

    // ---- run control and user pages
    void restore_gal_signature();
    std::string get_user_filename();
    void set_user_filename(const std::string& name);  // at most 255 characters
    int16_t get_total_upage();
    void select_user_page(int16_t p);
    void write_guard_page();
    int16_t get_user_page_start();
    void set_user_page_start(int16_t s);
    uint32_t get_upage_size();
    void user_page_purge();
    void set_aux_length(uint16_t n);
    uint32_t get_upage_count();
    void set_upage_count(uint32_t n);

    // ---- clock and signature-dependent settings
    double get_Clock();
    void set_Clock(double f);
    void clock_freq_changed_ack();
    void set_need_to_restsrt(bool b);  // Kept as spelled: the published name
    uint32_t get_vref();
    void set_vref(uint32_t mv);
    uint32_t get_datan();
    void set_datan(uint32_t mv);
    bool get_ate() const { return _ate; }
    void set_ate(bool b);
    bool get_memory_dll() const { return _dll; }
    void set_memory_dll(bool b);
    void set_asic_ck2s(bool b);
    void set_gal_rsel(bool b);
    void set_gal_resel(bool b);
    void set_gal_sesel(bool b);
    int16_t get_intnp_delay();
    void set_intnp_delay(int16_t v);
    int16_t get_intnp_width();
    void set_intnp_width(int16_t v);
    bool get_sgn_timing_control(int bit);
    void set_sgn_timing_control(int bit, bool b);  // nothing while auto_sgn_update is on
    bool get_sgn_timing_control_0() { return get_sgn_timing_control(0); }
    void set_sgn_timing_control_0(bool b) { set_sgn_timing_control(0, b); }
    bool get_sgn_timing_control_1() { return get_sgn_timing_control(1); }
    void set_sgn_timing_control_1(bool b) { set_sgn_timing_control(1, b); }
    bool get_sgn_timing_control_2() { return get_sgn_timing_control(2); }
    void set_sgn_timing_control_2(bool b) { set_sgn_timing_control(2, b); }
    bool get_sgn_timing_control_3() { return get_sgn_timing_control(3); }
    void set_sgn_timing_control_3(bool b) { set_sgn_timing_control(3, b); }
    bool get_sgn_timing_control_4() { return get_sgn_timing_control(4); }
    void set_sgn_timing_control_4(bool b) { set_sgn_timing_control(4, b); }
    bool get_sgn_timing_control_5() { return get_sgn_timing_control(5); }
    void set_sgn_timing_control_5(bool b) { set_sgn_timing_control(5, b); }
    bool get_sgn_timing_control_6() { return get_sgn_timing_control(6); }
    void set_sgn_timing_control_6(bool b) { set_sgn_timing_control(6, b); }
    bool get_sgn_timing_control_7() { return get_sgn_timing_control(7); }
    void set_sgn_timing_control_7(bool b) { set_sgn_timing_control(7, b); }
    uint16_t get_VREF_write();
    void set_VREF_write(uint16_t mv);

    // ---- ASIC and GAL bits
    void set_asic_reset(bool b);
    void set_asic_ks(bool b);
    void set_asic_wr(bool b);
    void set_asic_ke(bool b);
    void set_asic_ckie(bool b);
    void set_asic_stop(bool b);
    void set_asic_hstc(bool b);
    void set_asic_hspc(bool b);
    void set_asic_rpss(bool b);
    void set_asic_pe(bool b);     // logs "PE: %s\n"
    void set_asic_ip(int16_t v);  // logs "IP: %d\n"
    int16_t get_asic_status();
    void set_asic_reset_status(bool b);
    void set_asic_reset_into(bool b);
    void set_asic_ckrst(bool b);
    int16_t asic_reg_status(int16_t r);
    void set_gal_rst(bool b);  // active low
    void set_gal_pre(bool b);  // active low
    void set_int5_oe(bool b);
    void set_int5_sel(bool b);
    void set_intnp_oe(bool b);

    // ---- signature store
    void set_signature(uint16_t freq, uint8_t vref, uint8_t datan, bool ate, uint8_t sel, bool rsel,
                       bool resel, bool sesel, bool dll, bool ck2s, uint8_t intnp_delay);
    void set_signature_fpga(uint16_t freq, uint8_t vref, uint8_t datan, bool ate, uint8_t sel,
                            uint8_t sel_offset, uint8_t mux_sel, const bool tc[8], bool dll,
                            bool ck2s, bool la_pol, uint8_t intnp_delay, uint8_t la_dcc,
                            uint8_t la_dly, uint8_t dds_synci_delay, uint8_t ldd_duty,
                            uint8_t ldd_oc);
    // Fields of the manager's record for freq MHz.
    uint8_t signature_vref(uint16_t freq);
    uint8_t signature_datan(uint16_t freq);
    bool signature_ate(uint16_t freq);
    uint8_t signature_sel(uint16_t freq);
    uint8_t signature_sel_offset(uint16_t freq);
    uint8_t signature_mux_sel(uint16_t freq);
    uint8_t signature_la_dcc(uint16_t freq);
    uint8_t signature_la_dly(uint16_t freq);
    uint8_t signature_ldd_duty(uint16_t freq);
    uint8_t signature_ldd_oc(uint16_t freq);
    bool signature_tc(uint16_t freq, int i);  // tc0 to tc7
    bool signature_tc0(uint16_t freq) { return signature_tc(freq, 0); }
    bool signature_tc1(uint16_t freq) { return signature_tc(freq, 1); }
    bool signature_tc2(uint16_t freq) { return signature_tc(freq, 2); }
    bool signature_tc3(uint16_t freq) { return signature_tc(freq, 3); }
    bool signature_tc4(uint16_t freq) { return signature_tc(freq, 4); }
    bool signature_tc5(uint16_t freq) { return signature_tc(freq, 5); }
    bool signature_tc6(uint16_t freq) { return signature_tc(freq, 6); }
    bool signature_tc7(uint16_t freq) { return signature_tc(freq, 7); }
    bool signature_rsel(uint16_t freq);
    bool signature_resel(uint16_t freq);
    bool signature_sesel(uint16_t freq);
    bool signature_dll(uint16_t freq);
    bool signature_ck2s(uint16_t freq);
    bool signature_la_pol(uint16_t freq);
    uint8_t signature_intnp_delay(uint16_t freq);
    uint8_t signature_dds_synci_delay(uint16_t freq);
    void set_signature_VREF(uint16_t code);
    void set_signature_DATAN(uint16_t code);
    void set_signature_DLL(bool b);
    void set_signature_ATE(bool b);
    void signature_setup_file_to_eprom();
    void signature_setup_eprom_to_file(const std::string& file, uint32_t n);
    void signature_setup_eprom_to_file();
    void signature_setup_file_from_eprom();

    // ---- waveform library (gated by bit 0 of op: nothing happens, or the
    // stated default is returned, until the family's ini_WF_manager ran)
    int16_t get_N();
    int32_t get_WF_number();
    std::string get_File_Directory();
    void set_File_Directory(const std::string& dir);  // at most 1023 characters
    void manager_refresh();
    void analyze_WF(int32_t i);
    void delete_WF(int32_t i);
    std::string get_name(int32_t i);
    std::string get_filename(int32_t i);
    std::string get_WF_name(int32_t i);
    std::string get_WF_filename(int32_t i);
    std::string get_WF_directory(int32_t i);
    void update_wf(int32_t i);
    void update_WF(int32_t i) { update_wf(i); }
    void save_WF();
    void set_WF_name(const std::string& name);      // at most 1023 characters
    void set_WF_filename(const std::string& name);  // at most 1023 characters
    void wf_set_name(const std::string& name);
    void wf_set_filename(const std::string& name);
    void wf_save();

    // ---- stored waveforms and pattern output
    void save_eprom_waveform();
    void run_eprom_waveform();
    void generate_gpio_wf();

    // ---- firmware
    void load_hex();
    void set_hex_filename(const std::string& name);  // at most 127 characters
    std::string get_hex_filename() const { return hex_filename; }
    void set_ufn(const std::string& info_file);  // at most 1023 characters
    bool get_generic_usb_device();
    uint16_t get_fw_writing_progress();

    // ---- transfer failures (beside the members above; Common_API_Transfers.cpp)
    // Transfers that failed or came back short on this object's connections
    // (the module's and the firmware installer's) since construction; the
    // count only grows. A caller compares it before and after an operation
    // to tell whether everything reached the module.
    uint32_t get_transfer_failures() const;
    // The last failed transfer of those connections, e.g. "EP2OUT: failed,
    // LIBUSB_ERROR_NO_DEVICE" or "EP1IN: short transfer, 10 of 64 bytes"; ""
    // while none failed.
    std::string get_last_transfer_error() const;

    // ---- stopping a long operation (beside the members above; Common_API_Watch.cpp)
    // go_on is asked after every transfer to the module (on the object's
    // connection and the firmware installer's) whether the running
    // operation (a download, a firmware load or image update) may go on; it
    // may read get_progress / get_fw_writing_progress meanwhile. Once it answers false, the rest of
    // that operation's transfers are not sent (the module keeps what had arrived) and
    // get_transfers_stopped() reads true until resume_transfers(), which lets the next operation
    // through. An empty function removes the watch.
    void set_transfer_watch(std::function<bool()> go_on);
    // True while a module is open on the object's connection (bound and not
    // disposed).
    bool get_is_bound() const;
    bool get_transfers_stopped() const;
    void resume_transfers();
    // Holds the connections at once: until resume_transfers() nothing goes
    // to the module (a binding undoing a setter whose transfers failed sets
    // the value back so, without sending it again).
    void hold_transfers();

    // ---- fields (the system's names)
    MOL_Common_Parser* device = nullptr;  // the device object's interpreter part
    uint32_t op = 0;                      // bit 0: the library manager exists
    std::string waveform_ext;             // at most 15 characters
    std::string ini_file_name;            // at most 127 characters
    std::string hex_filename;             // at most 127 characters
    std::string Talk, Talk2;
    static constexpr uint32_t API_VERSION = 1;
    static constexpr uint32_t API_SUBVERSION = 2;
    static constexpr uint32_t API_AUX = 0;
    std::string API_DESCRIPTION;  // at most 1023 characters
    bool _auto_armed = false, _synci_enable = false, _synco_enable = false, _slave_mode = false;
    bool _dll = false, _ate = false, _marker_enable = false;
    int16_t _over_sampling_rate = 1;
    int32_t current_n = 0;

    SIGNATURE_MANAGER* get_sgn_manager() { return sgn_manager.get(); }
    Waveform::WF_Manager* get_manager() { return manager.get(); }

  protected:
    // The family constructor builds its device object first and hands it
    // over; the device lives until Dispose.
    explicit Common_API(std::unique_ptr<MOL_Common_Parser> device_object);

    // The family part of Dispose (runs first, once).
    virtual void dispose_family() { ini_file_name.clear(); }

    // The one guard for members that need a bound device object: runs fn on
    // it (fn takes the device object by reference), or, with none bound,
    // does nothing or returns fallback.
    template <class Fn>
    void on_device(Fn&& fn) {
        if (device) fn(*device);
    }
    template <class R, class Fn>
    R on_device(R fallback, Fn&& fn) {
        return device ? static_cast<R>(fn(*device)) : fallback;
    }

    uPage_Manager* pages();  // the device object's user-page manager
    // True when page is one of the bound module's page slots; otherwise a
    // Refused error of what, naming the slots (false also when unbound).
    bool user_page_slot(const char* what, int16_t page);
    // Creates the library manager (the family's ini_WF_manager).
    void create_manager();

    Waveform::WF* record();  // the current waveform record, or nullptr
    SIGNATURE& signature_for(uint16_t freq);
    void apply_signature_record(const SIGNATURE& s);
    void signature_save_file();

  private:
    void line(const char* text);  // through My_Intepreter
    uint32_t marker_start(int n);
    void marker_start_set(int n, uint32_t v);
    uint32_t marker_width(int n);
    void marker_width_set(int n, uint32_t v);
    bool marker_enabled(int n);
    void marker_enabled_set(int n, bool b);
    bool marker_polarity(int n);
    void marker_polarity_set(int n, bool b);
    bool library() const { return (op & 1u) != 0 && manager != nullptr; }
    Waveform::WF* entry(int32_t i);

    std::unique_ptr<MOL_Common_Parser> device_owner;
    std::unique_ptr<Waveform::WF_Manager> manager;
    std::unique_ptr<SIGNATURE_MANAGER> sgn_manager;
    std::unique_ptr<FW_Info> fwinfo;
    std::unique_ptr<FW_Installer> fwi;
    // The current signature record (Module_Common points at it): a copy of
    // the manager's record for the clock, so adding records or looking up
    // another frequency never moves or changes it.
    std::unique_ptr<SIGNATURE> current_signature;
    bool disposed = false;

    // ---- the last error (Common_API_Errors.cpp)
  public:
    // What this object last failed at and why (kind None while nothing
    // failed): a binding (Not_Found, Wrong_Family), a download, a refused
    // value; transfers that failed since the error before show as one
    // Transfer error naming the last of them. serial grows with each error,
    // so a caller compares it before and after an operation to tell whether
    // that operation failed.
    const API_Error& get_last_error() const;
    // Forgets the error (kind None; serial keeps counting).
    void clear_last_error();
    // Records an error of this object (the failures before it are taken in).
    void record_error(API_Error_Kind kind, const std::string& what, const std::string& why,
                      uint32_t sn = 0);
    // After a family's binding to serial number sn: a Not_Found error when
    // no module answered (naming what the bus holds), a Wrong_Family error
    // when the module with that serial number is not of a family this class
    // drives.
    void check_binding(uint32_t sn);
    // The bus families (as `zevra list` names them) this class drives,
    // separated by blanks: "awg", "dsm dst", ...
    virtual const char* bus_families() const { return ""; }
    // Why download() ("!download") puts nothing into this family's modules,
    // or nullptr where it is their download: some families download with a
    // command of their own, some hold no waveform memory at all.
    virtual const char* download_not_here() const { return nullptr; }

  private:
    mutable API_Error last_error_;
    mutable uint64_t failure_serial_seen_ = 0;  // the transfer failures taken in so far
    mutable uint32_t failures_seen_ = 0;
    uint64_t latest_failure_serial() const;

    // ---- outcome of the last download (Common_API_Download.cpp)
  public:
    // True when the last download() put its data into a user page of a
    // connected module; otherwise get_download_failure says why ("no
    // download yet" before the first; "stopped after 3 of 12 RAM streams"
    // when the transfer watch stopped it); the outcome is the failure text,
    // empty exactly when the last download went in.
    bool get_download_done() const { return download_failure_.empty(); }
    const std::string& get_download_failure() const { return download_failure_; }
    // The progress of a download as one run from 0 to 100 that never goes
    // back (the device's own progress restarts for each stage: 25, 50, 75,
    // then 0 upwards on an AWG): 0 until the data starts to go, then by the
    // share of the units sent (RAM streams, passes) up to 95, 100 once the
    // download went in; a download that did not go in stays where it
    // stopped. Read it as often as you like (the progress bar of `zevra
    // download` and the progress callback in Python read it after every
    // transfer).
    uint16_t get_download_progress();

  private:
    std::string download_failure_ = "no download yet";
    bool downloading_ = false;
    uint16_t download_progress_ = 0;
};

}  // namespace MOL
