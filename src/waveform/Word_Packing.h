// The wiring of the six-word waveform-memory packings: for every variant,
// every SRAM word and every one of its 18 bits, where the bit comes from.
// The tables are constexpr data parsed at compile time from the wiring lists
// (bit 17 first); one packer walks them.
#pragma once

#include <cstdint>

namespace MOL {
namespace Packing {

enum class Src : uint8_t { ZERO, ONE, S, A, B, M1, M2, M3, I1, HI, BAD };

struct Bit_Source {
    Src kind = Src::ZERO;
    uint8_t sample = 0;
    uint8_t bit = 0;
};

constexpr int WORD_BITS = 18;
constexpr int SIX_WORDS = 6;

struct Word_Layout {
    Bit_Source bits[WORD_BITS];  // bits[0] is bit 17, bits[17] is bit 0
};

enum Variant_Id : int {
    KB = 0,    // encode_word_to_ram
    KD,        // encode_word_to_ram_AWG_KD
    KC_L,      // encode_word_to_ram_AWG_KC_L
    KC_H,      // encode_word_to_ram_AWG_KC_H
    KC_V1_L,   // encode_word_to_ram_AWG_KC_v1_L
    KC_V1_H,   // encode_word_to_ram_AWG_KC_v1_H
    DWG_KB_L,  // encode_word_to_ram_DWG_KB_L
    DWG_KB_H,  // encode_word_to_ram_DWG_KB_H
    VARIANT_COUNT
};

struct Variant {
    const char* name;
    bool dual;         // channels A and B; else one channel (sK.B)
    uint32_t samples;  // samples per address and channel
    Word_Layout words[SIX_WORDS];
};

// The parsed table of a variant.
const Variant& variant(int id);

// The per-address inputs of one six-word packing.
struct Inputs {
    const uint32_t* a = nullptr;  // channel A (or the single channel), `samples` codes
    const uint32_t* b = nullptr;  // channel B (dual variants)
    uint32_t m1 = 0, m2 = 0, m3 = 0, i1 = 0, hi = 0;  // each 0 or 1
};

// Word `word` (0..5) of a variant; the caller applies the SRAM mask.
uint32_t pack(const Variant& v, int word, const Inputs& in);

// Word `word` (0..2) of the three-word packing from the address's four
// sample codes (bank masks applied), the control bits of its first sample
// and the SRAM masks; 0 for other word numbers.
inline uint32_t three_word(uint32_t word, const uint32_t s[4], uint32_t control,
                           const uint32_t mask_ram[3]) {
    switch (word) {
        case 0:
            return (s[0] + ((s[1] & 0x3Fu) << 12)) & mask_ram[0];
        case 1:
            return (s[2] + ((s[1] & 0xFC0u) << 6)) & mask_ram[1];
        case 2:
            return (s[3] & mask_ram[2]) | control;
        default:
            return 0;
    }
}

// NIBBLE_SPREAD[v]: bit 3 of the nibble v in bit 0, bit 2 in bit 4, bit 1 in
// bit 8, bit 0 in bit 12.
struct Nibble_Spread {
    uint32_t bits[16] = {0};
    constexpr Nibble_Spread() {
        for (uint32_t v = 0; v < 16; ++v)
            for (uint32_t i = 0; i < 4; ++i)
                if (v & (8u >> i)) bits[v] |= 1u << (4 * i);
    }
};
inline constexpr Nibble_Spread NIBBLE_SPREAD{};

// Word `word` (0..2) of the nibble packing from the address's four sample
// codes: the word takes bits 4W .. 4W+3 of every code (bits 8 and 9 for
// word 2); bit 3 of each selected nibble of sample k in bit k, bit 2 in 4 + k,
// bit 1 in 8 + k, bit 0 in 12 + k; the address's marker (word 0) and INT1
// (word 1) flags, each 0 or 1, on top. 0 for other word numbers.
inline uint32_t nibble_word(uint32_t word, const uint32_t s[4], uint32_t marker, uint32_t int1) {
    if (word >= 3) return 0;
    const uint32_t keep = word < 2 ? 0xFu : 0x3u;
    uint32_t out = 0;
    for (uint32_t k = 0; k < 4; ++k) out |= NIBBLE_SPREAD.bits[(s[k] >> (4 * word)) & keep] << k;
    if (word == 0 && marker) out += 0x20000;
    if (word == 1 && int1) out += 0x10000;
    return out;
}

// The packing a module type uses (none for a type without one).
enum class Kind { NONE, THREE_WORD, NIBBLE, SIX_WORD };
Kind module_kind(uint32_t module_type);

// The six-word variant a module type packs with, for the pass being written
// (high_half_word) and the device AUX code; -1 when the module type packs
// with another packing (three-word, nibble) or has none. This is the one
// module-to-variant choice: the generator and the AWG fast word path use it.
int module_variant(uint32_t module_type, bool high_half_word, uint32_t device_aux);

}  // namespace Packing
}  // namespace MOL
