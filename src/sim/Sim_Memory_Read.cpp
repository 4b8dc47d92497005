// Read access to a virtual module's waveform memory for clients (scripts
// that check what a download left): the SRAM model's words, and on the
// two-pass AWG models the half kept apart by the byte-write model.
#include "sim/Sim.h"
#include "sim/Sim_AWG.h"
#include "sim/Sim_SRAM.h"

namespace Sim {

int sram_count() { return Sim_SRAM::SRAMS; }

bool sram_words(uint32_t sn, uint16_t pid, int sram, int half, uint32_t address, uint32_t n, uint32_t* out) {
    if (sram < 0 || sram >= Sim_SRAM::SRAMS || half < 0 || half > 1 || (n > 0 && out == nullptr)) return false;
    Virtual_Module* m = pid != 0 ? find(pid, sn) : find(sn);
    if (m == nullptr) return false;
    const Sim_SRAM& s = m->state<Sim_SRAM>();
    const bool lanes = m->has_state<Sim_AWG>();
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t a = address + i;
        if (a < address) {  // past the last address
            out[i] = 0;
        } else if (lanes) {
            out[i] = m->state<Sim_AWG>().half_word(s, half == 1, sram, a);
        } else {
            out[i] = half == 0 ? s.word(sram, a) : 0;
        }
    }
    return true;
}

}  // namespace Sim
