#include "families/awg/AWG_Pass_Words.h"

#include "families/awg/AWG_Model.h"
#include "waveform/WAVEFORM.h"
#include "waveform/Word_Packing.h"

namespace MOL::AWG {

namespace {

int variant_id(const WAVEFORM& g, const AWG_Model& m) {
    const bool aux1 = g.device_aux == 1;
    if (g.high_half_word) return aux1 ? m.pack_aux1_high : m.pack_high;
    return aux1 ? m.pack_aux1_low : m.pack_low;
}

constexpr uint32_t RAMS = Packing::SIX_WORDS;

}  // namespace

bool pass_words_offered(const WAVEFORM& g) {
    const AWG_Model* m = awg_model(g.module_type);
    return m != nullptr && m->pack_low >= 0;
}

bool pass_words(WAVEFORM& g, uint32_t ram_number, uint32_t n, uint32_t code, uint32_t* words) {
    if (!pass_words_offered(g) || ram_number != RAMS) return false;
    const Packing::Variant& v = Packing::variant(variant_id(g, *awg_model(g.module_type)));
    uint32_t a[16] = {0};
    uint32_t b[16] = {0};
    Packing::Inputs in;
    in.a = a;
    in.b = b;
    for (uint32_t addr = 0; addr < n; ++addr) {
        if (addr == 0) {
            g.ini();
            if (v.dual) {
                Waveform::WF* saved = g.wf;
                g.wf = &g.wfa;
                g.ini();
                g.wf = &g.wfb;
                g.ini();
                g.wf = saved;
            }
        }
        const uint32_t first = v.samples * addr;
        if (v.dual) {
            // Channel A from wfa, channel B from wfb, markers from wfb, in the
            // order the walk computes them.
            Waveform::WF* saved = g.wf;
            g.wf = &g.wfa;
            for (uint32_t k = 0; k < v.samples; ++k) a[k] = g.fc(first + k, g.wfa.code) & g.MaskBank[k];
            g.wf = &g.wfb;
            for (uint32_t k = 0; k < v.samples; ++k) b[k] = g.fc(first + k, g.wfb.code) & g.MaskBank[k];
            in.m1 = g.marker(first) ? 1 : 0;
            in.m2 = g.marker2(first) ? 1 : 0;
            in.m3 = g.marker3(first) ? 1 : 0;
            g.wf = saved;
        } else {
            for (uint32_t k = 0; k < v.samples; ++k) a[k] = g.fc(first + k, code) & g.MaskBank[k];
            in.m1 = g.marker(first) ? 1 : 0;
            in.m2 = g.marker2(first) ? 1 : 0;
            in.m3 = g.marker3(first) ? 1 : 0;
        }
        in.i1 = WAVEFORM::INT1(first) ? 1 : 0;
        in.hi = addr >= 0x800 ? 1 : 0;
        for (uint32_t w = 0; w < RAMS; ++w)
            words[static_cast<size_t>(w) * n + addr] = Packing::pack(v, static_cast<int>(w), in) & g.MaskRAM[w];
    }
    return true;
}

}  // namespace MOL::AWG
