/*
 * Packs selected bits of waveform samples, plus constants and single-bit inputs, into 18-bit words
 * according to a wiring table. The wiring is written as text, parsed into bit sources during
 * compilation and checked there, so a malformed list stops the build and nothing is parsed at run
 * time. A caller picks a wiring with variant() and then calls pack() for each of its six words
 * with the same inputs. The tables are constant and pack() keeps no state, so the words can be
 * built in any order.
 */
#include "waveform/Word_Packing.h"

namespace MOL {
namespace Packing {

namespace {

// Only space and tab separate tokens; another whitespace character would become part of a token
// and make it BAD.
constexpr bool is_blank(char c) {
    return c == ' ' || c == '\t';
}
// Written out because the standard isdigit cannot be used in a constant expression.
constexpr bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// One token of a wiring list: sK.B, AK.B, BK.B, 1, 0, M1, M2, M3, I1 or HI.
constexpr Bit_Source parse_token(const char* p, int n) {
    Bit_Source out{};
    // BAD is the result of each early exit below, so a token must pass every test to count as
    // wired.
    out.kind = Src::BAD;
    if (n == 1 && p[0] == '0') return Bit_Source{Src::ZERO, 0, 0};
    if (n == 1 && p[0] == '1') return Bit_Source{Src::ONE, 0, 0};
    if (n == 2) {
        if (p[0] == 'M' && p[1] == '1') return Bit_Source{Src::M1, 0, 0};
        if (p[0] == 'M' && p[1] == '2') return Bit_Source{Src::M2, 0, 0};
        if (p[0] == 'M' && p[1] == '3') return Bit_Source{Src::M3, 0, 0};
        if (p[0] == 'I' && p[1] == '1') return Bit_Source{Src::I1, 0, 0};
        if (p[0] == 'H' && p[1] == 'I') return Bit_Source{Src::HI, 0, 0};
    }
    // The shortest sample token, such as "s0.0", has four characters. "A3.11" gives kind A, sample
    // 3, bit 11.
    Src kind = p[0] == 's' ? Src::S : p[0] == 'A' ? Src::A : p[0] == 'B' ? Src::B : Src::BAD;
    if (kind == Src::BAD || n < 4) return out;
    int i = 1;
    int sample = 0, bit = 0;
    if (!is_digit(p[i])) return out;
    while (i < n && is_digit(p[i])) sample = sample * 10 + (p[i++] - '0');
    if (i >= n || p[i] != '.') return out;
    ++i;
    if (i >= n || !is_digit(p[i])) return out;
    while (i < n && is_digit(p[i])) bit = bit * 10 + (p[i++] - '0');
    // Requiring i to equal n rejects trailing characters, as in "s0.1x". The limits are those of
    // 12-bit samples, at most 16 of them, and they also make the narrowing to uint8_t lossless.
    // The tighter sample limit of each variant is checked in well_formed.
    if (i != n || bit > 11 || sample > 15) return out;
    return Bit_Source{kind, static_cast<uint8_t>(sample), static_cast<uint8_t>(bit)};
}

// A word's wiring list, bit 17 first. A list that does not hold exactly 18
// valid tokens leaves a BAD entry, which the static checks below reject.
constexpr Word_Layout parse_word(const char* text) {
    Word_Layout out{};
    int pos = 0;
    const char* p = text;
    while (*p) {
        while (*p && is_blank(*p)) ++p;
        // Trailing blanks end the list here; without this test an empty token would reach
        // parse_token.
        if (!*p) break;
        int n = 0;
        while (p[n] && !is_blank(p[n])) ++n;
        // A 19th token is not stored, as that would write past the array; the last entry is
        // spoiled instead so that the surplus is still noticed.
        if (pos >= WORD_BITS) {
            out.bits[WORD_BITS - 1].kind = Src::BAD;
            return out;
        }
        out.bits[pos++] = parse_token(p, n);
        p += n;
    }
    // After a short list the untouched entries are merely zero-initialized, so the shortage has to
    // be marked explicitly.
    if (pos != WORD_BITS) out.bits[WORD_BITS - 1].kind = Src::BAD;
    return out;
}

// Source form of a Variant: the position in words is the word number given to pack(), and samples
// is the exclusive upper limit for the sample index in a token.
struct Variant_Text {
    const char* name;
    bool dual;
    uint32_t samples;
    const char* words[SIX_WORDS];
};

// An entry's position is its variant id, so the order must follow the ids that index VARIANTS.
// Where a list is split over two literals, the first must end in a blank: "s0.11" joined directly
// to "M3" would become one BAD token and leave the list short. Tokens run from bit 17 down to bit
// 0; the last word of the first entry ends in "HI 0 M1 M2", which puts HI in bit 3, a zero in bit
// 2, M1 in bit 1 and M2 in bit 0.
constexpr Variant_Text TEXTS[VARIANT_COUNT] = {
    {"encode_word_to_ram",
     false,
     8,
     {"s3.1 s6.1 s2.1 s5.1 s1.1 s4.1 s0.1 s7.2 s3.2 s6.2 s2.2 s5.2 s1.2 s4.2 s0.2 s7.3 s3.3 s6.3",
      "s4.7 s1.7 s5.7 s2.7 s6.7 s3.7 s7.7 s0.6 s4.6 s1.6 s5.6 s2.6 s6.6 s3.6 s7.6 s0.5 s4.5 s1.5",
      "s3.10 s6.10 s2.10 s5.10 s1.10 s4.10 s0.10 s7.11 s3.11 s6.11 s2.11 s5.11 s1.11 s4.11 s0.11 "
      "M3 1 1",
      "s7.0 s3.0 s6.0 s2.0 s5.0 s1.0 s4.0 s0.0 s7.1 s2.3 s5.3 s1.3 s4.3 s0.3 s7.4 s3.4 s6.4 s2.4",
      "s0.8 s4.8 s1.8 s5.8 s2.8 s6.8 s3.8 s7.8 s0.7 s5.5 s2.5 s6.5 s3.5 s7.5 s0.4 s4.4 s1.4 s5.4",
      "s7.9 s3.9 s6.9 s2.9 s5.9 s1.9 s4.9 s0.9 s7.10 1 1 1 1 1 HI 0 M1 M2"}},
    {"encode_word_to_ram_AWG_KD",
     true,
     4,
     {"A2.2 A1.2 A0.2 A3.3 A2.3 A1.3 A0.3 A3.4 A2.4 A1.4 A0.4 A3.5 A2.5 A1.5 A0.5 A3.6 A2.6 A1.6",
      "B1.3 B2.3 B3.3 B0.2 B1.2 B2.2 B3.2 B0.1 B1.1 B2.1 B3.1 B0.0 B1.0 B2.0 B3.0 A0.11 A1.11 "
      "A2.11",
      "B2.8 B1.8 B0.8 B3.9 B2.9 B1.9 B0.9 B3.10 B2.10 B1.10 B0.10 B3.11 B2.11 B1.11 B0.11 M3 1 1",
      "A3.0 A2.0 A1.0 A0.0 A3.1 A2.1 A1.1 A0.1 A3.2 A0.6 A3.7 A2.7 A1.7 A0.7 A3.8 A2.8 A1.8 A0.8",
      "B0.5 B1.5 B2.5 B3.5 B0.4 B1.4 B2.4 B3.4 B0.3 A3.11 A0.10 A1.10 A2.10 A3.10 A0.9 A1.9 A2.9 "
      "A3.9",
      "B3.6 B2.6 B1.6 B0.6 B3.7 B2.7 B1.7 B0.7 B3.8 1 1 1 1 1 1 0 M1 M2"}},
    {"encode_word_to_ram_AWG_KC_L",
     true,
     8,
     {"A3.0 A2.0 A1.0 A3.1 A2.1 A2.2 A0.2 A2.3 A1.3 A2.4 A1.4 A2.5 A0.5 A3.6 A2.6 A7.7 A2.7 A3.8",
      "B3.4 B2.3 B3.3 B1.2 B2.2 B3.2 B1.1 B0.0 B1.0 A0.11 A1.11 A3.11 A1.10 A3.10 A0.9 A1.9 A3.9 "
      "A1.8",
      "B1.4 B3.5 B1.5 B0.5 B7.6 B0.6 B2.7 B0.7 B3.8 B0.8 B3.9 B0.9 B2.10 B1.10 B0.10 B2.11 B5.11 "
      "B0.11",
      "A7.0 A6.0 A5.0 A7.1 A6.1 A6.2 A4.2 A6.3 A5.3 A6.4 A5.4 A6.5 A4.5 A7.6 A6.6 A0.6 A6.7 A7.8",
      "B7.4 B6.3 B7.3 B5.2 B6.2 B7.2 B5.1 B4.0 B5.0 A4.11 A5.11 A7.11 A5.10 A7.10 A4.9 A5.9 A7.9 "
      "A5.8",
      "B5.4 B7.5 B5.5 B4.5 B3.6 B4.6 B6.7 B4.7 B7.8 B4.8 B7.9 B4.9 B6.10 B5.10 B4.10 B6.11 B1.11 "
      "B4.11"}},
    {"encode_word_to_ram_AWG_KC_H",
     true,
     8,
     {"1 1 A4.0 A5.1 A0.1 A3.2 A1.2 A3.3 A0.3 A3.4 A0.4 A3.5 A1.5 1 A1.6 A3.7 A1.7 A0.7",
      "B0.3 B1.3 B0.2 1 1 B0.1 B2.1 B3.1 B2.0 B3.0 A2.11 A0.10 A2.10 1 1 A2.9 A0.8 A2.8",
      "B2.4 B0.4 B2.5 1 B6.6 B1.6 B3.7 B1.7 B2.8 B1.8 B2.9 B1.9 B3.10 1 B7.11 1 I1 0",
      "1 1 A0.0 A1.1 A4.1 A7.2 A5.2 A7.3 A4.3 A7.4 A4.4 A7.5 A5.5 1 A4.6 A5.6 A5.7 A4.7",
      "B4.3 B5.3 B4.2 1 1 B4.1 B6.1 B7.1 B6.0 B7.0 A6.11 A4.10 A6.10 1 1 A6.9 A4.8 A6.8",
      "B6.4 B4.4 B6.5 1 B2.6 B5.6 B7.7 B5.7 B6.8 B5.8 B6.9 B5.9 B7.10 1 B3.11 M3 M2 M1"}},
    {"encode_word_to_ram_AWG_KC_v1_L",
     true,
     8,
     {"A3.0 A2.0 A1.0 A3.1 A2.1 A2.2 A0.2 A2.3 A1.3 A2.4 A1.4 A2.5 A0.5 A3.6 A2.6 A7.7 A2.7 A3.8",
      "B3.4 B2.3 B0.2 B2.2 B3.2 B0.1 B2.1 B1.0 B2.0 A0.11 A1.11 A3.11 A1.10 A3.10 A0.9 A1.9 A3.9 "
      "A1.8",
      "B1.4 B3.5 B1.5 B0.5 B7.6 B0.6 B2.7 B0.7 B3.8 B0.8 B3.9 B0.9 B2.10 B1.10 B0.10 B2.11 B5.11 "
      "B0.11",
      "A7.0 A6.0 A5.0 A7.1 A6.1 A6.2 A4.2 A6.3 A5.3 A6.4 A5.4 A6.5 A4.5 A7.6 A6.6 A0.6 A6.7 A7.8",
      "B7.4 B6.3 B4.2 B6.2 B7.2 B4.1 B6.1 B5.0 B6.0 A4.11 A5.11 A7.11 A5.10 A7.10 A4.9 A5.9 A7.9 "
      "A5.8",
      "B5.4 B7.5 B5.5 B4.5 B3.6 B4.6 B6.7 B4.7 B7.8 B4.8 B7.9 B4.9 B6.10 B5.10 B4.10 B6.11 B1.11 "
      "B4.11"}},
    {"encode_word_to_ram_AWG_KC_v1_H",
     true,
     8,
     {"1 1 A4.0 A5.1 A0.1 A3.2 A1.2 A3.3 A0.3 A3.4 A0.4 A3.5 A1.5 1 A1.6 A3.7 A1.7 A0.7",
      "B0.3 B1.3 B3.3 B1.2 1 B1.1 B3.1 B0.0 B3.0 1 A2.11 A0.10 A2.10 1 1 A2.9 A0.8 A2.8",
      "B2.4 B0.4 B2.5 1 B6.6 B1.6 B3.7 B1.7 B2.8 B1.8 B2.9 B1.9 B3.10 1 B7.11 1 I1 0",
      "1 1 A0.0 A1.1 A4.1 A7.2 A5.2 A7.3 A4.3 A7.4 A4.4 A7.5 A5.5 1 A4.6 A5.6 A5.7 A4.7",
      "B4.3 B5.3 B7.3 B5.2 1 B5.1 B7.1 B4.0 B7.0 1 A6.11 A4.10 A6.10 1 1 A6.9 A4.8 A6.8",
      "B6.4 B4.4 B6.5 1 B2.6 B5.6 B7.7 B5.7 B6.8 B5.8 B6.9 B5.9 B7.10 1 B3.11 M3 M2 M1"}},
    {"encode_word_to_ram_DWG_KB_L",
     false,
     16,
     {"s11.1 1 s3.1 s10.1 s2.1 s1.1 s0.1 s3.2 s10.2 s1.2 s8.2 s3.3 s2.3 s9.3 s1.3 s0.3 s11.4 s2.4",
      "s2.8 s11.8 s0.7 s1.7 s9.7 s2.7 s3.7 s8.6 s1.6 s10.6 s3.6 s0.5 s1.5 s2.5 s10.5 s3.5 s0.4 "
      "s1.4",
      "s1.8 s0.8 s3.9 s10.9 s2.9 s1.9 s0.9 s3.10 s10.10 s1.10 s8.10 s3.11 s2.11 s9.11 s1.11 s8.11 "
      "s15.11 s0.11",
      "s15.1 1 s7.1 s14.1 s6.1 s5.1 s4.1 s7.2 s14.2 s5.2 s12.2 s7.3 s6.3 s13.3 s5.3 s4.3 s15.4 "
      "s6.4",
      "s6.8 s15.8 s4.7 s5.7 s13.7 s6.7 s7.7 s12.6 s5.6 s14.6 s7.6 s4.5 s5.5 s6.5 s14.5 s7.5 s4.4 "
      "s5.4",
      "s5.8 s4.8 s7.9 s14.9 s6.9 s5.9 s4.9 s7.10 s14.10 s5.10 s12.10 s7.11 s6.11 s13.11 s5.11 "
      "s12.11 1 s4.11"}},
    {"encode_word_to_ram_DWG_KB_H",
     false,
     16,
     {"1 1 1 1 1 s9.1 s8.1 s11.2 s2.2 s9.2 s0.2 s11.3 s10.3 1 1 s8.3 s3.4 s10.4",
      "s10.8 s3.8 s8.7 1 1 s10.7 s11.7 s0.6 s9.6 s2.6 s11.6 s8.5 s9.5 1 1 s11.5 s8.4 s9.4",
      "s9.8 s8.8 s11.9 1 1 s9.9 s8.9 s11.10 s2.10 s9.10 s0.10 s11.11 s10.11 1 1 1 I1 0",
      "1 1 1 1 1 s13.1 s12.1 s15.2 s6.2 s13.2 s4.2 s15.3 s14.3 1 1 s12.3 s7.4 s14.4",
      "s14.8 s7.8 s12.7 1 1 s14.7 s15.7 s4.6 s13.6 s6.6 s15.6 s12.5 s13.5 1 1 s15.5 s12.4 s13.4",
      "s13.8 s12.8 s15.9 1 1 s13.9 s12.9 s15.10 s6.10 s13.10 s4.10 s15.11 s14.11 1 1 M3 M2 M1"}},
};

// Copies the plain fields and parses each of the six lists; the name still points at the literal
// in TEXTS.
constexpr Variant parse_variant(const Variant_Text& t) {
    Variant v{t.name, t.dual, t.samples, {}};
    for (int w = 0; w < SIX_WORDS; ++w) v.words[w] = parse_word(t.words[w]);
    return v;
}

// Being constexpr forces the parsing into compilation, which is also what lets the assertions
// below inspect the result. A new variant needs a line here and an assertion of its own.
constexpr Variant VARIANTS[VARIANT_COUNT] = {
    parse_variant(TEXTS[0]), parse_variant(TEXTS[1]), parse_variant(TEXTS[2]),
    parse_variant(TEXTS[3]), parse_variant(TEXTS[4]), parse_variant(TEXTS[5]),
    parse_variant(TEXTS[6]), parse_variant(TEXTS[7]),
};

// Every entry parsed, sample indices inside the variant's sample count, and
// the channel letters matching the variant (s for one channel, A/B for two).
constexpr bool well_formed(const Variant& v) {
    for (int w = 0; w < SIX_WORDS; ++w) {
        for (int j = 0; j < WORD_BITS; ++j) {
            const Bit_Source& s = v.words[w].bits[j];
            if (s.kind == Src::BAD) return false;
            bool sample = s.kind == Src::S || s.kind == Src::A || s.kind == Src::B;
            // Constants and single-bit inputs carry no channel, so they must leave before the
            // channel test, which would otherwise reject them in a one-channel variant.
            if (!sample) continue;
            // This keeps the index used by pack() in range: with 4 samples, A4.0 parses correctly
            // but is refused here.
            if (s.sample >= v.samples) return false;
            // Both sides are equal exactly in the wrong cases: two channels with an s token, or
            // one channel with an A or B token.
            if (v.dual == (s.kind == Src::S)) return false;
        }
    }
    return true;
}

// These checks look inside one entry at a time, so they do not notice two entries of the same
// shape standing in each other's place.
static_assert(well_formed(VARIANTS[KB]), "encode_word_to_ram wiring");
static_assert(well_formed(VARIANTS[KD]), "AWG_KD wiring");
static_assert(well_formed(VARIANTS[KC_L]), "AWG_KC_L wiring");
static_assert(well_formed(VARIANTS[KC_H]), "AWG_KC_H wiring");
static_assert(well_formed(VARIANTS[KC_V1_L]), "AWG_KC_v1_L wiring");
static_assert(well_formed(VARIANTS[KC_V1_H]), "AWG_KC_v1_H wiring");
static_assert(well_formed(VARIANTS[DWG_KB_L]), "DWG_KB_L wiring");
static_assert(well_formed(VARIANTS[DWG_KB_H]), "DWG_KB_H wiring");

}  // namespace

const Variant& variant(int id) {
    // An id out of range falls back to variant 0 instead of failing, so the returned reference is
    // always valid.
    if (id < 0 || id >= VARIANT_COUNT) id = 0;
    return VARIANTS[id];
}

// The caller must supply at least v.samples samples in in.a, and as many in in.b for a dual
// variant; in.b is not read for a single-channel one. A word number outside 0 to 5 yields 0, which
// cannot be told apart from a packed word of zeros.
uint32_t pack(const Variant& v, int word, const Inputs& in) {
    if (word < 0 || word >= SIX_WORDS) return 0;
    uint32_t out = 0;
    const Word_Layout& layout = v.words[word];
    for (int j = 0; j < WORD_BITS; ++j) {
        const Bit_Source& s = layout.bits[j];
        uint32_t value = 0;
        switch (s.kind) {
            case Src::ONE:
                value = 1;
                break;
            // One-channel samples travel in in.a, so S and A share this case. For s3.1 with
            // in.a[3] = 0x802, shifting right by 1 gives 0x401 and the mask leaves 1. Sample bits
            // above 11 are never picked, since the parser refuses them.
            case Src::S:
            case Src::A:
                value = (in.a[s.sample] >> s.bit) & 1u;
                break;
            case Src::B:
                value = (in.b[s.sample] >> s.bit) & 1u;
                break;
            // From here to HI the inputs are used unmasked, so each has to be 0 or 1; a larger
            // value would spill into higher bits of the word.
            case Src::M1:
                value = in.m1;
                break;
            case Src::M2:
                value = in.m2;
                break;
            case Src::M3:
                value = in.m3;
                break;
            case Src::I1:
                value = in.i1;
                break;
            case Src::HI:
                value = in.hi;
                break;
            // ZERO ends up here and keeps the value 0; BAD cannot occur in the built-in variants
            // because the assertions exclude it.
            default:
                break;
        }
        // The first token goes to the top: j = 0 shifts by 17, so a set bit adds 0x20000, and j =
        // 17 shifts by 0. Each position is written once, which is why OR is enough, and bits 18
        // and up stay clear.
        out |= value << (WORD_BITS - 1 - j);
    }
    return out;
}

}  // namespace Packing
}  // namespace MOL
