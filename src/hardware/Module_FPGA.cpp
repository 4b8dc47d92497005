// The FPGA register model's operations: the access commands, field
// arithmetic on the registers, the period encoding, the user-page registers
// and the reports. The command forms and report rows are the tables of
// Module_FPGA_Tables.h.
#include "hardware/Module_FPGA.h"

#include <cstring>

#include "files/Utilities.h"
#include "hardware/Command_Form.h"
#include "hardware/Module_FPGA_Tables.h"
#include "log/Debug_Dump.h"
#include "log/MY_LOG.h"
#include "usb/UIDC2.h"

namespace MOL {

namespace {

const char* const RULE =
    "================================================================================\n";

using FPGA_Tables::COMMANDS;
using FPGA_Tables::Fpga_Command;
using FPGA_Tables::FULL_REPORT;
using FPGA_Tables::Report_Row;
using FPGA_Tables::Row_Kind;

// Fields at bit 32 or beyond lie outside every register: they read as 0 and
// writing them changes nothing.
uint32_t field_of(uint32_t value, uint8_t lo, uint8_t width) {
    // Shifting a 32-bit value by 32 or more is undefined, hence this test and the separate mask
    // for a width of 32. Example: value 0xB4, lo 4, width 3 gives 0xB & 7 = 3.
    if (lo >= 32) return 0;
    uint32_t mask = width >= 32 ? 0xFFFFFFFFu : ((1u << width) - 1u);
    return (value >> lo) & mask;
}

// Replaces one field and keeps the other bits; a field value too wide is cut by the mask. Example:
// value 0xB4, lo 4, width 3, field 5 has mask 0x70 and gives 0x84 | 0x50 = 0xD4.
uint32_t with_field(uint32_t value, uint8_t lo, uint8_t width, uint32_t field) {
    if (lo >= 32) return value;
    uint32_t mask = (width >= 32 ? 0xFFFFFFFFu : ((1u << width) - 1u)) << lo;
    return (value & ~mask) | ((field << lo) & mask);
}

// The auto-trigger period: a count of CPU clocks in four consecutive
// registers, low byte first; byte_at(i) gives register i of the four.
template <class Byte_At>
uint32_t period_count(Byte_At byte_at) {
    // Taking the byte source as a callable lets the device read and the report of the host copy
    // share this order. Bytes 40 42 0F 00 give 0x000F4240, which is 1000000.
    uint32_t count = 0;
    for (uint32_t i = 0; i < 4; ++i) count |= static_cast<uint32_t>(byte_at(i)) << (8 * i);
    return count;
}

}  // namespace

Module_FPGA::Module_FPGA(USB::UIDC2& usb, MY_LOG& log) : usb_(usb), log_(log) {}

// The gate for nearly every command here. The enum value is the table index, so COMMANDS must keep
// the order of Access. False means the command needs an FPGA that is absent: nothing was sent and
// reply is unchanged. True means only that it was sent.
bool Module_FPGA::access(Access a, const uint32_t* args, uint8_t* reply) {
    const Fpga_Command& c = COMMANDS[static_cast<size_t>(a)];
    if (c.needs_fpga && !is_fpga_exist) return false;
    send_command(usb_, c.form, args, reply);
    return true;
}

// Passes three arguments whatever the command uses, the unused ones being 0. A refused command
// also returns 0, so a caller cannot tell it from a register that holds 0.
uint8_t Module_FPGA::access_byte(Access a, uint32_t a0, uint32_t a1, uint32_t a2) {
    const uint32_t args[3] = {a0, a1, a2};
    uint8_t reply[64] = {0};
    if (!access(a, args, reply)) return 0;
    return reply[0];
}

// ---------------------------------------------------------------- access

void Module_FPGA::fpga_sfr_write(uint32_t reg, uint32_t value) {
    const uint32_t args[2] = {reg, value};
    // The host copy changes only after the command has gone out, so a refused write leaves it as
    // it was. Registers at or beyond REG_COUNT are still sent but have no copy.
    if (!access(Access::SFR_WRITE, args, nullptr)) return;
    if (reg < REG_COUNT) sfr[reg] = static_cast<uint8_t>(value);
}

uint8_t Module_FPGA::fpga_sfr_read(uint32_t reg) {
    return access_byte(Access::SFR_READ, reg);
}
uint8_t Module_FPGA::fpga_hsr_read(uint32_t reg) {
    return access_byte(Access::HSR_READ, reg);
}
uint8_t Module_FPGA::fpga_status() {
    return access_byte(Access::STATUS);
}

void Module_FPGA::map_frame(const char* title, const uint8_t* bytes, bool trailing_line) {
    log_.log_report("\n");
    log_.log_report(RULE);
    log_.log_report(title);
    log_.log_report(RULE);
    log_.log_report("\n");
    log_.print_hex(bytes, REG_COUNT);
    if (trailing_line) log_.log_report("\n");
}

void Module_FPGA::fpga_hsr_map_read() {
    uint8_t reply[64] = {0};
    if (!access(Access::HSR_MAP, nullptr, reply)) return;
    std::memcpy(hsr, reply, REG_COUNT);
    map_frame("====================================== HSR =====================================\n",
              hsr, true);
}

void Module_FPGA::fpga_sfr_map_read() {
    uint8_t reply[64] = {0};
    if (!access(Access::SFR_MAP, nullptr, reply)) return;
    std::memcpy(sfr, reply, REG_COUNT);
    map_frame("====================================== SFR =====================================\n",
              sfr, false);
}

void Module_FPGA::cpu_sfr_map_read() {
    uint8_t reply[64] = {0};
    if (!access(Access::CPU_SFR_MAP, nullptr, reply)) return;
    map_frame("==================================== CPU_SFR ===================================\n",
              reply, false);
}

// The second register banks are not mirrored either, so a value written here can be seen again
// only by reading the device.
void Module_FPGA::fpga_ssh_sfr_write(uint32_t bank, uint32_t reg, uint32_t value) {
    const uint32_t args[3] = {bank, reg, value};
    access(Access::SSH_SFR_WRITE, args, nullptr);
}

uint8_t Module_FPGA::fpga_ssh_sfr_read(uint32_t bank, uint32_t reg) {
    return access_byte(Access::SSH_SFR_READ, bank, reg);
}

uint8_t Module_FPGA::fpga_ssh_hsr_read(uint32_t bank, uint32_t reg) {
    return access_byte(Access::SSH_HSR_READ, bank, reg);
}

// The title format must contain one %c, which receives the bank letter: bank 0 prints A and bank 2
// prints C.
void Module_FPGA::bank_map_read(Access a, const char* title_format, uint32_t bank) {
    const uint32_t args[1] = {bank};
    uint8_t reply[64] = {0};
    if (!access(a, args, reply)) return;
    char title[128];
    bounded_printf(title, sizeof(title), title_format, static_cast<char>('A' + bank));
    map_frame(title, reply, false);
}

void Module_FPGA::fpga_ssh_hsr_map_read(uint32_t bank) {
    bank_map_read(
        Access::SSH_HSR_MAP,
        "=============================== Second HSR Bank %c =============================\n", bank);
}

void Module_FPGA::fpga_ssh_sfr_map_read(uint32_t bank) {
    bank_map_read(
        Access::SSH_SFR_MAP,
        "=============================== Second SFR Bank %c =============================\n", bank);
}

void Module_FPGA::module_cpu_c(uint32_t v) {
    access_byte(Access::CPU_C, v);
}
void Module_FPGA::module_cpu_d(uint32_t v) {
    access_byte(Access::CPU_D, v);
}
void Module_FPGA::module_cpu_e(uint32_t v) {
    access_byte(Access::CPU_E, v);
}
void Module_FPGA::module_cpu_e_oe(uint32_t v) {
    access_byte(Access::CPU_E_OE, v);
}
void Module_FPGA::fpga_bus_attention() {
    access_byte(Access::BUS_ATTENTION);
}
uint32_t Module_FPGA::fpga_bus_status() {
    return access_byte(Access::BUS_STATUS);
}

// Sends values gathered in the host copy by fpga_sfr_set in one transfer instead of one command
// per register.
void Module_FPGA::fpga_sfr_map_set() {
    if (!is_fpga_exist) return;
    // A full packet: CA 15, then the first 62 bytes of the SFR copy.
    uint8_t packet[64] = {0};
    packet[0] = COMMANDS[static_cast<size_t>(Access::SFR_MAP_SET)].form.cmd;
    packet[1] = COMMANDS[static_cast<size_t>(Access::SFR_MAP_SET)].form.sub;
    // Two of the 64 packet bytes hold the command, so registers from 62 upwards are not sent and
    // need fpga_sfr_write.
    std::memcpy(packet + 2, sfr, sizeof(packet) - 2);
    // This packet bypasses access and send_command, so the op bits are set here, before the write.
    usb_.op |= 0x4u | 0x8u;
    usb_.write_EP1(packet, sizeof(packet));
}

// ---------------------------------------------------------------- module level

uint32_t Module_FPGA::module_status() {
    uint8_t reply[64] = {0};
    access(Access::MODULE_STATUS, nullptr, reply);
    // Joins bytes 1 and 2, low one first: 0x34 and 0x12 give 52 + 256 * 18 = 4660. A refused
    // command leaves the zeroed reply and returns 0.
    return reply[1] + 256u * reply[2];
}

uint8_t Module_FPGA::clock_readback() {
    return access_byte(Access::CLOCK_READBACK);
}
void Module_FPGA::module_clock_freq_detect_enable(uint32_t v) {
    access_byte(Access::FREQ_DETECT_ENABLE, v);
}
void Module_FPGA::clock_freq_changed_ack() {
    access_byte(Access::FREQ_CHANGED_ACK);
}
void Module_FPGA::need_to_restart() {
    access_byte(Access::NEED_TO_RESTART);
}
void Module_FPGA::auto_sgn_set(bool on) {
    access_byte(Access::AUTO_SGN_SET, on ? 1u : 0u);
}
bool Module_FPGA::auto_sgn_get() {
    return access_byte(Access::AUTO_SGN_GET) != 0;
}

// ---------------------------------------------------------------- host copy

void Module_FPGA::fpga_sfr_set(uint32_t reg, uint32_t value) {
    // Changes only the host copy. The device sees the value after fpga_sfr_map_set, and a register
    // out of range is ignored.
    if (reg < REG_COUNT) sfr[reg] = static_cast<uint8_t>(value);
}

uint8_t Module_FPGA::fpga_sfr_get(uint32_t reg) const {
    return reg < REG_COUNT ? sfr[reg] : 0;
}
uint8_t Module_FPGA::fpga_hsr_get(uint32_t reg) const {
    return reg < REG_COUNT ? hsr[reg] : 0;
}

// ---------------------------------------------------------------- bit operations

void Module_FPGA::fpga_sfr_set_bit(uint32_t reg, int bit_n, int value) {
    if (!is_fpga_exist) return;
    uint32_t v = fpga_sfr_read(reg);
    set_bit(&v, bit_n, value);
    fpga_sfr_write(reg, v);
}

void Module_FPGA::fpga_sfr_toggle_bit(uint32_t reg, int bit_n) {
    // The bit range is checked because a shift by a negative count or by more than 31 is
    // undefined.
    if (!is_fpga_exist || bit_n < 0 || bit_n > 31) return;
    uint32_t v = fpga_sfr_read(reg);
    fpga_sfr_write(reg, v ^ (1u << bit_n));
}

// Each round costs one read and one write. On a register that reads back what was written, an even
// n returns the bit to its starting level.
void Module_FPGA::fpga_sfr_toggle_bit_n_time(uint32_t reg, int bit_n, uint32_t n) {
    for (uint32_t i = 0; i < n && is_fpga_exist; ++i) fpga_sfr_toggle_bit(reg, bit_n);
}

void Module_FPGA::fpga_ssh_sfr_set_bit(uint32_t bank, uint32_t reg, int bit_n, int value) {
    if (!is_fpga_exist) return;
    uint32_t v = fpga_ssh_sfr_read(bank, reg);
    set_bit(&v, bit_n, value);
    fpga_ssh_sfr_write(bank, reg, v);
}

void Module_FPGA::fpga_ssh_sfr_toggle_bit(uint32_t bank, uint32_t reg, int bit_n) {
    if (!is_fpga_exist || bit_n < 0 || bit_n > 31) return;
    uint32_t v = fpga_ssh_sfr_read(bank, reg);
    fpga_ssh_sfr_write(bank, reg, v ^ (1u << bit_n));
}

void Module_FPGA::fpga_ssh_sfr_toggle_bit_n_time(uint32_t bank, uint32_t reg, int bit_n,
                                                 uint32_t n) {
    for (uint32_t i = 0; i < n && is_fpga_exist; ++i) fpga_ssh_sfr_toggle_bit(bank, reg, bit_n);
}

// ---------------------------------------------------------------- register level

void Module_FPGA::field_set(Fpga_Field f, uint32_t value) {
    if (!is_fpga_exist) return;
    uint32_t v = fpga_sfr_read(f.reg);
    fpga_sfr_write(f.reg, with_field(v, f.lo, f.width, value));
}

uint32_t Module_FPGA::field_get(Fpga_Field f) {
    if (!is_fpga_exist) return 0;
    return field_of(fpga_sfr_read(f.reg), f.lo, f.width);
}

// Ends with the field at 0. A field that is already 1 sees no rising edge, so callers that need
// one must clear it first.
void Module_FPGA::field_pulse(Fpga_Field f) {
    field_set(f, 1);
    field_set(f, 0);
}

void Module_FPGA::auto_trig_enable_set(bool on) {
    field_set(FPGA_REG::AUTO_TRIG_ENABLE, on);
}
bool Module_FPGA::auto_trig_enable_get() {
    return field_get(FPGA_REG::AUTO_TRIG_ENABLE) != 0;
}
void Module_FPGA::with_guard_page_set(bool on) {
    field_set(FPGA_REG::WITH_GUARD_PAGE, on);
}
bool Module_FPGA::with_guard_page_get() {
    return field_get(FPGA_REG::WITH_GUARD_PAGE) != 0;
}

void Module_FPGA::auto_trig_period_set(double period) {
    if (!is_fpga_exist) return;
    // The period becomes a count of CPU clocks, sent low byte first: 1000000 goes out as 40 42 0F
    // 00. The four writes are separate, so until the last one the device holds a mix of old and
    // new bytes.
    uint32_t count = wire_u32(period * CPU_FREQ);
    for (uint32_t i = 0; i < 4; ++i)
        fpga_sfr_write(FPGA_REG::AUTO_TRIG_PERIOD + i, (count >> (8 * i)) & 0xFF);
}

double Module_FPGA::auto_trig_period_get() {
    if (!is_fpga_exist) return 0.0;
    const uint32_t count =
        period_count([this](uint32_t i) { return fpga_sfr_read(FPGA_REG::AUTO_TRIG_PERIOD + i); });
    return count / CPU_FREQ;
}

void Module_FPGA::timing_control_set(int bit_n, bool on) {
    // Checked before the cast to uint8_t, which would turn -1 into 255. Bits outside 0-4 are
    // ignored here and read as false below.
    if (bit_n < 0 || bit_n > 4) return;
    field_set(Fpga_Field{FPGA_REG::TIMING_CONTROL, static_cast<uint8_t>(bit_n), 1}, on);
}

bool Module_FPGA::timing_control_get(int bit_n) {
    if (bit_n < 0 || bit_n > 4) return false;
    return field_get(Fpga_Field{FPGA_REG::TIMING_CONTROL, static_cast<uint8_t>(bit_n), 1}) != 0;
}

void Module_FPGA::burst_mode_set(bool on) {
    field_set(FPGA_REG::BURST_MODE, on);
}
bool Module_FPGA::burst_mode_get() {
    return field_get(FPGA_REG::BURST_MODE) != 0;
}
void Module_FPGA::fpga_ck_fe_reset(bool on) {
    field_set(FPGA_REG::CK_FE_RESET, on);
}
void Module_FPGA::fpga_ck_fe_reset() {
    field_pulse(FPGA_REG::CK_FE_RESET);
}
void Module_FPGA::sync_timing_control_reset() {
    field_pulse(FPGA_REG::SYNC_TC_RESET);
}
void Module_FPGA::sync_timing_control_phase(uint32_t x) {
    field_set(FPGA_REG::SYNC_TC_PHASE, x & 3);
}
void Module_FPGA::sync_timing_control_delay(uint32_t x) {
    field_set(FPGA_REG::SYNC_TC_DELAY, x & 7);
}
uint32_t Module_FPGA::option_get() {
    return fpga_hsr_read(FPGA_REG::HSR_OPTION);
}

// Stores a page's start. Index, parameter and select are written before the strobe, so they are in
// place when it rises. The register holds start + 1, which fpga_user_page_ps_get subtracts again.
void Module_FPGA::fpga_user_page_ps_set(uint32_t page, uint32_t start) {
    if (!is_fpga_exist) return;
    fpga_sfr_write(FPGA_REG::UPAGE_INDEX, page);
    fpga_sfr_write(FPGA_REG::UPAGE_PARAM, start + 1);
    field_set(FPGA_REG::UPAGE_SELECT, 0);
    // Clears a strobe left at 1, so that the pulse below surely has a rising edge.
    field_set(FPGA_REG::UPAGE_STROBE, 0);
    field_pulse(FPGA_REG::UPAGE_STROBE);
}

void Module_FPGA::fpga_user_page_pn_set(uint32_t page, uint32_t count) {
    if (!is_fpga_exist) return;
    fpga_sfr_write(FPGA_REG::UPAGE_INDEX, page);
    // The count is stored less one, so 1 is written as 0; select 1 marks it as a count, where 0
    // marks a start.
    fpga_sfr_write(FPGA_REG::UPAGE_PARAM, count - 1);
    field_set(FPGA_REG::UPAGE_SELECT, 1);
    field_set(FPGA_REG::UPAGE_STROBE, 0);
    field_pulse(FPGA_REG::UPAGE_STROBE);
}

// Reading needs no strobe, but it does change the device: the page index and the select field stay
// as set here.
uint8_t Module_FPGA::fpga_user_page_ps_get(uint32_t page) {
    if (!is_fpga_exist) return 0;
    fpga_sfr_write(FPGA_REG::UPAGE_INDEX, page);
    field_set(FPGA_REG::UPAGE_SELECT, 0);
    return static_cast<uint8_t>(fpga_hsr_read(FPGA_REG::HSR_UPAGE_READBACK) - 1);
}

uint8_t Module_FPGA::fpga_user_page_pn_get(uint32_t page) {
    if (!is_fpga_exist) return 0;
    fpga_sfr_write(FPGA_REG::UPAGE_INDEX, page);
    field_set(FPGA_REG::UPAGE_SELECT, 1);
    // The result has 8 bits, so a readback of 255 returns 0.
    return static_cast<uint8_t>(fpga_hsr_read(FPGA_REG::HSR_UPAGE_READBACK) + 1);
}

// ---------------------------------------------------------------- reports

void Module_FPGA::fpga_sfr_map_report() {
    log_.log_report("Reporting SFR ...\n");
    log_.print_hex(sfr, REG_COUNT);
}

void Module_FPGA::reg_report(const char* label, uint32_t value, bool single_bit) {
    log_.log_report(label, "%s");
    size_t n = std::strlen(label);
    const char* tabs = n < 8    ? "\t\t\t\t"
                       : n < 16 ? "\t\t\t"
                       : n < 24 ? "\t\t"
                       : n < 32 ? "\t"
                                : "";
    if (*tabs) log_.log_report(tabs);
    log_.log_report(value, single_bit ? "%2d\n" : "%2X\n");
}

void Module_FPGA::full_report() {
    const char* rule =
        "================================================================================";
    log_.log_report("\n\n");
    log_.log_report(rule);
    log_.log_report("\n");
    log_.log_report(rule);
    log_.log_report("\n");
    for (const Report_Row& row : FULL_REPORT) {
        switch (row.kind) {
            case Row_Kind::BREAK:
                log_.log_report("\n");
                break;
            case Row_Kind::PERIOD: {
                const uint32_t count = period_count([&](uint32_t i) { return sfr[row.reg + i]; });
                log_.log_report(count, "trig auto period\t\t%X\n");
                break;
            }
            case Row_Kind::SFR:
            case Row_Kind::HSR: {
                const uint8_t* bank = row.kind == Row_Kind::SFR ? sfr : hsr;
                reg_report(row.label, field_of(bank[row.reg], row.lo, row.width), row.width == 1);
                break;
            }
        }
    }
    log_.log_report("\n\n");
    log_.log_report(rule);
    log_.log_report("\n");
    log_.log_report(rule);
    log_.log_report("\n\n");
}

std::vector<Fpga_Report_Field> fpga_report_fields() {
    std::vector<Fpga_Report_Field> out;
    for (const Report_Row& row : FULL_REPORT)
        if (row.kind != Row_Kind::BREAK)
            out.push_back({row.kind == Row_Kind::HSR, row.reg, row.lo, row.width, row.label});
    return out;
}

// Writes the host state only, so the two register dumps are as old as the last map read or
// register write.
void Module_FPGA::debugdump(FILE* f) const {
    if (!f) return;
    debugdump_title(f, "Module_FPGA");
    debugdump_content(f, "version_fpga", version_fpga);
    debugdump_content(f, "version_fpga_sub", version_fpga_sub);
    debugdump_content(f, "version_fpga_aux", version_fpga_aux);
    debugdump_content(f, "is_fpga_exist", is_fpga_exist);
    debugdump_content(f, "CPU_FREQ", CPU_FREQ);
    print_hex_to(f, sfr, REG_COUNT);
    print_hex_to(f, hsr, REG_COUNT);
    debugdump_end(f, "Module_FPGA");
}

}  // namespace MOL
