#include "families/awg/AWG_Pass_Words.h"

#include <array>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "families/awg/AWG_Plane_Store.h"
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

using Plane_Store::put_six;

// The codes of one channel of count addresses (samples codes each, a
// multiple of four, masked) into their places, stride bytes an address, as
// two pairs in six bytes a run of four: codes 2i and 2i+1 in bits 0-11 and
// 12-23 of bytes 3i .. 3i+2 (little-endian).
void store_pairs(const uint32_t* src, const uint32_t* mask, uint32_t samples, uint32_t count,
                 uint8_t* out, size_t stride) {
    for (uint32_t i = 0; i < count; ++i, out += stride)
        for (uint32_t j = 0; j < samples; j += 4, src += 4)
            put_six((src[0] & mask[j]) | (static_cast<uint64_t>(src[1] & mask[j + 1]) << 12) |
                        (static_cast<uint64_t>(src[2] & mask[j + 2]) << 24) |
                        (static_cast<uint64_t>(src[3] & mask[j + 3]) << 36),
                    out + j * 3 / 2);
}

// Four codes of a four-sample address out of its three-byte pairs.
void four_codes(const uint8_t* c, uint32_t s[4]) {
    s[0] = c[0] | ((c[1] & 0xFu) << 8);
    s[1] = (c[1] >> 4) | (static_cast<uint32_t>(c[2]) << 4);
    s[2] = c[3] | ((c[4] & 0xFu) << 8);
    s[3] = (c[4] >> 4) | (static_cast<uint32_t>(c[5]) << 4);
}

// The marker flags (M1, M2, M3 in bits 0-2; only those in `which`) of the
// positions at, at + step, ... (count of them), from wfb on the two-channel
// models. They depend on the record only.
void marker_flags(WAVEFORM& g, bool from_b, uint32_t at, uint32_t step, uint32_t count,
                  uint32_t which, uint8_t* out) {
    Waveform::WF* const saved = g.wf;
    if (from_b) g.wf = &g.wfb;
    g.marker_flags(at, step, count, which, out);
    g.wf = saved;
}

// Addresses computed per series call, and packed per marker block.
constexpr uint32_t CHUNK = 256;

// A six-word packing turned into lookups. Every bit of a packed word comes
// from exactly one source (a sample bit, a flag or a constant), so a word is
// its constant bits ORed with the bits each set source contributes. The plan
// finds those contributions by asking Packing::pack about one source at a
// time. For each word it keeps only the bytes of the address's plane codes
// that feed it, each with a table of what its 256 values contribute (one
// lookup a byte, no shifts), and a table of the constant bits with each
// combination of the flags.
struct Pack_Plan {
    static constexpr int FLAGS = 5;                            // M1, M2, M3, I1, HI
    static constexpr uint32_t MAX_BYTES = Packing::WORD_BITS;  // one bit each at least
    struct Word {
        uint32_t count = 0;                      // bytes that feed the word
        uint16_t offsets[MAX_BYTES] = {0};       // within the address's codes
        std::vector<uint32_t> tables;            // 256 entries per byte
        uint32_t flag_words[1u << FLAGS] = {0};  // constant bits plus each flag set
        uint32_t markers = 0;  // the marker flags it carries (M1, M2, M3 in bits 0-2)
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
                for (uint32_t m = 0; m < 3; ++m)
                    if (words[w].flag_words[set] != words[w].flag_words[set ^ (1u << m)])
                        words[w].markers |= 1u << m;

        // Byte 6r+j of an address holds bits 2j (bits 0-3) and 2j+1 (bits
        // 4-7) of codes 4r .. 4r+3; codes 0 .. samples-1 are channel A (or
        // the single channel), the others channel B.
        const uint32_t codes = (v.dual ? 2 : 1) * v.samples;
        for (uint32_t byte = 0; byte < codes * 3 / 2; ++byte) {
            uint32_t bit_bits[RAMS][8];
            for (uint32_t bit = 0; bit < 8; ++bit) {
                const uint32_t code = 4 * (byte / 6) + bit % 4;
                const uint32_t code_bit = 2 * (byte % 6) + bit / 4;
                uint32_t* src = code < v.samples ? a : b;
                const uint32_t k = code % v.samples;
                src[k] = 1u << code_bit;
                for (uint32_t w = 0; w < RAMS; ++w)
                    bit_bits[w][bit] = Packing::pack(v, static_cast<int>(w), in) ^ konst[w];
                src[k] = 0;
            }
            for (uint32_t w = 0; w < RAMS; ++w) {
                uint32_t any = 0;
                for (uint32_t bit = 0; bit < 8; ++bit) any |= bit_bits[w][bit];
                Word& word = words[w];
                if (any == 0 || word.count == MAX_BYTES) continue;
                word.offsets[word.count++] = static_cast<uint16_t>(byte);
                for (uint32_t value = 0; value < 256; ++value) {
                    uint32_t contribution = 0;
                    for (uint32_t bit = 0; bit < 8; ++bit)
                        if (value & (1u << bit)) contribution |= bit_bits[w][bit];
                    word.tables.push_back(contribution);
                }
            }
        }
    }
};

// Word `word` of count addresses from their plane codes (stride bytes an
// address) and their flag sets (M1, M2, M3, I1, HI in bits 0-4), N bytes
// feeding the word.
template <uint32_t N>
void pack_addresses(const Pack_Plan::Word& word, const uint8_t* codes, size_t stride,
                    uint32_t count, const uint8_t* sets, uint32_t mask, uint32_t* out) {
    uint32_t offset[N + 1];
    for (uint32_t i = 0; i < N; ++i) offset[i] = word.offsets[i];
    const uint32_t* const tables = word.tables.data();  // byte i's table at 256 * i
    for (uint32_t a = 0; a < count; ++a, codes += stride) {
        uint32_t bits = word.flag_words[sets[a]];
        for (uint32_t i = 0; i < N; ++i) bits |= tables[256 * i + codes[offset[i]]];
        out[a] = bits & mask;
    }
}

using Pack_Addresses = void (*)(const Pack_Plan::Word&, const uint8_t*, size_t, uint32_t,
                                const uint8_t*, uint32_t, uint32_t*);

template <uint32_t... N>
constexpr std::array<Pack_Addresses, sizeof...(N)> packers(std::integer_sequence<uint32_t, N...>) {
    return {&pack_addresses<N>...};
}

// pack_addresses for every count of bytes a word can take.
constexpr auto PACKERS = packers(std::make_integer_sequence<uint32_t, Pack_Plan::MAX_BYTES + 1>{});

// One plan per variant, built on first use.
const Pack_Plan& plan(int variant) {
    static std::unique_ptr<Pack_Plan> plans[Packing::VARIANT_COUNT];
    std::unique_ptr<Pack_Plan>& p = plans[variant];
    if (!p) p = std::make_unique<Pack_Plan>(Packing::variant(variant));
    return *p;
}

// Word W of the three-word packing for count addresses from a0 on, from
// their codes (stride bytes an address, two codes in three bytes) and, on
// word 2, their marker flags (M1, M2, M3 in bits 0-2) with INT1 of the
// address's first sample as its control bits.
template <uint32_t W>
void three_word_run(const uint8_t* c, size_t stride, uint32_t a0, uint32_t count,
                    const uint8_t* sets, const uint32_t mask_ram[3], uint32_t* out) {
    for (uint32_t i = 0; i < count; ++i, c += stride) {
        uint32_t s[4];
        four_codes(c, s);
        uint32_t control = 0;
        if (W == 2) {
            const uint32_t m = sets[i];
            control = WAVEFORM::INT1(4 * (a0 + i)) | ((m & 1u) ? 0x2000u : 0u) |
                      ((m & 2u) ? 0x10000u : 0u) | ((m & 4u) ? 0x20000u : 0u);
        }
        out[i] = Packing::three_word(W, s, control, mask_ram);
    }
}

// A run of one word of the three-word or nibble packing.
using Word_Run = void (*)(const uint8_t*, size_t, uint32_t, uint32_t, const uint8_t*,
                          const uint32_t*, uint32_t*);
constexpr Word_Run THREE_WORD_RUNS[3] = {&three_word_run<0>, &three_word_run<1>,
                                         &three_word_run<2>};

// Word W of the nibble packing for count addresses from a0 on, from their
// codes (stride bytes an address, two codes in three bytes) and, on word 0,
// their marker flags (M1 in bit 0).
template <uint32_t W>
void nibble_run(const uint8_t* c, size_t stride, uint32_t a0, uint32_t count, const uint8_t* sets,
                const uint32_t* /* mask_ram */, uint32_t* out) {
    for (uint32_t i = 0; i < count; ++i, c += stride) {
        uint32_t s[4];
        four_codes(c, s);
        out[i] = Packing::nibble_word(W, s, W == 0 ? (sets[i] & 1u) : 0u,
                                      W == 1 && WAVEFORM::INT1(a0 + i) ? 1u : 0u);
    }
}

constexpr Word_Run NIBBLE_RUNS[3] = {&nibble_run<0>, &nibble_run<1>, &nibble_run<2>};

}  // namespace

bool pass_words_offered(const WAVEFORM& g) {
    return Packing::module_kind(g.module_type) != Packing::Kind::NONE;
}

void reference_pass_words(WAVEFORM& g, uint32_t ram_number, uint32_t n, uint32_t code,
                          uint32_t* words) {
    for (uint32_t r = 0; r < ram_number; ++r) {
        g.op |= WV_OP_PNS_RESTART;
        for (uint32_t a = 0; a < n; ++a)
            words[static_cast<size_t>(r) * n + a] = g.wave_function(r, a, code);
    }
}

bool AWG_Fast_Words::prepare(WAVEFORM& g, uint32_t ram_number, uint32_t n, uint32_t code) {
    release();
    const Packing::Kind kind = Packing::module_kind(g.module_type);
    if (kind == Packing::Kind::NONE) return false;
    if (kind == Packing::Kind::SIX_WORD ? ram_number != RAMS : (ram_number == 0 || ram_number > 3))
        return false;
    g.op |= WV_OP_PNS_RESTART;
    const bool six = kind == Packing::Kind::SIX_WORD;
    const Packing::Variant* v = six ? &Packing::variant(variant_id(g)) : nullptr;
    const bool dual = v != nullptr && v->dual;
    const uint32_t samples = v != nullptr ? v->samples : 4;
    // The three-word and six-word packings take the bank masks as
    // wave_function does, the nibble packing none; the six-word packings
    // read bit planes, the others whole codes.
    const bool bank_masks = kind != Packing::Kind::NIBBLE;
    const bool planes = six;
    per_address_ = dual ? 2 * samples : samples;
    dual_ = dual;
    kind_ = static_cast<int>(kind);
    const size_t stride = static_cast<size_t>(per_address_) * 3 / 2;
    code_bytes_ = static_cast<size_t>(n) * stride;
    codes_ = large_buffer(code_bytes_);
    if (!codes_) {
        release();
        return false;
    }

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
    uint32_t masks[32];
    for (uint32_t j = 0; j < per_address_; ++j)
        masks[j] = 0xFFFu & (bank_masks ? g.MaskBank[j % samples] : 0xFFFu);
    // Channels whose codes keep no state may each be computed as a series;
    // otherwise every address's group is computed in the walk's order:
    // channel A from wfa, then channel B from wfb, each with its own code.
    const bool series =
        dual ? !WAVEFORM::code_keeps_state(g.wfa.code) && !WAVEFORM::code_keeps_state(g.wfb.code)
             : true;
    std::vector<uint32_t> chunk(static_cast<size_t>(CHUNK) * per_address_);
    const auto store = planes ? Plane_Store::kernels().store : store_pairs;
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
        // Every address's codes: channel A's (or the single channel's),
        // then channel B's, from the chunk's two halves.
        for (uint32_t ch = 0; ch < (dual ? 2u : 1u); ++ch)
            store(chunk.data() + static_cast<size_t>(ch) * count, masks + ch * samples, samples, k,
                  codes_.get() + stride * a0 + ch * samples * 3 / 2, stride);
    }
    n_ = n;
    module_type_ = g.module_type;
    return true;
}

bool AWG_Fast_Words::ram_words(WAVEFORM& g, uint32_t r, uint32_t* words) const {
    return ram_words(g, r, 0, n_, words);
}

bool AWG_Fast_Words::ram_words(WAVEFORM& g, uint32_t r, uint32_t first, uint32_t count,
                               uint32_t* words) const {
    if (n_ == 0 || g.module_type != module_type_ || first > n_ || count > n_ - first) return false;
    const Packing::Kind kind = static_cast<Packing::Kind>(kind_);
    const uint32_t samples = per_address_ / (dual_ ? 2 : 1);
    const size_t stride = static_cast<size_t>(per_address_) * 3 / 2;
    const Pack_Plan::Word* word = nullptr;
    uint32_t markers = 0;  // the marker flags the word carries
    if (kind == Packing::Kind::SIX_WORD) {
        const int id = variant_id(g);
        if (id < 0 || r >= RAMS) return false;
        word = &plan(id).words[r];
        markers = word->markers;
    } else {
        if (r >= 3) return false;
        markers = kind == Packing::Kind::THREE_WORD ? (r == 2 ? 7u : 0u) : (r == 0 ? 1u : 0u);
    }
    // The marker flags are those of the address's first sample (from wfb on
    // the two-channel models), of the address itself on the nibble packing.
    const uint32_t marker_step = kind == Packing::Kind::NIBBLE ? 1 : samples;
    uint8_t sets[CHUNK];
    for (uint32_t b0 = 0; b0 < count; b0 += CHUNK) {
        const uint32_t k = count - b0 < CHUNK ? count - b0 : CHUNK;
        const uint32_t a0 = first + b0;
        if (markers != 0)
            marker_flags(g, dual_, marker_step * a0, marker_step, k, markers, sets);
        else
            std::memset(sets, 0, k);
        const uint8_t* c = codes_.get() + stride * a0;
        uint32_t* out = words + b0;
        if (word != nullptr) {
            for (uint32_t i = 0; i < k; ++i)
                sets[i] =
                    static_cast<uint8_t>(sets[i] | (WAVEFORM::INT1(samples * (a0 + i)) ? 8u : 0u) |
                                         (a0 + i >= 0x800 ? 16u : 0u));
            PACKERS[word->count](*word, c, stride, k, sets, g.MaskRAM[r], out);
        } else if (kind == Packing::Kind::THREE_WORD) {
            THREE_WORD_RUNS[r](c, stride, a0, k, sets, g.MaskRAM, out);
        } else {
            NIBBLE_RUNS[r](c, stride, a0, k, sets, g.MaskRAM, out);
        }
    }
    return true;
}

void AWG_Fast_Words::release() {
    codes_.reset();
    code_bytes_ = 0;
    n_ = 0;
    per_address_ = 0;
    kind_ = 0;
    dual_ = false;
}

}  // namespace MOL::AWG
