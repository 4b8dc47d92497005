// Virtual module: the FPGA register files and the FPGA-side commands
// (0xCA access, 0xCB clock detection, the 0xC8 signature and clock-change
// handshake). Tests reach the state with m.state<Sim::Sim_FPGA>().
#pragma once

#include <cstdint>

namespace Sim {

struct Sim_FPGA {
    static constexpr int REGS = 64;
    static constexpr int BANKS = 26;  // second-bank units 'a' to 'z'

    uint8_t sfr[REGS] = {};
    uint8_t hsr[REGS] = {};  // HSR 58 is computed (see hsr_value)
    uint8_t sfr2[BANKS][REGS] = {};
    uint8_t hsr2[BANKS][REGS] = {};
    uint8_t cpu_sfr[REGS] = {};     // microcontroller register bytes (CA 1D)
    uint8_t status = 0;             // CA 1A
    uint8_t bus_status = 0;         // CA 1F
    uint8_t clock_code = 0;         // CB 03
    uint8_t clock_detect = 0;       // CB 04 v
    bool auto_sgn = false;          // C8 14 v / C8 15
    uint32_t freq_change_acks = 0;  // C8 16
    uint32_t restart_requests = 0;  // C8 17
    uint32_t bus_attentions = 0;    // CA 1E
    // Last value of every other CA sub-command with one argument (CPU port
    // lines CA 01-04, multiplexer and logic-analyser commands, map upload).
    uint8_t cpu_lines[256] = {};
    // User-page table of the FPGA: SFR 50 as strobed (SFR 31 bit 2 rising),
    // per page (SFR 49) and parameter (SFR 31 bit 1: 0 start, 1 count).
    uint8_t upage_param[256][2] = {};

    // HSR value as read: HSR 58 follows SFR 49 / SFR 31 bit 1.
    uint8_t hsr_value(uint32_t reg) const;
};

}  // namespace Sim
