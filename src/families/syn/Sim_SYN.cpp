/*
 * Watches endpoint-1 register writes to a simulated SYN module, records them in order, and on a
 * rising strobe copies both channels' codes out of the simulated FPGA registers.
 */
#include "families/syn/Sim_SYN.h"

#include "sim/Sim_FPGA.h"
#include "sim/Sim_Handlers.h"
#include "sim/Virtual_Module.h"

namespace Sim {

namespace {

constexpr uint8_t FPGA_ACCESS = USB::ep1_byte("FPGA register write");
constexpr uint8_t SFR_WRITE = USB::ep1_sub("FPGA register write");
constexpr uint8_t STROBE_REG = 11;
constexpr uint8_t CAT_SYN = 6;
constexpr uint8_t FREQ_REG[2] = {30, 40};
constexpr uint8_t PHASE_REG[2] = {34, 44};

// Reads from the highest register down, so registers holding 78, 56, 34, 12 give 0x12345678.
uint32_t u32_at(const Sim_FPGA& f, uint8_t reg) {
    uint32_t v = 0;
    for (int k = 3; k >= 0; --k) v = (v << 8) | f.sfr[reg + k];
    return v;
}

void synthesizer(Virtual_Module& m, const uint8_t* p, size_t n) {
    if (m.identity().cat != CAT_SYN || n < 4 || p[0] != FPGA_ACCESS || p[1] != SFR_WRITE) return;
    Sim_SYN& s = m.state<Sim_SYN>();
    s.writes.push_back({p[2], p[3]});
    if (p[2] != STROBE_REG) return;
    // Both strobe bits must be set now and not both before: 0 to 3 or 1 to 3 loads the codes,
    // while writing 3 again does not.
    const bool rising = (s.strobe_reg & 3) != 3 && (p[3] & 3) == 3;
    s.strobe_reg = p[3];
    if (!rising) return;
    const Sim_FPGA& f = m.state<Sim_FPGA>();
    ++s.strobes;
    for (int c = 0; c < 2; ++c) {
        s.loaded[c].frequency = u32_at(f, FREQ_REG[c]);
        s.loaded[c].phase = f.sfr[PHASE_REG[c]] | ((f.sfr[PHASE_REG[c] + 1] & 0x0Fu) << 8);
    }
}

}  // namespace

ZEVRA_SIM_EP1_OBSERVER(synthesizer);

}  // namespace Sim
