// The module's wire protocol as data: every endpoint-1 command byte the
// library sends, with the sub-commands of the extended command bytes (byte 1
// selects the sub-command for 0xC8, 0xCA, 0xCB, 0xCC and 0xE6), their names
// and the names of their argument bytes, and the frame kinds of the
// endpoint-2 data packets. The components take their command bytes from this
// table by name (ep1_byte / ep1_sub, checked at compile time), the command
// tables of the hardware model are checked against it (ep1_listed), and the
// Wireshark dissector share/zevra/wireshark/zevra.lua is generated from it at
// build time, so the three cannot drift apart.
//
// A few bytes mean different things on different models (0xCA sub-commands
// 0x01 to 0x04 and 0x0B to 0x0E); such an entry names every meaning.
#pragma once

#include <cstddef>
#include <cstdint>

namespace USB {

struct EP1_Command {
    uint8_t cmd;
    int16_t sub;       // -1: byte 1 is no sub-command
    const char* name;  // unique in the table
    const char* args;  // names of the argument bytes after the command (and sub-command), comma
                       // separated; "SFR" and "HSR" name an FPGA register number
};

// Command bytes that carry a sub-command in byte 1, each with the name of its
// group of sub-commands.
struct EP1_Extended {
    uint8_t cmd;
    const char* name;  // unique among the extended bytes
};
constexpr EP1_Extended EP1_EXTENDED[] = {
    {0xC8, "extended CPU command"},      {0xCA, "FPGA access"},
    {0xCB, "clock-frequency detection"}, {0xCC, "module-specific control"},
    {0xE6, "debug and boot-up"},
};

// clang-format off
constexpr EP1_Command EP1_COMMANDS[] = {
    // ASIC control word and SRAM port
    {0x01, -1, "ASIC K write", "K bits 0-7,K bits 8-15,K bits 16-17"},
    {0x02, -1, "ASIC CONF write", "CONF bits 0-7,CONF bits 8-15,CONF bits 16-17"},
    {0x03, -1, "ASIC DI write", "DI bits 0-7,DI bits 8-15,DI bits 16-17"},
    {0x04, -1, "ASIC REG write", "REG0,REG1,REG2"},
    {0x08, -1, "ASIC K cycling", "K bits 0-7,K bits 8-15,K bits 16-17"},
    {0x06, -1, "ASIC K bus enable", "on"},
    {0x0C, -1, "ASIC IE line", "level"},
    {0x28, -1, "ASIC reset line", "level"},
    {0x29, -1, "ASIC stop line", "level"},
    {0x2A, -1, "ASIC write line", "level"},
    {0x2B, -1, "ASIC ATE line", "level"},
    {0x2C, -1, "ASIC KE line", "level"},
    {0x2D, -1, "ASIC divider line", "level"},
    {0x2E, -1, "ASIC KS line", "level"},
    {0x2F, -1, "ASIC HSPC line", "level"},
    {0x30, -1, "ASIC HSTC line", "level"},
    {0x31, -1, "ASIC RPSS line", "level"},
    {0x32, -1, "ASIC CK2S line", "level"},
    {0x33, -1, "ASIC CKIE line", "level"},
    {0x34, -1, "ASIC PE line", "level"},
    {0x35, -1, "ASIC null line", "level"},
    {0x47, -1, "ASIC initial page", "page"},
    {0x49, -1, "auxiliary uPage", "delay,length"},
    // run control
    {0x05, -1, "ready for restart", ""},
    {0x09, -1, "doff", "on"},
    {0x0D, -1, "marker enable", "on"},
    {0x0E, -1, "sync-in enable", "on"},
    {0x0F, -1, "sync-out enable", "on"},
    {0x12, -1, "data-length enable", "on"},
    {0x13, -1, "automatic trigger", "on"},
    {0x14, -1, "module status", ""},
    {0x15, -1, "arm", ""},
    {0x16, -1, "sync T1", "value"},
    {0x17, -1, "sync T2", "value"},
    {0x18, -1, "loop count", "count"},
    {0x19, -1, "sync-in ki", "value"},
    {0x1A, -1, "uPage count", "count"},
    {0x1E, -1, "kc1", "value"},
    {0x36, -1, "flush", "value"},
    {0x3C, -1, "reference voltage", "code"},
    {0x3D, -1, "data-N reference voltage", "code"},
    {0x46, -1, "page", "page"},
    {0x48, -1, "uPage start", "uPage"},
    {0x5A, -1, "sleep", "on"},
    {0x5B, -1, "clock reset", "on"},
    {0x5C, -1, "INTNP output enable", "on"},
    {0x5D, -1, "INT5 output enable", "on"},
    {0x5E, -1, "INT5 select", "value"},
    {0x5F, -1, "marker output enable", "on"},
    {0x60, -1, "marker select", "value"},
    {0x61, -1, "marker 1 output enable", "on"},
    {0x64, -1, "BWSL strobe", "on"},
    {0x65, -1, "BWSH strobe", "on"},
    {0x66, -1, "BWS0 strobe", "on"},
    {0x67, -1, "BWS1 strobe", "on"},
    {0x78, -1, "restart", ""},
    {0x79, -1, "stop", "value"},
    {0x7A, -1, "slave", "value"},
    {0x7B, -1, "trigger", ""},
    {0x7C, -1, "free run", ""},
    {0xFB, -1, "clock synthesizer setting", "length,address,byte 0,byte 1,byte 2,byte 3"},
    // programmable-logic chip
    {0x50, -1, "GAL reset", "level"},
    {0x51, -1, "GAL preset", "level"},
    {0x52, -1, "GAL rsel", "level"},
    {0x53, -1, "GAL resel", "level"},
    {0x54, -1, "GAL sesel", "level"},
    {0x55, -1, "GAL state", ""},
    // family commands
    {0x68, -1, "DAC select", "DAC"},
    {0x69, -1, "DAC reset", "on"},
    {0x6A, -1, "DDS phase reset", "bit"},
    {0x6B, -1, "DDS memory reset", "on"},
    // microcontroller, EEPROM, identity
    {0xB5, -1, "CPU port A write", "value"},
    {0xB6, -1, "CPU port B write", "value"},
    {0xB7, -1, "CPU port C write", "value"},
    {0xB8, -1, "CPU port D write", "value"},
    {0xB9, -1, "CPU port E write", "value"},
    {0xBB, -1, "CPU port A read", ""},
    {0xBC, -1, "CPU port B read", ""},
    {0xBD, -1, "CPU port C read", ""},
    {0xBE, -1, "CPU port D read", ""},
    {0xBF, -1, "CPU port E read", ""},
    {0xDC, -1, "USB status", ""},
    {0xEF, -1, "USB purge", ""},
    {0xF9, -1, "EEPROM presence", ""},
    {0xFD, -1, "device information", ""},
    {0xFF, -1, "firmware information", ""},
    // 0xC8: extended CPU commands
    {0xC8, 0x01, "multi-marker enable", "marker,on"},
    {0xC8, 0x02, "multi-marker polarity", "marker,on"},
    {0xC8, 0x03, "ASIC status", ""},
    {0xC8, 0x04, "ASIC reset status", ""},
    {0xC8, 0x05, "ASIC reset into", ""},
    {0xC8, 0x06, "ASIC register status", "ASIC register"},
    {0xC8, 0x0A, "JTAG TMS", "level"},
    {0xC8, 0x0B, "JTAG TCK", "level"},
    {0xC8, 0x0C, "JTAG TDI", "level"},
    {0xC8, 0x0D, "JTAG TDO", "level"},
    {0xC8, 0x14, "automatic signature", "on"},
    {0xC8, 0x15, "automatic signature read", ""},
    {0xC8, 0x16, "clock-frequency change ack", ""},
    {0xC8, 0x17, "need to restart", ""},
    {0xC8, 0xF0, "EEPROM block write", "block"},
    {0xC8, 0xF1, "EEPROM block read", "block"},
    {0xC8, 0xF2, "stored record load", "record"},
    {0xC8, 0xF5, "signature slot set", "slot"},
    {0xC8, 0xF6, "signature slot get", "slot"},
    {0xC8, 0xF7, "signature slot update", "slot"},
    // 0xCA: FPGA access
    {0xCA, 0x00, "DSM IQ sync", "value"},
    {0xCA, 0x01, "CPU port C line / DSM IQ select A", "value"},
    {0xCA, 0x02, "CPU port D line / DSM IQ select B", "value"},
    {0xCA, 0x03, "CPU port E line / DSM IQ select 1A", "value"},
    {0xCA, 0x04, "CPU port E output enable / DSM IQ select 1B", "value"},
    {0xCA, 0x0A, "multiplexer select all", "value"},
    {0xCA, 0x0B, "multiplexer 0 select", "value"},
    {0xCA, 0x0C, "multiplexer 1 select", "value"},
    {0xCA, 0x0D, "second bank SFR write / multiplexer 2 select", "bank,register,value"},
    {0xCA, 0x0E, "second bank SFR read / multiplexer 3 select", "bank,register"},
    {0xCA, 0x0F, "second bank HSR read", "bank,register"},
    {0xCA, 0x10, "second bank HSR map", "bank"},
    {0xCA, 0x11, "second bank SFR map", "bank"},
    {0xCA, 0x14, "multiplexer reset", "on"},
    {0xCA, 0x15, "FPGA SFR map upload", ""},
    {0xCA, 0x17, "FPGA register write", "SFR,value"},
    {0xCA, 0x18, "FPGA register read", "SFR"},
    {0xCA, 0x19, "FPGA HSR read", "HSR"},
    {0xCA, 0x1A, "FPGA status", ""},
    {0xCA, 0x1B, "FPGA HSR map", ""},
    {0xCA, 0x1C, "FPGA SFR map", ""},
    {0xCA, 0x1D, "CPU SFR map", ""},
    {0xCA, 0x1E, "bus attention", ""},
    {0xCA, 0x1F, "bus status / multiplexer clock output enable", "on"},
    {0xCA, 0x20, "multiplexer-DAC clock output enable", "on"},
    {0xCA, 0x28, "logic-analyser output enable", "on"},
    {0xCA, 0x29, "logic-analyser 0 output enable", "on"},
    {0xCA, 0x2A, "logic-analyser 1 output enable", "on"},
    {0xCA, 0x2B, "logic-analyser polarity / logic-analyser 2 output enable", "on"},
    {0xCA, 0x2C, "logic-analyser 0 polarity", "on"},
    {0xCA, 0x2D, "logic-analyser 1 polarity", "on"},
    {0xCA, 0x2E, "logic-analyser 2 polarity", "on"},
    // 0xCB: clock-frequency detection
    {0xCB, 0x03, "clock readback", ""},
    {0xCB, 0x04, "clock-frequency detect enable", "on"},
    // 0xCC: module-specific controls
    {0xCC, 0x01, "module-specific 1 (AVC, LADCC, I gain)", "channel or value,value"},
    {0xCC, 0x02, "module-specific 2 (DCTL, LADLY, Q gain)", "channel or value,value"},
    {0xCC, 0x03, "module-specific 3 (LDDDUTY, mixed-mode guard)", "value,value"},
    {0xCC, 0x04, "module-specific 4 (LDDOC)", "value"},
    // 0xE6: debug reads, module message, boot-up
    {0xE6, 0x00, "debug state", ""},
    {0xE6, 0x01, "debug block read", "address low,address high"},
    {0xE6, 0x02, "debug RAM read", "address low,address high"},
    {0xE6, 0x03, "debug ROM read", "address low,address high"},
    {0xE6, 0x04, "module message", ""},
    {0xE6, 0x05, "debug clock", ""},
    {0xE6, 0x06, "boot-up", ""},
};
// clang-format on

constexpr size_t EP1_COMMAND_COUNT = sizeof(EP1_COMMANDS) / sizeof(EP1_COMMANDS[0]);

// Frame kinds of an endpoint-2 data packet (byte 0 bits 1-0; bits 7-2 select
// the memory or plane; bytes 1-2 the payload length, little-endian; the
// payload holds 3-byte words).
struct EP2_Frame_Kind {
    uint8_t kind;
    const char* name;
};
constexpr EP2_Frame_Kind EP2_FRAME_KINDS[] = {
    {0, "first full packet"},
    {1, "later full packet"},
    {2, "closing packet"},
    {3, "only packet"},
};
constexpr size_t EP2_HEADER_BYTES = 3;
constexpr size_t EP2_WORD_BYTES = 3;

constexpr bool ep1_is_extended(uint8_t cmd) {
    for (const EP1_Extended& e : EP1_EXTENDED)
        if (e.cmd == cmd) return true;
    return false;
}

namespace ep1_detail {
constexpr bool same(const char* a, const char* b) {
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}
constexpr const EP1_Command& find(const char* name) {
    for (const EP1_Command& c : EP1_COMMANDS)
        if (same(c.name, name)) return c;
    // Not in the table: in a constant expression this stops the build.
    throw "unknown endpoint-1 command name";
}
constexpr const EP1_Extended& find_extended(const char* name) {
    for (const EP1_Extended& e : EP1_EXTENDED)
        if (same(e.name, name)) return e;
    throw "unknown extended endpoint-1 command name";
}
}  // namespace ep1_detail

// Each (command, sub-command) and each name once; sub-commands exactly on the
// extended command bytes; each extended byte and its name once.
constexpr bool ep1_table_sound() {
    for (size_t i = 0; i < EP1_COMMAND_COUNT; i++) {
        const EP1_Command& a = EP1_COMMANDS[i];
        if (ep1_is_extended(a.cmd) != (a.sub >= 0) || a.sub > 0xFF) return false;
        for (size_t j = i + 1; j < EP1_COMMAND_COUNT; j++) {
            const EP1_Command& b = EP1_COMMANDS[j];
            if ((a.cmd == b.cmd && a.sub == b.sub) || ep1_detail::same(a.name, b.name))
                return false;
        }
    }
    for (const EP1_Extended& a : EP1_EXTENDED)
        for (const EP1_Extended& b : EP1_EXTENDED)
            if (&a != &b && (a.cmd == b.cmd || ep1_detail::same(a.name, b.name))) return false;
    return true;
}
static_assert(ep1_table_sound(),
              "endpoint-1 command table: duplicate entry or misplaced sub-command");

// The command byte and the sub-command of a named entry; use them in
// constant expressions so a name missing from the table fails to compile.
constexpr uint8_t ep1_byte(const char* name) {
    return ep1_detail::find(name).cmd;
}
constexpr uint8_t ep1_sub(const char* name) {
    return static_cast<uint8_t>(ep1_detail::find(name).sub);
}
// The entry itself (command byte and sub-command, -1 for none).
constexpr EP1_Command ep1_entry(const char* name) {
    return ep1_detail::find(name);
}
// The command byte of a named group of sub-commands ("FPGA access": 0xCA).
constexpr uint8_t ep1_extended_byte(const char* name) {
    return ep1_detail::find_extended(name).cmd;
}

// The entry of a command packet's first bytes, or nullptr.
constexpr const EP1_Command* ep1_lookup(uint8_t cmd, uint8_t byte1) {
    const int16_t sub = ep1_is_extended(cmd) ? byte1 : -1;
    for (const EP1_Command& c : EP1_COMMANDS)
        if (c.cmd == cmd && c.sub == sub) return &c;
    return nullptr;
}

// True when the table lists the command (with its sub-command when it has
// one); command tables of the components are checked with it.
constexpr bool ep1_listed(uint8_t cmd, bool has_sub, uint8_t sub) {
    return ep1_is_extended(cmd) == has_sub && ep1_lookup(cmd, sub) != nullptr;
}

}  // namespace USB
