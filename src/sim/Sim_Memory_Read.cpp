// Read access to a virtual module's waveform memory for clients (scripts
// that check what a download left): the SRAM model's words, and on the
// two-pass AWG models the half kept apart by the byte-write model.
#include "sim/Sim.h"
#include "sim/Sim_Handlers.h"
#include "sim/Sim_SRAM.h"

namespace Sim {

namespace {
Half_Reader half_reader = nullptr;
}  // namespace

void register_half_reader(Half_Reader fn, const char*) {
    half_reader = fn;
}

int sram_count() {
    return Sim_SRAM::SRAMS;
}

bool sram_words(uint32_t sn, uint16_t pid, int sram, int half, uint32_t address, uint32_t n,
                uint32_t* out) {
    if (sram < 0 || sram >= Sim_SRAM::SRAMS || half < 0 || half > 1 || (n > 0 && out == nullptr))
        return false;
    Virtual_Module* m = pid != 0 ? find(pid, sn) : find(sn);
    if (m == nullptr) return false;
    const Sim_SRAM& s = m->state<Sim_SRAM>();
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t a = address + i;
        if (a < address) {  // past the last address
            out[i] = 0;
        } else if (half_reader == nullptr || !half_reader(*m, half == 1, sram, a, out[i])) {
            out[i] = half == 0 ? s.word(sram, a) : 0;
        }
    }
    return true;
}

}  // namespace Sim
