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
// time. For each word it keeps only the bytes of the packed codes that feed
// it, each with a table of what its 256 values contribute (one lookup a
// byte, no shifts), and a table of the constant bits with each combination
// of the flags.
//
// Samples are read from the packed codes of an address: two 12-bit codes in
// three bytes, code 2i in bits 0-11 and code 2i+1 in bits 12-23 of bytes
// 3i .. 3i+2 (little-endian).
struct Pack_Plan {
    static constexpr int FLAGS = 5;  // M1, M2, M3, I1, HI
    struct Byte {
        uint16_t offset;  // within the address's codes
        uint32_t bits[256];
    };
    struct Word {
        std::vector<Byte> bytes;
        uint32_t flag_words[1u << FLAGS] = {0};  // constant bits plus each flag set
        bool markers = false;                    // the word carries M1, M2 or M3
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
        for (uint32_t w = 0; w < RAMS; ++w)
            for (uint32_t set = 0; set < (1u << FLAGS); ++set)
                words[w].markers = words[w].markers || words[w].flag_words[set] != words[w].flag_words[set & ~7u];

        // The codes of an address as bytes: byte 3i holds bits 0-7 of code
        // 2i, byte 3i+1 bits 8-11 of code 2i and bits 0-3 of code 2i+1,
        // byte 3i+2 bits 4-11 of code 2i+1.
        const uint32_t codes = (v.dual ? 2 : 1) * v.samples;
        for (uint32_t byte = 0; byte < codes * 3 / 2; ++byte) {
            uint32_t bit_bits[RAMS][8];
            for (uint32_t bit = 0; bit < 8; ++bit) {
                const uint32_t pos = 8 * (byte % 3) + bit;  // within the three bytes
                const uint32_t code = 2 * (byte / 3) + (pos >= 12 ? 1 : 0);
                uint32_t* src = code < v.samples ? a : b;
                const uint32_t k = code % v.samples;
                src[k] = 1u << (pos % 12);
                for (uint32_t w = 0; w < RAMS; ++w)
                    bit_bits[w][bit] = Packing::pack(v, static_cast<int>(w), in) ^ konst[w];
                src[k] = 0;
            }
            for (uint32_t w = 0; w < RAMS; ++w) {
                uint32_t any = 0;
                for (uint32_t bit = 0; bit < 8; ++bit) any |= bit_bits[w][bit];
                if (any == 0) continue;
                Byte h{static_cast<uint16_t>(byte), {}};
                for (uint32_t value = 0; value < 256; ++value) {
                    h.bits[value] = 0;
                    for (uint32_t bit = 0; bit < 8; ++bit)
                        if (value & (1u << bit)) h.bits[value] |= bit_bits[w][bit];
                }
                words[w].bytes.push_back(h);
            }
        }
    }

    // Word w of the addresses first .. first+count-1, of per_address codes
    // each, with the marker nibbles (M1, M2, M3 in bits 0-2); samples
    // samples a channel.
    void ram_words(uint32_t w, uint32_t first, uint32_t count, uint32_t per_address, uint32_t samples,
                   const uint8_t* codes, const uint8_t* markers, uint32_t ram_mask, uint32_t* out) const {
        // markers: the marker nibble of each address from first on (only
        // read when the word carries marker bits).
        const Word& word = words[w];
        const Byte* bytes = word.bytes.data();
        const size_t count_bytes = word.bytes.size();
        const size_t stride = static_cast<size_t>(per_address) * 3 / 2;
        codes += stride * first;
        for (uint32_t addr = first; addr < first + count; ++addr, codes += stride) {
            uint32_t bits = 0;
            for (size_t i = 0; i < count_bytes; ++i) bits |= bytes[i].bits[codes[bytes[i].offset]];
            const uint32_t set = (word.markers ? markers[addr - first] : 0u) |
                                 (WAVEFORM::INT1(samples * addr) ? 8u : 0u) | (addr >= 0x800 ? 16u : 0u);
            *out++ = (bits | word.flag_words[set]) & ram_mask;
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

// Four codes of a four-sample address out of its six bytes.
void four_codes(const uint8_t* c, uint32_t s[4]) {
    s[0] = c[0] | ((c[1] & 0xFu) << 8);
    s[1] = (c[1] >> 4) | (static_cast<uint32_t>(c[2]) << 4);
    s[2] = c[3] | ((c[4] & 0xFu) << 8);
    s[3] = (c[4] >> 4) | (static_cast<uint32_t>(c[5]) << 4);
}

// Addresses computed per series call.
constexpr uint32_t CHUNK = 256;

}  // namespace

bool pass_words_offered(const WAVEFORM& g) { return Packing::module_kind(g.module_type) != Packing::Kind::NONE; }

void reference_pass_words(WAVEFORM& g, uint32_t ram_number, uint32_t n, uint32_t code,
                          uint32_t* words) {
    for (uint32_t r = 0; r < ram_number; ++r) {
        g.op |= WV_OP_PNS_RESTART;
        for (uint32_t a = 0; a < n; ++a) words[static_cast<size_t>(r) * n + a] = g.wave_function(r, a, code);
    }
}

void AWG_Fast_Words::store(uint32_t addr, const uint32_t* group) {
    // Two 12-bit codes in three bytes.
    uint8_t* out = codes_.data() + static_cast<size_t>(addr) * per_address_ * 3 / 2;
    for (uint32_t k = 0; k < per_address_; k += 2) {
        const uint32_t x = group[k] & 0xFFFu, y = group[k + 1] & 0xFFFu;
        *out++ = static_cast<uint8_t>(x);
        *out++ = static_cast<uint8_t>((x >> 8) | (y << 4));
        *out++ = static_cast<uint8_t>(y >> 4);
    }
}

bool AWG_Fast_Words::prepare(WAVEFORM& g, uint32_t ram_number, uint32_t n, uint32_t code) {
    release();
    const Packing::Kind kind = Packing::module_kind(g.module_type);
    if (kind == Packing::Kind::NONE) return false;
    if (kind == Packing::Kind::SIX_WORD ? ram_number != RAMS : (ram_number == 0 || ram_number > 3)) return false;
    g.op |= WV_OP_PNS_RESTART;
    const bool six = kind == Packing::Kind::SIX_WORD;
    const Packing::Variant* v = six ? &Packing::variant(variant_id(g)) : nullptr;
    const bool dual = v != nullptr && v->dual;
    const uint32_t samples = v != nullptr ? v->samples : 4;
    // The three-word and nibble packings take the bank masks (or none) as
    // wave_function does; the nibble packing's marker is that of the address.
    const bool bank_masks = kind != Packing::Kind::NIBBLE;
    per_address_ = dual ? 2 * samples : samples;
    dual_ = dual;
    kind_ = static_cast<int>(kind);
    codes_.assign(static_cast<size_t>(n) * per_address_ * 3 / 2, 0);

    Waveform::WF* const saved = g.wf;  // the working record, restored after each switch
    if (n > 0) {
        g.ini();
        if (dual) {
            g.wf = &g.wfa;
            g.ini();
            g.wf = &g.wfb;
            g.ini();
            g.wf = saved;
        }
    }
    // Channels whose codes keep no state may each be computed as a series;
    // otherwise every address's group is computed in the walk's order:
    // channel A from wfa, then channel B from wfb, each with its own code.
    const bool series = dual ? !WAVEFORM::code_keeps_state(g.wfa.code) && !WAVEFORM::code_keeps_state(g.wfb.code)
                             : true;
    std::vector<uint32_t> chunk(static_cast<size_t>(CHUNK) * samples * (dual ? 2 : 1));
    uint32_t group[32] = {0};
    for (uint32_t a0 = 0; a0 < n; a0 += CHUNK) {
        const uint32_t k = n - a0 < CHUNK ? n - a0 : CHUNK;
        const uint32_t first = samples * a0, count = samples * k;
        if (!dual) {
            g.fc_series(first, count, code, chunk.data());
        } else if (series) {
            g.wf = &g.wfa;
            g.fc_series(first, count, g.wfa.code, chunk.data());
            g.wf = &g.wfb;
            g.fc_series(first, count, g.wfb.code, chunk.data() + count);
            g.wf = saved;
        } else {
            for (uint32_t i = 0; i < k; ++i) {
                const uint32_t s0 = first + samples * i;
                g.wf = &g.wfa;
                g.fc_series(s0, samples, g.wfa.code, chunk.data() + samples * i);
                g.wf = &g.wfb;
                g.fc_series(s0, samples, g.wfb.code, chunk.data() + count + samples * i);
            }
            g.wf = saved;
        }
        for (uint32_t i = 0; i < k; ++i) {
            const uint32_t addr = a0 + i;
            for (uint32_t j = 0; j < samples; ++j) {
                group[j] = chunk[samples * i + j] & (bank_masks ? g.MaskBank[j] : 0xFFFFFFFFu);
                if (dual) group[samples + j] = chunk[count + samples * i + j] & g.MaskBank[j];
            }
            store(addr, group);
        }
    }
    n_ = n;
    module_type_ = g.module_type;
    return true;
}

bool AWG_Fast_Words::ram_words(WAVEFORM& g, uint32_t r, uint32_t* words) const {
    return ram_words(g, r, 0, n_, words);
}

bool AWG_Fast_Words::ram_words(WAVEFORM& g, uint32_t r, uint32_t first, uint32_t count, uint32_t* words) const {
    if (n_ == 0 || g.module_type != module_type_ || first > n_ || count > n_ - first) return false;
    const Packing::Kind kind = static_cast<Packing::Kind>(kind_);
    const uint32_t samples = per_address_ / (dual_ ? 2 : 1);
    // The marker bits (M1, M2, M3 in bits 0-2) of the addresses, for the words
    // that carry them: of the address's first sample (from wfb on the
    // two-channel models), of the address itself on the nibble packing. They
    // depend on the record only, so they are taken when needed.
    auto marker_bits = [&](bool needed) {
        markers_.assign(needed ? count : 0, 0);
        if (!needed) return;
        Waveform::WF* const saved = g.wf;
        if (dual_) g.wf = &g.wfb;
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t at = kind == Packing::Kind::NIBBLE ? first + i : samples * (first + i);
            markers_[i] = static_cast<uint8_t>((g.marker(at) ? 1u : 0u) | (g.marker2(at) ? 2u : 0u) |
                                               (g.marker3(at) ? 4u : 0u));
        }
        g.wf = saved;
    };
    if (kind == Packing::Kind::SIX_WORD) {
        const int id = variant_id(g);
        if (id < 0 || r >= RAMS) return false;
        const Pack_Plan& p = plan(id);
        marker_bits(p.words[r].markers);
        p.ram_words(r, first, count, per_address_, Packing::variant(id).samples, codes_.data(), markers_.data(),
                    g.MaskRAM[r], words);
        return true;
    }
    if (r >= 3) return false;
    marker_bits(kind == Packing::Kind::THREE_WORD ? r == 2 : r == 0);
    const uint8_t* c = codes_.data() + static_cast<size_t>(first) * 6;
    for (uint32_t i = 0; i < count; ++i, c += 6) {
        const uint32_t addr = first + i;
        uint32_t s[4];
        four_codes(c, s);
        const uint32_t m = markers_.empty() ? 0u : markers_[i];
        if (kind == Packing::Kind::THREE_WORD) {
            const uint32_t control = WAVEFORM::INT1(4 * addr) | ((m & 1u) ? 0x2000u : 0u) |
                                     ((m & 2u) ? 0x10000u : 0u) | ((m & 4u) ? 0x20000u : 0u);
            *words++ = Packing::three_word(r, s, control, g.MaskRAM);
        } else {
            *words++ = Packing::nibble_word(r, s, m & 1u, WAVEFORM::INT1(addr) ? 1u : 0u);
        }
    }
    return true;
}

void AWG_Fast_Words::release() {
    std::vector<uint8_t>().swap(codes_);
    std::vector<uint8_t>().swap(markers_);
    std::vector<uint8_t>().swap(markers_);
    n_ = 0;
    per_address_ = 0;
    kind_ = 0;
    dual_ = false;
}

}  // namespace MOL::AWG
