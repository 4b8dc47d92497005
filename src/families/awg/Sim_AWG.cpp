/*
 * Follows the strobe messages on endpoint 1 and exchanges the SRAM model's contents with the
 * stored half whenever the other strobe goes on; reads then pick whichever store holds the
 * requested half.
 */
#include "families/awg/Sim_AWG.h"

#include "sim/Sim_Handlers.h"

namespace Sim {

namespace {

constexpr uint8_t CMD_BWS0 = USB::ep1_byte("BWS0 strobe");
constexpr uint8_t CMD_BWS1 = USB::ep1_byte("BWS1 strobe");

void switch_lane(Virtual_Module& m, Sim_AWG& a, bool high) {
    if (a.high_lane == high) return;
    Sim_SRAM& s = m.state<Sim_SRAM>();
    for (int r = 0; r < Sim_SRAM::SRAMS; ++r) s.memory[r].swap(a.other[r]);
    a.high_lane = high;
    ++a.lane_switches;
}

void byte_write_strobes(Virtual_Module& m, const uint8_t* p, size_t n) {
    if (n < 2 || (p[0] != CMD_BWS0 && p[0] != CMD_BWS1)) return;
    // Reached only for strobe messages, because read_half takes the presence of this state as the
    // sign that halves are kept apart.
    Sim_AWG& a = m.state<Sim_AWG>();
    const bool on = (p[1] & 1) != 0;
    if (p[0] == CMD_BWS0)
        a.bws0 = on;
    else
        a.bws1 = on;
    // Switching a strobe off leaves the half in place: BWS0 on, BWS0 off, BWS1 on makes one
    // exchange, at the last message.
    if (on) switch_lane(m, a, p[0] == CMD_BWS1);
}

}  // namespace

uint32_t Sim_AWG::half_word(const Sim_SRAM& s, bool high, int sram, uint32_t address) const {
    if (sram < 0 || sram >= Sim_SRAM::SRAMS) return 0;
    if (high == high_lane) return s.word(sram, address);
    const Word_Memory& mem = other[sram];
    return address < mem.size() ? mem[address] : 0;
}

// Only a module whose strobes were ever used keeps halves apart.
bool read_half(Virtual_Module& m, bool high, int sram, uint32_t address, uint32_t& word) {
    if (!m.has_state<Sim_AWG>()) return false;
    word = m.state<Sim_AWG>().half_word(m.state<Sim_SRAM>(), high, sram, address);
    return true;
}

ZEVRA_SIM_EP1_OBSERVER(byte_write_strobes);
ZEVRA_SIM_HALF_READER(read_half);

}  // namespace Sim
