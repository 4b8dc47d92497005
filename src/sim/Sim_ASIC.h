// Virtual module: the waveform ASIC as the microcontroller drives it. It
// keeps the control word it is sent (REG0-2, DI, K, CONF), the control lines
// by command byte, and answers the ASIC status reads (C8 03, C8 06).
#pragma once

#include <cstdint>

namespace Sim {

struct Sim_ASIC {
    uint8_t reg[3] = {};    // REG0..REG2 (opcode 4: byte 2 register, byte 1 value)
    uint32_t di = 0;        // 18-bit data input (opcode 3)
    uint8_t k = 0;          // K line (opcode 1)
    uint8_t conf = 0;       // CONF (opcode 2)
    uint32_t k_pulses = 0;  // total K pulses asked for (opcode 8)
    uint8_t kbus = 0;       // K bus enable (06)
    // Control lines by command byte: 0C (IE), 28 (reset) ... 35 (null),
    // 47 (initial page).
    uint8_t line[256] = {};
    uint32_t reset_pulses = 0;                    // reset line 1 -> 0 transitions
    uint8_t status = 0;                           // C8 03 answers it in reply byte 1
    uint32_t status_resets = 0, into_resets = 0;  // C8 04, C8 05
};

}  // namespace Sim
