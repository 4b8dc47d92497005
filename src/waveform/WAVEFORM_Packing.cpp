// wave_function: the memory words of one address, by module type.
#include "files/MODULE_ID.h"
#include "waveform/WAVEFORM.h"
#include "waveform/Word_Packing.h"

namespace MOL {

namespace {

using Packing_Kind = Packing::Kind;

// Which packing each module type uses; the six-word types name the variant
// for the low and high pass, and for the AUX code 1 when that differs.
struct Module_Packing {
    uint32_t module_type;
    Packing_Kind kind;
    int low, high, aux1_low, aux1_high;
};

constexpr Module_Packing MODULE_PACKINGS[] = {
    {AWG_KA, Packing_Kind::THREE_WORD, 0, 0, 0, 0},
    {1, Packing_Kind::THREE_WORD, 0, 0, 0, 0},
    {2, Packing_Kind::NIBBLE, 0, 0, 0, 0},
    {AWG_KB, Packing_Kind::SIX_WORD, Packing::KB, Packing::KB, Packing::KB, Packing::KB},
    {AWG_KD, Packing_Kind::SIX_WORD, Packing::KD, Packing::KD, Packing::KD, Packing::KD},
    {AWG_KC, Packing_Kind::SIX_WORD, Packing::KC_L, Packing::KC_H, Packing::KC_V1_L,
     Packing::KC_V1_H},
    {AWG_KE, Packing_Kind::SIX_WORD, Packing::DWG_KB_L, Packing::DWG_KB_H, Packing::DWG_KB_L,
     Packing::DWG_KB_H},
    {DWG_KB_T, Packing_Kind::SIX_WORD, Packing::DWG_KB_L, Packing::DWG_KB_H, Packing::DWG_KB_L,
     Packing::DWG_KB_H},
};

const Module_Packing* find_packing(uint32_t module_type) {
    for (const Module_Packing& p : MODULE_PACKINGS)
        if (p.module_type == module_type) return &p;
    return nullptr;
}

}  // namespace

Packing::Kind Packing::module_kind(uint32_t module_type) {
    const Module_Packing* p = find_packing(module_type);
    return p ? p->kind : Kind::NONE;
}

int Packing::module_variant(uint32_t module_type, bool high_half_word, uint32_t device_aux) {
    const Module_Packing* p = find_packing(module_type);
    if (p == nullptr || p->kind != Packing_Kind::SIX_WORD) return -1;
    const bool aux1 = device_aux == 1;
    return high_half_word ? (aux1 ? p->aux1_high : p->high) : (aux1 ? p->aux1_low : p->low);
}

uint32_t WAVEFORM::wave_function(uint32_t word, uint32_t address) {
    return wave_function(word, address, wf->code);
}

uint32_t WAVEFORM::wave_function(uint32_t word, uint32_t address, uint32_t code) {
    const Module_Packing* p = find_packing(module_type);
    if (!p) return 0;
    const bool dual = p->kind == Packing_Kind::SIX_WORD && Packing::variant(p->low).dual;
    if (address == 0) {
        ini();
        if (dual) {
            Waveform::WF* saved = wf;
            wf = &wfa;
            ini();
            wf = &wfb;
            ini();
            wf = saved;
        }
    }
    switch (p->kind) {
        case Packing_Kind::THREE_WORD:
            return pack_three_word(word, address, code);
        case Packing_Kind::NIBBLE:
            return pack_nibble(word, address, code);
        case Packing_Kind::SIX_WORD:
            return pack_six_word(
                Packing::module_variant(module_type, high_half_word != 0, device_aux), word,
                address, code);
        default:
            return 0;
    }
}

uint32_t WAVEFORM::pack_three_word(uint32_t word, uint32_t address, uint32_t code) {
    if (word >= 3) return 0;
    // Every word is taken from the whole sample group, evaluated in order, so
    // that a generator that keeps state (pseudo-noise, QPSK symbols, the bit
    // word) sees every sample of every address whichever word is asked for.
    const uint32_t n = 4 * address;
    uint32_t s[4];
    for (uint32_t k = 0; k < 4; ++k) s[k] = fc(n + k, code) & 0xFFFu & MaskBank[k];
    return Packing::three_word(word, s, control_bits(n), MaskRAM);
}

uint32_t WAVEFORM::pack_nibble(uint32_t word, uint32_t address, uint32_t code) {
    if (word >= 3) return 0;
    uint32_t s[4];
    for (uint32_t k = 0; k < 4; ++k) s[k] = fc(4 * address + k, code);
    return Packing::nibble_word(word, s, marker(address) ? 1 : 0, INT1(address) ? 1 : 0);
}

uint32_t WAVEFORM::pack_six_word(int id, uint32_t word, uint32_t address, uint32_t code) {
    if (word >= static_cast<uint32_t>(Packing::SIX_WORDS)) return 0;
    const Packing::Variant& v = Packing::variant(id);
    const uint32_t first = v.samples * address;
    uint32_t a[16] = {0};
    uint32_t b[16] = {0};
    Packing::Inputs in;
    in.a = a;
    in.b = b;
    if (v.dual) {
        // Channel A from wfa, channel B from wfb (each with its own code); the
        // marker bits come from wfb. The working definition is restored.
        Waveform::WF* saved = wf;
        wf = &wfa;
        for (uint32_t k = 0; k < v.samples; ++k) a[k] = fc(first + k, wfa.code) & MaskBank[k];
        wf = &wfb;
        for (uint32_t k = 0; k < v.samples; ++k) b[k] = fc(first + k, wfb.code) & MaskBank[k];
        in.m1 = marker(first) ? 1 : 0;
        in.m2 = marker2(first) ? 1 : 0;
        in.m3 = marker3(first) ? 1 : 0;
        wf = saved;
    } else {
        for (uint32_t k = 0; k < v.samples; ++k) a[k] = fc(first + k, code) & MaskBank[k];
        in.m1 = marker(first) ? 1 : 0;
        in.m2 = marker2(first) ? 1 : 0;
        in.m3 = marker3(first) ? 1 : 0;
    }
    in.i1 = INT1(first) ? 1 : 0;
    in.hi = address >= 0x800 ? 1 : 0;
    return Packing::pack(v, static_cast<int>(word), in) & MaskRAM[word];
}

}  // namespace MOL
