// Virtual module: the byte-write halves of the two-pass AWG models. Their
// memory is 36 bits wide: a download writes the low 18 bits of every word
// with bws0 on and the high 18 bits with bws1 on, each as its own stream into
// the same SRAM addresses. The half being written is the one whose strobe was
// switched on last. The SRAM model holds the half being written; this keeps
// the other one and swaps them when the half changes, so each half keeps what
// was last written to it.
//
// Tests reach it with m.state<Sim::Sim_AWG>().
#pragma once

#include <cstdint>
#include <vector>

#include "sim/Sim_SRAM.h"

namespace Sim {

struct Sim_AWG {
    bool bws0 = false;
    bool bws1 = false;
    bool high_lane = false;              // the SRAM model holds the high halves
    uint32_t lane_switches = 0;          // times the half being written changed
    Word_Memory other[Sim_SRAM::SRAMS];  // the half not being written

    // Word of the low or high half at address of SRAM sram (0 where nothing
    // was written).
    uint32_t half_word(const Sim_SRAM& s, bool high, int sram, uint32_t address) const;
};

}  // namespace Sim
