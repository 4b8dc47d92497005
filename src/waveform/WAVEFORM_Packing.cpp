// wave_function: the memory words of one address, by module type.
#include "files/MODULE_ID.h"
#include "waveform/WAVEFORM.h"
#include "waveform/Word_Packing.h"

namespace MOL {

namespace {

enum class Packing_Kind { NONE, THREE_WORD, NIBBLE, SIX_WORD };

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
    {AWG_KC, Packing_Kind::SIX_WORD, Packing::KC_L, Packing::KC_H, Packing::KC_V1_L, Packing::KC_V1_H},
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

// Bit 3 of v to bit k, bit 2 to bit 4 + k, bit 1 to bit 8 + k, bit 0 to 12 + k.
uint32_t spread(uint32_t v, uint32_t k) {
    return (((v >> 3) & 1u) << k) | (((v >> 2) & 1u) << (4 + k)) | (((v >> 1) & 1u) << (8 + k)) |
           ((v & 1u) << (12 + k));
}

}  // namespace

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
            return pack_six_word(Packing::module_variant(module_type, high_half_word != 0, device_aux),
                                 word, address, code);
        default:
            return 0;
    }
}

uint32_t WAVEFORM::pack_three_word(uint32_t word, uint32_t address, uint32_t code) {
    if (word >= 3) return 0;
    const uint32_t n = 4 * address;
    switch (word) {
        case 0: {
            uint32_t s0 = fc(n, code) & 0xFFFu & MaskBank[0];
            uint32_t s1 = fc(n + 1, code) & 0xFFFu & MaskBank[1];
            return (s0 + ((s1 & 0x3Fu) << 12)) & MaskRAM[0];
        }
        case 1: {
            uint32_t s1 = fc(n + 1, code) & 0xFFFu & MaskBank[1];
            uint32_t s2 = fc(n + 2, code) & 0xFFFu & MaskBank[2];
            return (s2 + ((s1 & 0xFC0u) << 6)) & MaskRAM[1];
        }
        default: {
            uint32_t s3 = fc(n + 3, code) & 0xFFFu & MaskBank[3];
            return (s3 & MaskRAM[2]) | control_bits(n);
        }
    }
}

uint32_t WAVEFORM::pack_nibble(uint32_t word, uint32_t address, uint32_t code) {
    if (word >= 3) return 0;
    static constexpr uint32_t NIBBLE_MASK[3] = {0xF, 0xF0, 0x300};
    static constexpr uint32_t NIBBLE_SHIFT[3] = {0, 4, 8};
    uint32_t out = 0;
    for (uint32_t k = 0; k < 4; ++k) {
        uint32_t s = fc(4 * address + k, code);
        out |= spread((s & NIBBLE_MASK[word]) >> NIBBLE_SHIFT[word], k);
    }
    if (word == 0 && marker(address)) out += 0x20000;
    if (word == 1 && INT1(address)) out += 0x10000;
    return out;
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
