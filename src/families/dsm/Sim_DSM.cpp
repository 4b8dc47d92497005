#include "families/dsm/Sim_DSM.h"

#include "sim/Sim_Handlers.h"
#include "sim/Sim_SRAM.h"
#include "sim/Virtual_Module.h"

namespace Sim {

namespace {

constexpr uint8_t BWS_LOW = USB::ep1_byte("BWSL strobe");
constexpr uint8_t BWS_HIGH = USB::ep1_byte("BWSH strobe");
constexpr uint8_t CAT_DSM = 3;
constexpr uint8_t CAT_DST = 5;
constexpr uint32_t DSM_RAM_WORDS = 0x80000;

uint32_t unpack(uint32_t t) {
    return (t & 0xFFFFu) | ((t >> 6) & 0x30000u);
}

void strobe_commands(Virtual_Module& m, const uint8_t* p, size_t n) {
    if (n < 2 || (p[0] != BWS_LOW && p[0] != BWS_HIGH)) {
        if (m.state<Sim_DSM>().selected != Sim_DSM::NONE) dsm_latch(m);
        return;
    }
    dsm_latch(m);
    Sim_DSM& d = m.state<Sim_DSM>();
    const int b = p[0] == BWS_LOW ? Sim_DSM::LOW : Sim_DSM::HIGH;
    ++d.strobes;
    if (p[1] & 1)
        d.selected = b;
    else if (d.selected == b)
        d.selected = Sim_DSM::NONE;
}

// DSM and DST modules: 0x80000 words in 8 uPages (DSM_KB-4: 128).
void dsm_geometry(Virtual_Module& m) {
    const Identity& id = m.identity();
    if (id.cat != CAT_DSM && id.cat != CAT_DST) return;
    const uint32_t upages = (id.cat == CAT_DSM && id.subcat == 3) ? 128 : 8;
    m.state<Sim_SRAM>().upage_words = DSM_RAM_WORDS / upages;
}

}  // namespace

void dsm_latch(Virtual_Module& m) {
    Sim_DSM& d = m.state<Sim_DSM>();
    const Sim_SRAM& s = m.state<Sim_SRAM>();
    if (s.packets == d.packets_seen) return;
    d.packets_seen = s.packets;
    if (d.selected == Sim_DSM::NONE) return;
    const Word_Memory& ram = s.memory[0];
    std::vector<uint32_t>& bank = d.bank[d.selected];
    if (bank.size() < ram.size()) bank.resize(ram.size(), 0);
    for (size_t a = 0; a < ram.size(); ++a) bank[a] = ram[a];
}

uint32_t Sim_DSM::half_word(int b, uint32_t address) const {
    if (b != LOW && b != HIGH) return 0;
    const std::vector<uint32_t>& v = bank[b];
    return address < v.size() ? unpack(v[address]) : 0u;
}

uint32_t Sim_DSM::frequency_word(uint32_t address) const {
    return ((half_word(HIGH, address) & 0x3FFFu) << 18) | half_word(LOW, address);
}

uint32_t Sim_DSM::control_bits(uint32_t address) const {
    return half_word(HIGH, address) & 0x3C000u;
}

ZEVRA_SIM_EP1_OBSERVER(strobe_commands);
ZEVRA_SIM_ON_CREATE(dsm_geometry);

}  // namespace Sim
