// FPGA register model: the host-side copies of the 64 special-function
// registers (SFR) and 64 hardware status registers (HSR), the 0xCA access
// commands that reach them through the USB microcontroller, the register-level
// operations the common model relies on, and the register reports.
//
// Without an FPGA (is_fpga_exist false) nothing FPGA-specific is sent and
// every read returns 0; the microcontroller-level commands are sent always.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

namespace USB {
class UIDC2;
}

namespace MOL {

class MY_LOG;

// A field of one FPGA register: register number, lowest bit, width in bits.
struct Fpga_Field {
    uint8_t reg;
    uint8_t lo;
    uint8_t width;
};

// Register meanings of the common model.
namespace FPGA_REG {
constexpr Fpga_Field SYNC_TC_RESET{1, 2, 1};
constexpr Fpga_Field SYNC_TC_PHASE{1, 4, 2};
constexpr Fpga_Field SYNC_TC_DELAY{2, 0, 3};
constexpr Fpga_Field BURST_MODE{10, 2, 1};
constexpr Fpga_Field CK_FE_RESET{10, 7, 1};
constexpr Fpga_Field AUTO_TRIG_ENABLE{17, 1, 1};
constexpr Fpga_Field WITH_GUARD_PAGE{17, 2, 1};
constexpr Fpga_Field AUX_UPAGE_RUN{17, 3, 1};
constexpr Fpga_Field UPAGE_SELECT{31, 1, 1};
constexpr Fpga_Field UPAGE_STROBE{31, 2, 1};
constexpr uint8_t TIMING_CONTROL = 34;    // bits 0-4
constexpr uint8_t AUTO_TRIG_PERIOD = 39;  // 39..42, little-endian
constexpr uint8_t UPAGE_INDEX = 49;
constexpr uint8_t UPAGE_PARAM = 50;
constexpr uint8_t HSR_OPTION = 6;
constexpr uint8_t HSR_UPAGE_READBACK = 58;
}  // namespace FPGA_REG

// One named field of the register report (the SFR and HSR bits the full
// report prints), in report order; tools name registers from it (the trace
// dissector is generated from these rows).
struct Fpga_Report_Field {
    bool hsr;  // false: SFR
    uint8_t reg;
    uint8_t lo;
    uint8_t width;  // above 8: the field continues in the following registers
    const char* label;
};
std::vector<Fpga_Report_Field> fpga_report_fields();

class Module_FPGA {
  public:
    static constexpr int REG_COUNT = 64;

    Module_FPGA(USB::UIDC2& usb, MY_LOG& log);

    // ---- 0xCA access commands
    void fpga_sfr_write(uint32_t reg, uint32_t value);
    uint8_t fpga_sfr_read(uint32_t reg);
    uint8_t fpga_hsr_read(uint32_t reg);
    uint8_t fpga_status();
    void fpga_hsr_map_read();
    void fpga_sfr_map_read();
    void cpu_sfr_map_read();
    void fpga_ssh_sfr_write(uint32_t bank, uint32_t reg, uint32_t value);
    uint8_t fpga_ssh_sfr_read(uint32_t bank, uint32_t reg);
    uint8_t fpga_ssh_hsr_read(uint32_t bank, uint32_t reg);
    void fpga_ssh_hsr_map_read(uint32_t bank);
    void fpga_ssh_sfr_map_read(uint32_t bank);
    void module_cpu_c(uint32_t v);
    void module_cpu_d(uint32_t v);
    void module_cpu_e(uint32_t v);
    void module_cpu_e_oe(uint32_t v);
    void fpga_bus_attention();
    uint32_t fpga_bus_status();
    // Uploads the SFR copy (CA 15, then SFR copy bytes 0..61) and switches
    // on the endpoint-1 traffic dump of the connection.
    void fpga_sfr_map_set();

    // ---- other module-level commands
    uint32_t module_status();
    uint8_t clock_readback();
    void module_clock_freq_detect_enable(uint32_t v);
    void clock_freq_changed_ack();
    void need_to_restart();
    void auto_sgn_set(bool on);
    bool auto_sgn_get();

    // ---- host copy
    void fpga_sfr_set(uint32_t reg, uint32_t value);
    uint8_t fpga_sfr_get(uint32_t reg) const;
    uint8_t fpga_hsr_get(uint32_t reg) const;

    // ---- bit operations (read from the module, change, write back)
    void fpga_sfr_set_bit(uint32_t reg, int bit, int value);
    void fpga_sfr_toggle_bit(uint32_t reg, int bit);
    void fpga_sfr_toggle_bit_n_time(uint32_t reg, int bit, uint32_t n);
    void fpga_ssh_sfr_set_bit(uint32_t bank, uint32_t reg, int bit, int value);
    void fpga_ssh_sfr_toggle_bit(uint32_t bank, uint32_t reg, int bit);
    void fpga_ssh_sfr_toggle_bit_n_time(uint32_t bank, uint32_t reg, int bit, uint32_t n);

    // Read-modify-write of one register field (low bits of value); the one
    // piece of code behind every register-level operation.
    void field_set(Fpga_Field f, uint32_t value);
    uint32_t field_get(Fpga_Field f);
    // Field set to 1, then to 0.
    void field_pulse(Fpga_Field f);

    // ---- register-level operations
    void auto_trig_enable_set(bool on);
    bool auto_trig_enable_get();
    void with_guard_page_set(bool on);
    bool with_guard_page_get();
    void auto_trig_period_set(double period);
    double auto_trig_period_get();
    void timing_control_set(int bit, bool on);
    bool timing_control_get(int bit);
    void burst_mode_set(bool on);
    bool burst_mode_get();
    void fpga_ck_fe_reset(bool on);
    void fpga_ck_fe_reset();
    void sync_timing_control_reset();
    void sync_timing_control_phase(uint32_t x);
    void sync_timing_control_delay(uint32_t x);
    uint32_t option_get();
    void fpga_user_page_ps_set(uint32_t page, uint32_t start);
    void fpga_user_page_pn_set(uint32_t page, uint32_t count);
    uint8_t fpga_user_page_ps_get(uint32_t page);
    uint8_t fpga_user_page_pn_get(uint32_t page);

    // ---- reports
    void fpga_sfr_map_report();
    void full_report();
    // One field line of the full report: label, tabs by label length, value.
    void reg_report(const char* label, uint32_t value, bool single_bit);
    void debugdump(FILE* f) const;

    uint8_t sfr[REG_COUNT] = {0};
    uint8_t hsr[REG_COUNT] = {0};
    double CPU_FREQ = 48.0;
    bool is_fpga_exist = false;
    uint32_t version_fpga = 0;
    uint32_t version_fpga_sub = 0;
    uint32_t version_fpga_aux = 0;

    USB::UIDC2& usb() { return usb_; }
    MY_LOG& log() { return log_; }

    // The commands of this component, in the order of its command table.
    enum class Access : uint8_t;

  private:
    // Sends one access command (CA sub args... 00, or the microcontroller
    // form) and, for the commands that answer, reads the reply into reply.
    // Returns false (and sends nothing) when the command needs an FPGA and
    // the module has none.
    bool access(Access a, const uint32_t* args, uint8_t* reply);
    uint8_t access_byte(Access a, uint32_t a0 = 0, uint32_t a1 = 0, uint32_t a2 = 0);
    void map_frame(const char* title, const uint8_t* bytes, bool trailing_line);
    void bank_map_read(Access a, const char* title_format, uint32_t bank);

    USB::UIDC2& usb_;
    MY_LOG& log_;
};

}  // namespace MOL
