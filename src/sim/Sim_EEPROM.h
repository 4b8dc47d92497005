// Virtual module: the EEPROM behind the microcontroller. Presence (F9), the
// 128-byte blocks (C8 F0 b: the next two 64-byte packets are stored as sent;
// C8 F1 b: the two halves are returned as stored) and the boot memory reached
// by vendor request 0xA9 (and read in blocks by E6 03, see Sim_Debug).
#pragma once

#include <array>
#include <cstdint>
#include <map>

namespace Sim {

struct Sim_EEPROM {
    static constexpr uint32_t BLOCK = 128;
    static constexpr uint32_t BOOT_SIZE = 0x10000;

    bool present = true;
    std::map<uint8_t, std::array<uint8_t, BLOCK>> blocks;  // absent blocks read as zeros
    uint8_t write_block = 0;     // block the pending halves go to
    uint32_t write_half = 0;     // which half the next data packet fills
    std::array<uint8_t, BOOT_SIZE> boot{};  // boot memory (0xA9)
};

}  // namespace Sim
