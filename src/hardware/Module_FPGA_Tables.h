// The tables of the FPGA register model: the access commands (their wire
// form and whether they need an FPGA), indexed by Module_FPGA::Access, and
// the rows of the full register report. Module_FPGA.cpp walks them; nothing
// else includes this file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hardware/Command_Form.h"
#include "hardware/Module_FPGA.h"

namespace MOL {

enum class Module_FPGA::Access : uint8_t {
    SFR_WRITE,
    SFR_READ,
    HSR_READ,
    STATUS,
    HSR_MAP,
    SFR_MAP,
    CPU_SFR_MAP,
    SSH_SFR_WRITE,
    SSH_SFR_READ,
    SSH_HSR_READ,
    SSH_HSR_MAP,
    SSH_SFR_MAP,
    CPU_C,
    CPU_D,
    CPU_E,
    CPU_E_OE,
    BUS_ATTENTION,
    BUS_STATUS,
    SFR_MAP_SET,
    MODULE_STATUS,
    CLOCK_READBACK,
    FREQ_DETECT_ENABLE,
    FREQ_CHANGED_ACK,
    NEED_TO_RESTART,
    AUTO_SGN_SET,
    AUTO_SGN_GET,
    COUNT
};

namespace FPGA_Tables {

// A command of this component and whether it needs an FPGA.
struct Fpga_Command {
    Command_Form form;
    bool needs_fpga;
};

// Indexed by Module_FPGA::Access.
inline constexpr Fpga_Command COMMANDS[] = {
    {{0xCA, true, 0x17, 2, true, false}, true},    // SFR write: CA 17 reg value 00
    {{0xCA, true, 0x18, 1, true, true}, true},     // SFR read: CA 18 reg 00
    {{0xCA, true, 0x19, 1, true, true}, true},     // HSR read
    {{0xCA, true, 0x1A, 0, true, true}, true},     // FPGA status: CA 1A 00
    {{0xCA, true, 0x1B, 0, true, true}, true},     // HSR map
    {{0xCA, true, 0x1C, 0, true, true}, true},     // SFR map
    {{0xCA, true, 0x1D, 0, true, true}, true},     // CPU SFR map
    {{0xCA, true, 0x0D, 3, true, false}, true},    // second bank SFR write
    {{0xCA, true, 0x0E, 2, true, true}, true},     // second bank SFR read
    {{0xCA, true, 0x0F, 2, true, true}, true},     // second bank HSR read
    {{0xCA, true, 0x10, 1, true, true}, true},     // second bank HSR map
    {{0xCA, true, 0x11, 1, true, true}, true},     // second bank SFR map
    {{0xCA, true, 0x01, 1, true, false}, false},   // CPU port C
    {{0xCA, true, 0x02, 1, true, false}, false},   // CPU port D
    {{0xCA, true, 0x03, 1, true, false}, false},   // CPU port E
    {{0xCA, true, 0x04, 1, true, false}, false},   // CPU port E output enable
    {{0xCA, true, 0x1E, 0, true, false}, false},   // bus attention
    {{0xCA, true, 0x1F, 0, true, true}, false},    // bus status
    {{0xCA, true, 0x15, 0, false, false}, true},   // SFR map upload (payload added)
    {{0x14, false, 0, 0, false, true}, false},     // module status: the single byte 14
    {{0xCB, true, 0x03, 0, true, true}, false},    // clock readback
    {{0xCB, true, 0x04, 1, true, false}, false},   // clock-frequency detect enable
    {{0xC8, true, 0x16, 0, true, false}, false},   // clock-frequency change ack
    {{0xC8, true, 0x17, 0, true, false}, false},   // need to restart
    {{0xC8, true, 0x14, 1, false, false}, false},  // automatic signature: C8 14 on
    {{0xC8, true, 0x15, 0, false, true}, true},    // automatic signature read: C8 15
};
static_assert(sizeof(COMMANDS) / sizeof(COMMANDS[0]) ==
                  static_cast<size_t>(Module_FPGA::Access::COUNT),
              "one form per access command");
static_assert(forms_listed(COMMANDS, [](const Fpga_Command& c) { return c.form; }),
              "every access command is in the wire-protocol table");

// The full register report: one row per field, in report order.
enum class Row_Kind : uint8_t { SFR, HSR, BREAK, PERIOD };
struct Report_Row {
    Row_Kind kind;
    uint8_t reg;
    uint8_t lo;
    uint8_t width;
    const char* label;
};

inline constexpr Report_Row FULL_REPORT[] = {
    {Row_Kind::HSR, 5, 0, 1, "test debug mode"},
    {Row_Kind::HSR, 6, 0, 1, "option multi-module"},
    {Row_Kind::BREAK, 0, 0, 0, nullptr},
    {Row_Kind::SFR, 10, 7, 1, "ck fe reset"},
    {Row_Kind::SFR, 1, 4, 2, "ck fe phase select"},
    // The delay select lives in SFR 2 bits 0-2 (sync_timing_control_delay);
    // SFR 1 bits 0-3 would show the pulsed reset bit 2 instead.
    {Row_Kind::SFR, 2, 0, 3, "ck fe delay select"},
    {Row_Kind::SFR, 22, 0, 1, "fe frequency change sqr clear"},
    {Row_Kind::HSR, 29, 0, 8, "fe frequency readback"},
    {Row_Kind::HSR, 30, 0, 8, "fe frequency readback old"},
    {Row_Kind::SFR, 34, 0, 1, "sync phase sel intst master"},
    {Row_Kind::SFR, 34, 1, 1, "sync phase sel intst slave"},
    {Row_Kind::SFR, 34, 2, 1, "sync phase sel intst ckrst"},
    {Row_Kind::SFR, 34, 3, 1, "sync phase sel intst intsp"},
    {Row_Kind::SFR, 34, 4, 1, "sync phase sel intst reset"},
    {Row_Kind::BREAK, 0, 0, 0, nullptr},
    {Row_Kind::HSR, 22, 0, 4, "isr5"},
    {Row_Kind::SFR, 9, 0, 1, "usm reset"},
    {Row_Kind::SFR, 9, 3, 1, "usm ini"},
    {Row_Kind::SFR, 9, 4, 1, "isr cpu se"},
    {Row_Kind::SFR, 9, 5, 1, "isr data write"},
    {Row_Kind::HSR, 11, 0, 8, "asic reg0"},
    {Row_Kind::HSR, 12, 0, 8, "asic reg1"},
    {Row_Kind::HSR, 13, 0, 8, "asic reg2"},
    {Row_Kind::BREAK, 0, 0, 0, nullptr},
    {Row_Kind::SFR, 10, 0, 1, "inf loop"},
    {Row_Kind::SFR, 10, 1, 1, "master"},
    {Row_Kind::SFR, 10, 2, 1, "burst mode"},
    {Row_Kind::SFR, 10, 3, 1, "INTO oe"},
    {Row_Kind::SFR, 10, 4, 1, "intst be"},
    {Row_Kind::SFR, 10, 5, 1, "intsp be"},
    {Row_Kind::SFR, 10, 6, 1, "intst en"},
    {Row_Kind::HSR, 10, 3, 1, "in loop"},
    {Row_Kind::SFR, 11, 0, 8, "loop count"},
    {Row_Kind::SFR, 13, 0, 4, "page count"},
    {Row_Kind::SFR, 28, 0, 4, "page start"},
    {Row_Kind::SFR, 28, 4, 4, "page next"},
    {Row_Kind::BREAK, 0, 0, 0, nullptr},
    {Row_Kind::SFR, 14, 0, 8, "Din[7:0]"},
    {Row_Kind::SFR, 15, 0, 8, "Din[8:15]"},
    {Row_Kind::SFR, 16, 0, 2, "Din[16:17]"},
    {Row_Kind::BREAK, 0, 0, 0, nullptr},
    {Row_Kind::SFR, 17, 0, 1, "cpu asic"},
    {Row_Kind::SFR, 18, 0, 8, "cpu asic code[7:0]"},
    {Row_Kind::SFR, 19, 0, 4, "cpu asic code[11:8]"},
    {Row_Kind::SFR, 20, 0, 8, "cpu asic data[7:0]"},
    {Row_Kind::SFR, 27, 0, 1, "asic sleep"},
    {Row_Kind::SFR, 27, 1, 1, "asic ckrst be"},
    {Row_Kind::BREAK, 0, 0, 0, nullptr},
    {Row_Kind::SFR, 25, 0, 1, "RPSB"},
    {Row_Kind::SFR, 21, 0, 6, "WPSB[5:0]"},
    {Row_Kind::SFR, 21, 6, 1, "BWSBL"},
    {Row_Kind::SFR, 21, 7, 1, "BWSBH"},
    {Row_Kind::BREAK, 0, 0, 0, nullptr},
    {Row_Kind::SFR, 17, 1, 1, "trig auto"},
    {Row_Kind::PERIOD, 39, 0, 32, "trig auto period"},
    {Row_Kind::BREAK, 0, 0, 0, nullptr},
    {Row_Kind::SFR, 25, 4, 1, "DDS reset by memory"},
    {Row_Kind::SFR, 25, 5, 1, "device reset"},
    {Row_Kind::SFR, 25, 7, 1, "doff"},
};

}  // namespace FPGA_Tables
}  // namespace MOL
