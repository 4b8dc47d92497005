/*
 * Turns a line into direct register work: a constant table maps each keyword and its argument form
 * to a small action on the FPGA or USB-CPU model, and parser_fpga() logs the line, dispatches it
 * and logs the catch. The "!!" row goes through map_reads() to map_read(), which chooses a group
 * of map reads by one selector character. Table order matters, since the catch-all "@" row would
 * otherwise take the bit operations.
 */
#include "interpreter/Parser_FPGA.h"

#include "hardware/Module_FPGA.h"
#include "hardware/Module_USB_CPU.h"
#include "interpreter/Command_Keywords.h"
#include "interpreter/Command_Table.h"
#include "log/MY_LOG.h"

namespace MOL {

namespace {

using P = Parser_FPGA;
using K = Keyword<P>;

// The row matched "!!", so index 2 is at worst the terminator; a bare "!!" therefore passes '\0'
// and gets the default reads.
void map_reads(P& p, const Args& a) {
    // "!!!": truncate the function log first; the third '!' is the selector.
    char selector = a.line[2];
    // Purging before the reads lets their output start a fresh file. The '!' is then still passed
    // on and lands in the last branch of map_read().
    if (selector == '!') p.log.log_purge();
    p.map_read(selector);
}

// Matching order is the language: "@b ", "@tb " and "@tbn " include their
// blank, and the catch-all "@" stands after them.
constexpr K TABLE[] = {
    {"s", FORM::DEC_HEX, "FPGA register N := HEX (\"s10 1F\")",
     [](P& p, const Args& a) { p.fpga.fpga_sfr_write(a.u(0), a.u(1)); }},
    {"S", FORM::DEC_DEC_HEX, "register N of FPGA sub-unit N := HEX (\"S2 10 1F\")",
     [](P& p, const Args& a) { p.fpga.fpga_ssh_sfr_write(a.u(0), a.u(1), a.u(2)); }},
    {"@b ", FORM::DEC_DEC_DEC, "FPGA register N, bit N := N",
     [](P& p, const Args& a) {
         p.fpga.fpga_sfr_set_bit(a.u(0), static_cast<int>(a.i[1]), static_cast<int>(a.i[2]));
     }},
    {"@tb ", FORM::DEC_DEC, "toggle FPGA register N, bit N",
     [](P& p, const Args& a) { p.fpga.fpga_sfr_toggle_bit(a.u(0), static_cast<int>(a.i[1])); }},
    {"@tbn ", FORM::DEC_DEC_DEC, "toggle FPGA register N, bit N, N times",
     // A negative count toggles nothing (not 2^32 - 1 times).
     [](P& p, const Args& a) {
         // "@tbn 5 3 4" toggles bit 3 of register 5 four times.
         p.fpga.fpga_sfr_toggle_bit_n_time(a.u(0), static_cast<int>(a.i[1]),
                                           a.i[2] < 0 ? 0u : a.u(2));
     }},
    {"@", FORM::NONE, nullptr, [](P&, const Args&) {}},
    {"!!", FORM::OPT_TEXT,
     "read the register maps (\"!!/\" full report, \"!!a\"..\"!!z\" a sub-unit, \"!!!\" truncate "
     "the log first)",
     map_reads},
    {"!message", FORM::NONE, "read the USB-CPU message",
     [](P& p, const Args&) { p.usb_cpu.module_message(); }},
    {"!sfrmap_set", FORM::NONE, "write the register map to the FPGA",
     [](P& p, const Args&) { p.fpga.fpga_sfr_map_set(); }},
    {"!hsrmap_read", FORM::NONE, "read the hardware register map",
     [](P& p, const Args&) { p.fpga.fpga_hsr_map_read(); }, 11},
    {"!sfrmap_read", FORM::NONE, "read the special-function register map",
     [](P& p, const Args&) { p.fpga.fpga_sfr_map_read(); }, 11},
    {"!cpu_sfrmap_read", FORM::NONE, "read the USB-CPU register map",
     [](P& p, const Args&) { p.fpga.cpu_sfr_map_read(); }, 15},
    {"!sfr_read", FORM::HEX, "read and log FPGA register HEX",
     [](P& p, const Args& a) {
         // The read comes before both log calls, so anything it logs itself cannot split the
         // "SFR[..] = value" line.
         uint32_t v = p.fpga.fpga_sfr_read(a.u(0));
         p.log.log_report(a.u(0), "SFR[%02X] = ");
         p.log.log_report(v, "%02X\n");
     }},
    {"!hsr_read", FORM::HEX, "read and log hardware register HEX",
     [](P& p, const Args& a) {
         // Read first, for the same unbroken log line as in "!sfr_read".
         uint32_t v = p.fpga.fpga_hsr_read(a.u(0));
         p.log.log_report(a.u(0), "HSR[%02X] = ");
         p.log.log_report(v, "%02X\n");
     }},
    {"!fpga_status", FORM::NONE, "read and log the FPGA status byte",
     [](P& p, const Args&) {
         // The cast picks the uint32_t overload of log_report(), which fits the %02X format.
         p.log.log_report(static_cast<uint32_t>(p.fpga.fpga_status()), "FPGA Status: %02X\n");
     }},
    {"!sfr_write", FORM::HEX_HEX, "FPGA register HEX := HEX",
     [](P& p, const Args& a) { p.fpga.fpga_sfr_write(a.u(0), a.u(1)); }},
    {"!sfr_set", FORM::HEX_HEX, "FPGA register HEX := HEX (through the register model)",
     [](P& p, const Args& a) { p.fpga.fpga_sfr_set(a.u(0), a.u(1)); }},
    {"!sfrmap_report", FORM::NONE, "log the register map report",
     [](P& p, const Args&) {
         p.log.log_report("In parser_fpga ...\n");
         p.fpga.fpga_sfr_map_report();
     }},
    {"!cpu_c", FORM::HEX, "CPU port C := HEX",
     [](P& p, const Args& a) { p.fpga.module_cpu_c(a.u(0)); }},
    {"!cpu_d", FORM::HEX, "CPU port D := HEX",
     [](P& p, const Args& a) { p.fpga.module_cpu_d(a.u(0)); }},
    {"!cpu_e_oe", FORM::HEX, "CPU port E output enable := HEX",
     [](P& p, const Args& a) { p.fpga.module_cpu_e_oe(a.u(0)); }},
    {"!cpu_e", FORM::HEX, "CPU port E := HEX",
     [](P& p, const Args& a) { p.fpga.module_cpu_e(a.u(0)); }},
    {"!clock_freq_detect_enable", FORM::HEX, "clock frequency detection := HEX",
     [](P& p, const Args& a) { p.fpga.module_clock_freq_detect_enable(a.u(0)); }},
    {"!bus_attention", FORM::NONE, "FPGA bus-attention request",
     [](P& p, const Args&) { p.fpga.fpga_bus_attention(); }},
};

}  // namespace

Keyword_List fpga_keywords() {
    return keyword_list(TABLE);
}

// Three cases: '/' reads the main maps and writes the full report, a lower-case letter reads one
// sub-unit, and any other character, '\0' and '!' included, reads the main maps and the USB-CPU
// message.
void Parser_FPGA::map_read(char selector) {
    if (selector == '/') {
        fpga.fpga_sfr_map_read();
        fpga.cpu_sfr_map_read();
        fpga.fpga_hsr_map_read();
        fpga.full_report();
    } else if (selector >= 'a' && selector <= 'z') {
        // Letters count from zero: 'a' is sub-unit 0, 'c' is 2 and 'z' is 25.
        uint32_t unit = static_cast<uint32_t>(selector - 'a');
        fpga.fpga_ssh_sfr_map_read(unit);
        fpga.fpga_ssh_hsr_map_read(unit);
    } else {
        fpga.fpga_sfr_map_read();
        fpga.cpu_sfr_map_read();
        fpga.fpga_hsr_map_read();
        usb_cpu.module_message();
    }
}

int32_t Parser_FPGA::parser_fpga(const char* line) {
    // A null line is handled as an empty one, so it is still logged and dispatched.
    if (!line) line = "";
    // Logged before the dispatch, so a line that no row catches leaves a trace too.
    log.log_report(line, "Parser_FPGA::parser_fpga( %s )\n");
    if (!dispatch_keyword(TABLE, *this, line)) return 0;
    // This second entry follows the action. After "!!!" it lands in the newly truncated log, while
    // the entry above went with the old contents.
    log.log_report(line, "Parser_FPGA::parser_fpga catches: ( %s )\n");
    return 1;
}

}  // namespace MOL
