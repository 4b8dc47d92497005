#include "families/awg/AWG_Pass_Words.h"

#include <memory>

#include "waveform/WAVEFORM.h"
#include "waveform/Word_Packing.h"

namespace MOL::AWG {

namespace {

// The six-word variant the generator packs with at its current pass, or -1
// when its module type has no six-word packing (the generator's own choice).
int variant_id(const WAVEFORM& g) {
    return Packing::module_variant(g.module_type, g.high_half_word != 0, g.device_aux);
}

constexpr uint32_t RAMS = Packing::SIX_WORDS;

// A six-word packing turned into lookups. Every bit of a packed word comes
// from exactly one source (a sample bit, a flag or a constant), so a word is
// its constant bits ORed with the bits each set source contributes. The plan
// finds those contributions by asking Packing::pack about one source at a
// time. For each word it keeps only the 6-bit halves of samples that feed
// it, each with a table of what its 64 values contribute, and a table of the
// constant bits with each combination of the flags.
//
// Samples are read from the packed codes of an address: two 12-bit codes in
// three bytes, code 2i in bits 0-11 and code 2i+1 in bits 12-23 of bytes
// 3i .. 3i+2 (little-endian).
struct Pack_Plan {
    static constexpr int FLAGS = 5;  // M1, M2, M3, I1, HI
    struct Half {
        uint16_t offset;  // byte of the 16-bit read within the address's codes
        uint8_t shift;    // of the 6-bit value within that read
        uint32_t bits[64];
    };
    struct Word {
        std::vector<Half> halves;
        uint32_t flag_words[1u << FLAGS] = {0};  // constant bits plus each flag set
    };
    Word words[RAMS];

    explicit Pack_Plan(const Packing::Variant& v) {
        uint32_t a[16] = {0}, b[16] = {0};
        Packing::Inputs in;
        in.a = a;
        in.b = b;
        uint32_t konst[RAMS];
        for (uint32_t w = 0; w < RAMS; ++w) konst[w] = Packing::pack(v, static_cast<int>(w), in);
        uint32_t* flags[FLAGS] = {&in.m1, &in.m2, &in.m3, &in.i1, &in.hi};
        for (uint32_t set = 0; set < (1u << FLAGS); ++set) {
            for (int f = 0; f < FLAGS; ++f) *flags[f] = (set >> f) & 1u;
            for (uint32_t w = 0; w < RAMS; ++w)
                words[w].flag_words[set] = Packing::pack(v, static_cast<int>(w), in);
        }
        for (int f = 0; f < FLAGS; ++f) *flags[f] = 0;

        const uint32_t channels = v.dual ? 2 : 1;
        for (uint32_t c = 0; c < channels; ++c) {
            uint32_t* src = c == 0 ? a : b;
            for (uint32_t k = 0; k < v.samples; ++k) {
                const uint32_t code = c * v.samples + k;  // position in the address's codes
                for (uint32_t half = 0; half < 2; ++half) {
                    uint32_t bit_bits[RAMS][6];
                    for (uint32_t bit = 0; bit < 6; ++bit) {
                        src[k] = 1u << (6 * half + bit);
                        for (uint32_t w = 0; w < RAMS; ++w)
                            bit_bits[w][bit] = Packing::pack(v, static_cast<int>(w), in) ^ konst[w];
                        src[k] = 0;
                    }
                    // Bit position of the half within its three-byte pair.
                    const uint32_t pos = 12 * (code % 2) + 6 * half;
                    const uint32_t byte = 3 * (code / 2) + (pos >= 8 ? 1 : 0);
                    for (uint32_t w = 0; w < RAMS; ++w) {
                        uint32_t any = 0;
                        for (uint32_t bit = 0; bit < 6; ++bit) any |= bit_bits[w][bit];
                        if (any == 0) continue;
                        Half h{static_cast<uint16_t>(byte), static_cast<uint8_t>(pos - 8 * (byte % 3)), {}};
                        for (uint32_t value = 0; value < 64; ++value) {
                            h.bits[value] = 0;
                            for (uint32_t bit = 0; bit < 6; ++bit)
                                if (value & (1u << bit)) h.bits[value] |= bit_bits[w][bit];
                        }
                        words[w].halves.push_back(h);
                    }
                }
            }
        }
    }

    // Word w of n addresses of per_address codes each, with the marker
    // nibbles (M1, M2, M3 in bits 0-2); samples samples a channel.
    void ram_words(uint32_t w, uint32_t n, uint32_t per_address, uint32_t samples,
                   const uint8_t* codes, const uint8_t* markers, uint32_t ram_mask,
                   uint32_t* out) const {
        const Word& word = words[w];
        const Half* halves = word.halves.data();
        const size_t count = word.halves.size();
        const size_t stride = static_cast<size_t>(per_address) * 3 / 2;
        for (uint32_t addr = 0; addr < n; ++addr, codes += stride) {
            uint32_t bits = 0;
            for (size_t i = 0; i < count; ++i) {
                const Half& h = halves[i];
                const uint32_t two = codes[h.offset] | (static_cast<uint32_t>(codes[h.offset + 1]) << 8);
                bits |= h.bits[(two >> h.shift) & 63u];
            }
            const uint32_t first = samples * addr;
            const uint32_t set = ((markers[addr / 2] >> (4 * (addr % 2))) & 7u) |
                                 (WAVEFORM::INT1(first) ? 8u : 0u) | (addr >= 0x800 ? 16u : 0u);
            out[addr] = (bits | word.flag_words[set]) & ram_mask;
        }
    }
};

// One plan per variant, built on first use.
const Pack_Plan& plan(int variant) {
    static std::unique_ptr<Pack_Plan> plans[Packing::VARIANT_COUNT];
    std::unique_ptr<Pack_Plan>& p = plans[variant];
    if (!p) p = std::make_unique<Pack_Plan>(Packing::variant(variant));
    return *p;
}

}  // namespace

bool pass_words_offered(const WAVEFORM& g) { return variant_id(g) >= 0; }

void reference_pass_words(WAVEFORM& g, uint32_t ram_number, uint32_t n, uint32_t code,
                          uint32_t* words) {
    for (uint32_t r = 0; r < ram_number; ++r) {
        g.op |= WV_OP_PNS_RESTART;
        for (uint32_t a = 0; a < n; ++a) words[static_cast<size_t>(r) * n + a] = g.wave_function(r, a, code);
    }
}

bool AWG_Fast_Words::prepare(WAVEFORM& g, uint32_t ram_number, uint32_t n, uint32_t code) {
    release();
    if (!pass_words_offered(g) || ram_number != RAMS) return false;
    g.op |= WV_OP_PNS_RESTART;
    const Packing::Variant& v = Packing::variant(variant_id(g));
    const uint32_t per_address = v.dual ? 2 * v.samples : v.samples;
    codes_.assign(static_cast<size_t>(n) * per_address * 3 / 2, 0);
    markers_.assign((static_cast<size_t>(n) + 1) / 2, 0);
    uint32_t group[32] = {0};
    Waveform::WF* const saved = g.wf;  // the working record, restored after each switch
    for (uint32_t addr = 0; addr < n; ++addr) {
        if (addr == 0) {
            g.ini();
            if (v.dual) {
                g.wf = &g.wfa;
                g.ini();
                g.wf = &g.wfb;
                g.ini();
                g.wf = saved;
            }
        }
        const uint32_t first = v.samples * addr;
        if (v.dual) {
            // Channel A from wfa, then channel B from wfb, each with its own
            // code, in the order the walk computes them.
            g.wf = &g.wfa;
            for (uint32_t k = 0; k < v.samples; ++k) group[k] = g.fc(first + k, g.wfa.code) & g.MaskBank[k];
            g.wf = &g.wfb;
            for (uint32_t k = 0; k < v.samples; ++k)
                group[v.samples + k] = g.fc(first + k, g.wfb.code) & g.MaskBank[k];
        } else {
            for (uint32_t k = 0; k < v.samples; ++k) group[k] = g.fc(first + k, code) & g.MaskBank[k];
        }
        // The marker bits come from wfb on the two-channel models.
        const uint32_t m = (g.marker(first) ? 1u : 0u) | (g.marker2(first) ? 2u : 0u) |
                           (g.marker3(first) ? 4u : 0u);
        g.wf = saved;
        markers_[addr / 2] |= static_cast<uint8_t>(m << (4 * (addr % 2)));
        // Two 12-bit codes in three bytes.
        uint8_t* out = codes_.data() + static_cast<size_t>(addr) * per_address * 3 / 2;
        for (uint32_t k = 0; k < per_address; k += 2) {
            const uint32_t x = group[k] & 0xFFFu, y = group[k + 1] & 0xFFFu;
            *out++ = static_cast<uint8_t>(x);
            *out++ = static_cast<uint8_t>((x >> 8) | (y << 4));
            *out++ = static_cast<uint8_t>(y >> 4);
        }
    }
    n_ = n;
    per_address_ = per_address;
    module_type_ = g.module_type;
    return true;
}

bool AWG_Fast_Words::ram_words(WAVEFORM& g, uint32_t r, uint32_t* words) const {
    if (n_ == 0 || r >= RAMS || g.module_type != module_type_) return false;
    const int id = variant_id(g);
    if (id < 0) return false;
    plan(id).ram_words(r, n_, per_address_, Packing::variant(id).samples, codes_.data(),
                       markers_.data(), g.MaskRAM[r], words);
    return true;
}

void AWG_Fast_Words::release() {
    std::vector<uint8_t>().swap(codes_);
    std::vector<uint8_t>().swap(markers_);
    n_ = 0;
    per_address_ = 0;
}

}  // namespace MOL::AWG
