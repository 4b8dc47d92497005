// Virtual module: what an FHM module does with its test table and gains.
// Endpoint-2 packets of plane 0 (packet type in bits 0-1 of byte 0, data
// count in bytes 1-2) fill the test table, a first or only packet starting
// it again; the table is read as 32-bit words, least significant byte
// first. The I and Q gains follow the microcontroller commands CC 01 v and
// CC 02 v. Only modules with product id 4 play this; tests reach the state
// with m.state<Sim::Sim_FHM>().
#pragma once

#include <cstdint>
#include <vector>

namespace Sim {

struct Sim_FHM {
    static constexpr uint16_t PID = 4;

    std::vector<uint8_t> table;
    uint32_t packets = 0;
    uint32_t streams = 0;
    uint8_t gain_i = 0;
    uint8_t gain_q = 0;
    uint32_t gain_requests = 0;

    // The table as 32-bit words (a trailing partial word is left out).
    std::vector<uint32_t> words() const;
};

}  // namespace Sim
