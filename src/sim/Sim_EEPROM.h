// Virtual module: the EEPROM behind the microcontroller. Presence (F9), the
// 128-byte blocks (C8 F0 b: the next two 64-byte packets are stored as sent;
// C8 F1 b: the two halves are returned as stored). The boot memory (0xA9) is
// the controller's (Sim_FX2.h).
#pragma once

#include <array>
#include <cstdint>
#include <map>

namespace Sim {

struct Sim_EEPROM {
    static constexpr uint32_t BLOCK = 128;

    bool present = true;
    std::map<uint8_t, std::array<uint8_t, BLOCK>> blocks;  // absent blocks read as zeros
    uint8_t write_block = 0;                               // block the pending halves go to
    uint32_t write_half = 0;                               // which half the next data packet fills
};

}  // namespace Sim
