// Virtual module: the microcontroller's diagnostic reads (E6 00 state, E6 01
// block, E6 02 RAM, E6 03 boot ROM (the controller's boot memory, Sim_FX2.h),
// E6 05 clock-change record).
#pragma once

#include <array>
#include <cstdint>

namespace Sim {

struct Sim_Debug {
    static constexpr uint32_t RAM_SIZE = 0x10000;

    // State reply: byte 0 state, 4 uPage start, 10 page count, 11 page start
    // as held here; bytes 1-3 are the ASIC registers and 5-9 the CPU ports
    // the module holds.
    uint8_t state[64] = {};
    uint8_t block[64] = {};
    std::array<uint8_t, RAM_SIZE> ram{};
    uint8_t clock_change[6] = {};  // op, clock, previous clock, count, wait, second wait
};

}  // namespace Sim
