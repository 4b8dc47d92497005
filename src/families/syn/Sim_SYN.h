// Virtual module: the synthesizer of a SYN module. Its codes sit in FPGA
// SFRs (Sim_FPGA); on every rising strobe (SFR 11 bits 0-1 becoming 3) the
// synthesizer takes over the frequency and phase codes the registers then
// hold. Every SFR write is also kept in order, so tests can check a load
// sequence step by step.
//
// Tests reach it with m.state<Sim::Sim_SYN>().
#pragma once

#include <cstdint>
#include <vector>

namespace Sim {

struct Sim_SYN {
    struct Write {
        uint8_t reg;
        uint8_t value;
        bool operator==(const Write& o) const { return reg == o.reg && value == o.value; }
    };
    struct Channel {
        uint32_t frequency = 0;  // SFR 30-33 / 40-43
        uint32_t phase = 0;      // SFR 34-35 / 44-45, 12 bits
    };

    std::vector<Write> writes;  // every SFR write, in order
    Channel loaded[2];          // codes taken over by the last strobe
    uint32_t strobes = 0;
    uint8_t strobe_reg = 0;  // SFR 11 as last written
};

}  // namespace Sim
