// Virtual module: what a WM module does with its planes and clocks.
//
// - Endpoint-2 plane packets (plane number in bits 2-7 of byte 0, packet
//   type in bits 0-1, data count in bytes 1-2) fill the 48 plane memories;
//   a first or only packet starts its plane again from byte 0. The module
//   takes plane data only while the download gate is open (SFR 11 bit 0
//   clear and bit 2 set); packets outside it are counted and dropped.
// - The samples are rebuilt from the planes in the layout HSR 8 selects
//   (1: eight phases, bits 6-11; else four phases, bits 0-11).
// - Every 1-to-0 edge of an SFR bit is counted (the PLL, DDR and DAC reset
//   pulses), and HSR 12 reports the phases the module measures for the
//   current tsel0 (SFR 14 bits 4-5, reported in bits 4-7) and tsel2 (bits
//   2-3, reported in bits 0-3) from two per-module tables tests may change.
//
// Only modules with product id 2 play this. Tests reach the state with
// m.state<Sim::Sim_WM>().
#pragma once

#include <cstdint>
#include <vector>

namespace Sim {

class Virtual_Module;

struct Sim_WM {
    static constexpr uint16_t PID = 2;
    static constexpr int PLANES = 48;
    static constexpr int REGS = 64;

    std::vector<uint8_t> plane[PLANES];
    uint32_t packets = 0;          // plane packets taken in
    uint32_t streams = 0;          // streams closed (last or only packet)
    uint32_t ungated_packets = 0;  // packets that came while the gate was shut
    uint32_t falls[REGS][8] = {};  // 1-to-0 edges per SFR bit
    uint8_t last_sfr[REGS] = {};

    // Measured phase for tsel settings 0..3.
    uint8_t tsel0_phase[4] = {0x3, 0x6, 0x9, 0xC};
    uint8_t tsel2_phase[4] = {0x2, 0x4, 0x8, 0xA};

    // Sample i as the planes hold it.
    uint32_t sample(uint32_t i, bool eight_phase) const;
    // The samples the layout carries (2048 or 4096).
    std::vector<uint32_t> samples(bool eight_phase) const;
};

// True when m plays a WM module.
bool is_wm(const Virtual_Module& m);

}  // namespace Sim
