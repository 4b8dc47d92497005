// Virtual module: the single waveform RAM of a DSM module, in two half-word
// banks. The host selects a bank with its byte-write strobes (0x64 low half,
// 0x65 high half, value 1 selects, 0 deselects) and streams the words into
// RAM 0; what reaches RAM 0 (Sim_SRAM) while a bank is selected lands in that
// bank. The banks hold the 24-bit transfer words; a frequency word and its
// control bits are rebuilt from the pair.
//
// Tests reach the banks with m.state<Sim::Sim_DSM>() after Sim::dsm_latch(m)
// (the model also latches on every endpoint-1 packet that follows data).
#pragma once

#include <cstdint>
#include <vector>

namespace Sim {

class Virtual_Module;

struct Sim_DSM {
    enum Bank : int { NONE = -1, LOW = 0, HIGH = 1 };

    std::vector<uint32_t> bank[2];  // transfer words by address
    int selected = NONE;
    uint32_t packets_seen = 0;  // Sim_SRAM packets already latched
    uint32_t strobes = 0;       // strobe commands received

    // The 18-bit half-word of a bank at address (0 where nothing was written).
    uint32_t half_word(int b, uint32_t address) const;
    // Bits 18-31 from the high half, bits 0-17 from the low half.
    uint32_t frequency_word(uint32_t address) const;
    // Bits 14-17 of the high half-word (DDS reset, INTNP pulse, marker).
    uint32_t control_bits(uint32_t address) const;
};

// Moves what RAM 0 received since the last latch into the selected bank.
void dsm_latch(Virtual_Module& m);

}  // namespace Sim
