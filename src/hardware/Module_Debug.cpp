#include "hardware/Module_Debug.h"

#include <functional>

#include "files/TP.h"
#include "log/Debug_Dump.h"
#include "log/MY_LOG.h"
#include "usb/UIDC2.h"
#include "usb/EP1_Commands.h"

namespace MOL {

namespace {

constexpr uint8_t DEBUG_CMD = USB::ep1_byte("debug state");
constexpr uint8_t SUB_STATE = USB::ep1_sub("debug state"),
                  SUB_BLOCK = USB::ep1_sub("debug block read"),
                  SUB_RAM = USB::ep1_sub("debug RAM read"),
                  SUB_ROM = USB::ep1_sub("debug ROM read"), SUB_CLOCK = USB::ep1_sub("debug clock");
const char* const RULE = "\n=========================================================\n";

// Reply bytes of the state request, in order.
constexpr const char* STATE_LINES[] = {
    "State: %2X\n",         "ASIC_REG[0]:   %2X\n", "ASIC_REG[1]:   %2X\n", "ASIC_REG[2]:   %2X\n",
    "uPage_Start:   %2X\n", "IOA:           %2X\n", "IOB:           %2X\n", "IOC:           %2X\n",
    "IOD:           %2X\n", "IOE:           %2X\n", "Page_Count:    %2X\n", "Page_Start:    %2X\n",
};
// Reply bytes of the clock-change record, in order.
constexpr const char* CLOCK_LINES[] = {
    "OP       : %2X\n", "Clock    : %2X\n", "Clock_Old: %2X\n",
    "Count    : %2X\n", "Wait     : %2X\n", "Wait2    : %2X\n",
};

}  // namespace

Module_Debug::Module_Debug(USB::UIDC2& usb, MY_LOG& log) : usb_(usb), log_(log) {}

void Module_Debug::request(uint8_t sub, uint8_t* out) {
    usb_.cpu_command1(DEBUG_CMD, static_cast<uint32_t>(sub));
    usb_.read_EP1(out);
}

// The address travels low byte first and only its low 16 bits are sent: 0x1234 goes out as 0x34,
// 0x12.
void Module_Debug::memory_read(uint8_t sub, uint32_t address, uint8_t* out) {
    usb_.cpu_command3(DEBUG_CMD, sub, address & 0xFF, (address >> 8) & 0xFF);
    usb_.read_EP1(out);
}

// One buffer serves all the requests, so each reply has to be logged before the next request
// overwrites it.
void Module_Debug::module_debug() {
    log_.log_report(RULE);
    uint8_t reply[BLOCK] = {0};
    request(SUB_STATE, reply);
    for (size_t i = 0; i < sizeof(STATE_LINES) / sizeof(STATE_LINES[0]); ++i)
        log_.log_report(static_cast<uint32_t>(reply[i]), STATE_LINES[i]);
    request(SUB_BLOCK, reply);
    log_.print_hex(reply, BLOCK);
    // Two RAM reads, the second starting 0x40 bytes after the first.
    for (uint32_t address : {0x0000u, 0x0040u}) {
        memory_read(SUB_RAM, address, reply);
        log_.print_hex(reply, BLOCK);
    }
    request(SUB_CLOCK, reply);
    log_.log_report("\n---- Clock Frequency Change\n");
    for (size_t i = 0; i < sizeof(CLOCK_LINES) / sizeof(CLOCK_LINES[0]); ++i)
        log_.log_report(static_cast<uint32_t>(reply[i]), CLOCK_LINES[i]);
    log_.log_report(RULE);
}

// Requests whole blocks but tells the callback how many bytes are wanted. With 64-byte blocks a
// length of 100 gives calls with 64 and 36 bytes; a length of 0 sends nothing.
void Module_Debug::read_blocks(uint8_t sub, const char* label, uint32_t address, uint32_t length,
                               const std::function<void(const uint8_t*, uint32_t)>& take) {
    // Without the cut a length from a command line such as FFFFFFFF would
    // mean 67 million round trips and as many log blocks.
    if (length > ADDRESS_SPACE) length = ADDRESS_SPACE;
    for (uint64_t offset = 0; offset < length; offset += BLOCK) {
        // The 64-bit offset keeps the sum from overflowing before the mask, and the mask wraps the
        // range at 64 KB: address 0xFFC0 plus offset 0x40 reads from 0x0000.
        uint32_t at = static_cast<uint32_t>((address + offset) & 0xFFFF);
        uint8_t reply[BLOCK] = {0};
        memory_read(sub, at, reply);
        log_.log_report(at, label);
        take(reply, length - offset < BLOCK ? static_cast<uint32_t>(length - offset) : BLOCK);
    }
}

void Module_Debug::module_debug_dump_ram(uint32_t address, uint32_t length) {
    log_.log_report(RULE);
    read_blocks(SUB_RAM, "RAM Dump: %04X\n", address, length,
                [this](const uint8_t* b, uint32_t n) { log_.print_hex(b, n); });
    log_.log_report(RULE);
}

void Module_Debug::module_debug_dump_rom(uint32_t address, uint32_t length) {
    log_.log_report(RULE);
    read_blocks(SUB_ROM, "ROM Dump: %04X\n", address, length,
                [this](const uint8_t* b, uint32_t n) { log_.print_hex(b, n); });
    log_.log_report(RULE);
}

// Puts the raw bytes in ram_map.bin, while the log still gets one address line per block.
// Capturing out by reference is fine because read_blocks runs the callback before it returns, and
// the file is closed only after that.
void Module_Debug::module_debug_map_ram(uint32_t address, uint32_t length) {
    TP out("ram_map.bin", TP_W, static_cast<uint32_t>(0));
    read_blocks(SUB_RAM, "RAM Dump: %04X\n", address, length, [&out](const uint8_t* b, uint32_t n) {
        for (uint32_t i = 0; i < n; ++i) out.pushout(b[i]);
    });
    out.close();
}

// Prints just the title and end lines, as no readings are kept between calls.
void Module_Debug::debugdump(FILE* f) const {
    if (!f) return;
    debugdump_title(f, "Module_Debug");
    debugdump_end(f, "Module_Debug");
}

}  // namespace MOL
