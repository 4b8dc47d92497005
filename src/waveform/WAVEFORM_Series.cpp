// WAVEFORM::fc_series and its kernels (see WAVEFORM_Series.h); the reference,
// fc and the formulas behind it, is in WAVEFORM.cpp.
#include "waveform/WAVEFORM_Series.h"

#include <cmath>
#include <cstring>

#include "files/Fast_Paths.h"
#include "files/Kernel_Sets.h"
#include "files/MODULE_ID.h"
#include "waveform/WAVEFORM.h"

namespace MOL {

namespace Series {

namespace {
// One multiply-add of the near sine: fused in the kernel for processors
// with FMA, two roundings in the portable one. Either stays within the
// near sine's bound; nothing else in this file or in the reference is contracted.
template <bool FUSED>
inline double mul_add(double a, double b, double c) {
    if constexpr (FUSED)
        return __builtin_fma(a, b, c);
    else
        return a * b + c;
}

// sin(a) for |a| < 2^28 within 2e-15 of the true value: the argument is
// reduced by multiples of pi/2 (pi/2 split into two 25-bit parts, whose
// products with the multiple are exact, and a 53-bit rest), then the Taylor
// series of sin or cos to the 17th or 18th power on [-pi/4, pi/4] (the
// terms left out are below 1e-19 there).
template <bool FUSED>
inline double near_sin(double a) {
    constexpr double TWO_OVER_PI = 0.6366197723675814;
    constexpr double PIO2_1 = 0x1.921fb50000000p+0;
    constexpr double PIO2_2 = 0x1.110b460000000p-26;
    constexpr double PIO2_3 = 0x1.1a62633145c07p-54;
    constexpr double ROUND = 6755399441055744.0;  // 1.5 x 2^52: rounds to an integer
    const double t = a * TWO_OVER_PI + ROUND;     // the multiple in the low bits
    const double k = t - ROUND;
    const double r = ((a - k * PIO2_1) - k * PIO2_2) - k * PIO2_3;
    const double z = r * r;
    auto step = [z](double acc, double coefficient) { return mul_add<FUSED>(acc, z, coefficient); };
    const double c = step(
        step(step(step(step(step(step(step(step(-1.0 / 6402373705728000.0, 1.0 / 20922789888000.0),
                                           -1.0 / 87178291200.0),
                                      1.0 / 479001600),
                                 -1.0 / 3628800),
                            1.0 / 40320),
                       -1.0 / 720),
                  1.0 / 24),
             -1.0 / 2),
        1.0);
    const double p =
        step(step(step(step(step(step(step(1.0 / 355687428096000.0, -1.0 / 1307674368000.0),
                                      1.0 / 6227020800.0),
                                 -1.0 / 39916800),
                            1.0 / 362880),
                       -1.0 / 5040),
                  1.0 / 120),
             -1.0 / 6);
    const double s = mul_add<FUSED>(r * z, p, r);
    // Quadrant q: sin for even q, cos for odd, negated for q = 2, 3; chosen
    // bitwise, without a branch.
    uint64_t tb, cb, sb;
    std::memcpy(&tb, &t, sizeof tb);
    std::memcpy(&cb, &c, sizeof cb);
    std::memcpy(&sb, &s, sizeof sb);
    const uint64_t odd = 0 - (tb & 1u);
    const uint64_t vb = ((cb & odd) | (sb & ~odd)) ^ ((tb & 2u) << 62);
    double v;
    std::memcpy(&v, &vb, sizeof v);
    return v;
}

// near_sin of the sine's arguments x * d0 / clock * 2 pi for the sample
// indices x = x0 .. x0 + count - 1, into out.
template <bool FUSED>
inline void near_sine_values(double x0, double d0, double clock, uint32_t count, double* out) {
    for (int32_t i = 0; i < static_cast<int32_t>(count); ++i) {
        const double x = x0 + static_cast<double>(i);
        out[i] = near_sin<FUSED>(x * d0 / clock * 2 * WV_PI);
    }
}

inline int64_t bits_of(double d) {
    int64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

inline double double_of(int64_t b) {
    double d;
    std::memcpy(&d, &b, sizeof d);
    return d;
}

// Codes of the near values v[0 .. count-1] as scale_code rounds them, for
// the values whose scaled value x lies in [1, 2^30) and more than `margin`
// away from a rounding edge (x - floor(x) = 0.5); exact[i] is 1 for the
// other samples, whose codes must be computed exactly. Returns whether any
// is. Compares on the bit patterns (for doubles of one sign their order),
// so that the loop vectorises without blends.
inline uint64_t near_codes(const double* v, uint32_t count, double factor, double full_scale,
                           double margin, uint32_t keep, uint32_t* code, uint64_t* exact) {
    const uint64_t ONE = static_cast<uint64_t>(bits_of(1.0)),
                   TOP = static_cast<uint64_t>(bits_of(1073741824.0));
    const uint64_t edge_limit = static_cast<uint64_t>(bits_of(margin));
    uint64_t any = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const double x = (v[i] * factor + 1) * full_scale;
        const uint64_t xb = static_cast<uint64_t>(bits_of(x));
        // Top bit set: x negative, below 1, from 2^30 on or NaN.
        const uint64_t outside = (xb | (xb - ONE) | (TOP - 1 - xb)) >> 63;
        const double y =
            double_of(static_cast<int64_t>((xb & (outside - 1)) | (ONE & (0 - outside))));
        const double edge = y - static_cast<double>(static_cast<int32_t>(y)) - 0.5;
        const uint64_t on_edge =
            ~(edge_limit - static_cast<uint64_t>(bits_of(std::fabs(edge)))) >> 63;
        // floor(y + 0.5): y + 0.5 is exact below 2^30.
        code[i] = static_cast<uint32_t>(static_cast<int32_t>(y + 0.5)) & keep;
        exact[i] = outside | on_edge;
        any |= outside | on_edge;
    }
    return any;
}

// The filter's sums for samples j = 0 .. block-1 of series[taps - 1 + j]:
// over the taps in the order fc1 takes them (tap 0 is the sample itself),
// each sum with fc1's additions in fc1's order, LANES samples side by side
// (enough independent sums to keep the adders busy).
template <uint32_t LANES>
inline void filter_sums(const double* series, const double* h, uint32_t taps, uint32_t block,
                        double* sums) {
    uint32_t j = 0;
    for (; j + LANES <= block; j += LANES) {
        double acc[LANES];
        for (uint32_t q = 0; q < LANES; ++q) acc[q] = 0.0;
        for (uint32_t t = 0; t < taps; ++t) {
            const double c = h[t];
            const double* u = series + (taps - 1 - t) + j;
            for (uint32_t q = 0; q < LANES; ++q) acc[q] += u[q] * c;
        }
        for (uint32_t q = 0; q < LANES; ++q) sums[j + q] = acc[q];
    }
    for (; j < block; ++j) {
        double acc = 0.0;
        for (uint32_t t = 0; t < taps; ++t) acc += series[(taps - 1 - t) + j] * h[t];
        sums[j] = acc;
    }
}

void near_sine_portable(double x0, double d0, double clock, uint32_t count, double* out) {
    near_sine_values<false>(x0, d0, clock, count, out);
}
uint64_t near_codes_portable(const double* v, uint32_t count, double factor, double full_scale,
                             double margin, uint32_t keep, uint32_t* code, uint64_t* exact) {
    return near_codes(v, count, factor, full_scale, margin, keep, code, exact);
}
void filter_sums_portable(const double* series, const double* h, uint32_t taps, uint32_t block,
                          double* sums) {
    filter_sums<8>(series, h, taps, block, sums);
}
constexpr Kernels PORTABLE = {"portable", near_sine_portable, near_codes_portable,
                              filter_sums_portable};

#if defined(__GNUC__) && defined(__x86_64__)
__attribute__((target("avx2,fma"))) void near_sine_avx2(double x0, double d0, double clock,
                                                        uint32_t count, double* out) {
    near_sine_values<true>(x0, d0, clock, count, out);
}
__attribute__((target("avx2,fma"))) uint64_t near_codes_avx2(const double* v, uint32_t count,
                                                             double factor, double full_scale,
                                                             double margin, uint32_t keep,
                                                             uint32_t* code, uint64_t* exact) {
    return near_codes(v, count, factor, full_scale, margin, keep, code, exact);
}
// Without FMA: the sums must keep fc1's roundings.
__attribute__((target("avx2"))) void filter_sums_avx2(const double* series, const double* h,
                                                      uint32_t taps, uint32_t block, double* sums) {
    filter_sums<16>(series, h, taps, block, sums);
}
bool has_avx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}
constexpr Kernels AVX2 = {"avx2", near_sine_avx2, near_codes_avx2, filter_sums_avx2};

// The same loops eight doubles wide: the same operations in the same order,
// so the same values as the AVX2 set. GCC is told to prefer 512-bit vectors in
// the attribute; clang takes no vector width there (it would drop the whole
// attribute and build the kernels without AVX-512), and with AVX-512 enabled
// for the function and no CPU tuning it uses the 512-bit registers anyway.
#if defined(__clang__)
#define ZEVRA_AVX512 "avx512f,avx512dq,avx512vl,avx2,fma"
#else
#define ZEVRA_AVX512 "avx512f,avx512dq,avx512vl,avx2,fma,prefer-vector-width=512"
#endif
__attribute__((target(ZEVRA_AVX512))) void near_sine_avx512(double x0, double d0, double clock,
                                                            uint32_t count, double* out) {
    near_sine_values<true>(x0, d0, clock, count, out);
}
__attribute__((target(ZEVRA_AVX512))) uint64_t near_codes_avx512(const double* v, uint32_t count,
                                                                 double factor, double full_scale,
                                                                 double margin, uint32_t keep,
                                                                 uint32_t* code, uint64_t* exact) {
    return near_codes(v, count, factor, full_scale, margin, keep, code, exact);
}
__attribute__((target(ZEVRA_AVX512))) void filter_sums_avx512(const double* series, const double* h,
                                                              uint32_t taps, uint32_t block,
                                                              double* sums) {
    filter_sums<32>(series, h, taps, block, sums);
}
#undef ZEVRA_AVX512
bool has_avx512() {
    __builtin_cpu_init();
    return has_avx2() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
           __builtin_cpu_supports("avx512vl");
}
constexpr Kernels AVX512 = {"avx512", near_sine_avx512, near_codes_avx512, filter_sums_avx512};
#endif

// Every set of this build with whether the processor runs it, portable
// first, the one fc_series prefers last.
using Sets = Kernel_Sets<Kernels>;
bool always() {
    return true;
}
constexpr Sets::Offer OFFERS[] = {
    {&PORTABLE, always, nullptr},
#if defined(__GNUC__) && defined(__x86_64__)
    {&AVX2, has_avx2, nullptr},
    {&AVX512, has_avx512, nullptr},
#endif
};

Sets& sets() {
    static Sets s(OFFERS);
    return s;
}

}  // namespace

std::vector<const Kernels*> runnable() {
    return sets().runnable();
}

const Kernels& kernels() {
    return sets().current();
}

bool use_kernels(const char* name) {
    return sets().use(name);
}

}  // namespace Series

using Series::kernels;
using Series::scale_code;

void WAVEFORM::fc2_series(uint32_t first, uint32_t count, uint32_t code, double* out) {
    const Waveform::WF& w = *wf;
    if (code == AWG::SINE && which_window == AWG::RECTANGLE && Clock_sample != 0.0) {
        // fc2 of a sine without window: window 1.0 times sine(x * d0 /
        // sample clock), with the sine taken within 2e-15 (near_sin) where
        // the argument allows; the caller checks each code it makes of
        // these and takes the exact sample where the difference could show.
        const double d0 = w.d(0), clock = Clock_sample;
        kernels().values(static_cast<double>(first), d0, clock, count, out);
        // The argument's magnitude grows with the index (every step of it
        // rounds monotonically): when both ends lie within near_sin's range,
        // every sample between does; otherwise the exact sine where needed.
        auto argument = [d0, clock](uint32_t n) {
            return static_cast<double>(n) * d0 / clock * 2 * WV_PI;
        };
        constexpr double NEAR_RANGE = 268435456.0;  // 2^28
        if (count > 0 && std::fabs(argument(first)) < NEAR_RANGE &&
            std::fabs(argument(first + count - 1)) < NEAR_RANGE)
            return;
        for (uint32_t i = 0; i < count; ++i) {
            const double a = argument(first + i);
            if (!(std::fabs(a) < NEAR_RANGE)) out[i] = std::sin(a);
        }
        return;
    }
    for (uint32_t i = 0; i < count; ++i) out[i] = fc2(first + i, code);
}

void WAVEFORM::fc_series(uint32_t first, uint32_t count, uint32_t code, uint32_t* out) {
    const Waveform::WF& w = *wf;
    const uint32_t centre = value_center & 0xFFFu & mask;
    const uint64_t begin = w.delay, end = static_cast<uint64_t>(w.delay) + w.data_length;
    const bool filtered = filter_on && filter.taps > 0;
    const bool filtered_code = filters(code) && filtered;
    const bool no_window = which_window == AWG::RECTANGLE || Real_Length == 0;
    if (!fast_paths()) {
        for (uint32_t i = 0; i < count; ++i) out[i] = fc(first + i, code);
        return;
    }
    if ((code == AWG::PNS || code == AWG::QPSK) && !filtered_code && no_window) {
        pns_qpsk_series(first, count, code, out);
        return;
    }
    // Codes with state, direct codes and filters longer than the block
    // buffer allows (or with missing taps), sample by sample in order.
    if (code_keeps_state(code) || !filters(code) ||
        (filtered &&
         (filter.taps > MAX_FILTER_TAPS || filter.h.size() < static_cast<size_t>(filter.taps)))) {
        for (uint32_t i = 0; i < count; ++i) out[i] = fc(first + i, code);
        return;
    }
    const uint32_t taps = filtered ? static_cast<uint32_t>(filter.taps) : 1;
    const double factor = WV_SCALING_FACTOR;
    const uint32_t full_scale = WV_FULL_SCALE;
    // Series from near_sin: each value lies within 2e-15 of the exact sine
    // (and of the library's, within its 1 ulp), a filtered sum within
    // sum |h| times that plus its own rounding. A code is taken from such a
    // value only when the scaled value lies clearly away from the rounding
    // edge (x - floor(x) = 0.5) and in the range where scaling rounds that
    // way; any other sample is computed exactly.
    const bool near = code == AWG::SINE && which_window == AWG::RECTANGLE && Clock_sample != 0.0;
    double gain = 1.0;
    if (filtered)
        for (int32_t t = 0; t < filter.taps; ++t)
            gain += std::fabs(filter.h[static_cast<size_t>(t)]);
    const double margin = (std::fabs(factor) * full_scale * gain + 1.0) * 1e-9;
    constexpr uint32_t BLOCK = 512;
    const uint32_t keep = 0xFFFu & mask;
    uint64_t exact[BLOCK];
    // Codes of one block of values (the series or its sums) for samples n ..
    // n + block - 1 into to.
    auto codes = [&](const double* v, uint64_t n, uint32_t block, uint32_t* to) {
        if (!near) {
            for (uint32_t j = 0; j < block; ++j)
                to[j] = scale_code(v[j], factor, full_scale, value_center) & keep;
            return;
        }
        if (!kernels().codes(v, block, factor, full_scale, margin, keep, to, exact)) return;
        for (uint32_t j = 0; j < block; ++j)
            if (exact[j]) to[j] = fc(static_cast<uint32_t>(n + j), code);
    };
    double series[BLOCK + MAX_FILTER_TAPS];
    double sums[BLOCK];
    uint32_t i = 0;
    while (i < count) {
        const uint64_t n = static_cast<uint64_t>(first) + i;
        if (n < begin || n >= end) {
            out[i++] = centre;
            continue;
        }
        const uint32_t d = static_cast<uint32_t>(n - begin);  // data index
        if (d + 1 < taps) {
            // Taps that wrap round to the end of the data: the sample alone.
            out[i++] = fc(static_cast<uint32_t>(n), code);
            continue;
        }
        // A block of data samples whose taps all lie inside the data: the
        // unfiltered series over the block and the taps before it, once each.
        uint64_t k = count - i;
        if (k > BLOCK) k = BLOCK;
        if (k > end - n) k = end - n;
        const uint32_t block = static_cast<uint32_t>(k);
        fc2_series(d + 1 - taps, block + taps - 1, code, series);
        if (!filtered) {
            codes(series, n, block, out + i);
        } else {
            kernels().sums(series, filter.h.data(), taps, block, sums);
            codes(sums, n, block, out + i);
        }
        i += block;
    }
}

void WAVEFORM::pns_qpsk_series(uint32_t first, uint32_t count, uint32_t code, uint32_t* out) {
    // Pseudo-noise and QPSK without filter or window, each sample once in
    // order as fc computes them: scaling(1.0 x the level). The level only
    // changes at a chip edge or a symbol, so its code is kept while it
    // stays the same; QPSK's symbol is looked up where fc does, every 2 P
    // samples, and holds in between.
    const Waveform::WF& w = *wf;
    const uint32_t centre = value_center & 0xFFFu & mask, keep = 0xFFFu & mask;
    const uint64_t begin = w.delay, end = static_cast<uint64_t>(w.delay) + w.data_length;
    const uint64_t last = static_cast<uint64_t>(first) + count;
    const double d2 = w.d(2);
    const uint64_t period = 2 * static_cast<uint64_t>(w.u(0));  // QPSK: samples per symbol
    VEMO_pns* g = pns.empty() ? nullptr : &pns[w.ch % pns.size()];
    double held = std::nan("");  // the level whose code is `code_held`
    uint32_t code_held = 0;
    auto code_of = [&](double v) {
        if (!(v == held)) {
            held = v;
            code_held = scale_code(1.0 * v, WV_SCALING_FACTOR, WV_FULL_SCALE, value_center) & keep;
        }
        return code_held;
    };
    uint64_t n = first;
    for (; n < last && n < begin; ++n) *out++ = centre;
    if (n < end && n < last) {
        uint32_t d = static_cast<uint32_t>(n - begin);  // data index
        const uint32_t stop = static_cast<uint32_t>((last < end ? last : end) - begin);
        if (code == AWG::QPSK) {
            uint64_t phase = period != 0 ? d % period : 1;  // d mod 2 P; 0 starts a symbol
            for (; d < stop; ++d) {
                *out++ = code_of(phase == 0 ? qpsk(d) : qpsk_level());
                if (period != 0 && ++phase == period) phase = 0;
            }
        } else if (!g) {
            for (; d < stop; ++d) *out++ = code_of(d2 * 0.0);
        } else {
            while (d < stop) {
                const double x = static_cast<double>(d) + 0.001;
                const uint32_t c = code_of(d2 * g->value(x));
                *out++ = c;
                ++d;
                if (!g->holds(x)) continue;
                // The same level up to the next step.
                const double due = g->t + g->ck;
                for (; d < stop && !(due < static_cast<double>(d) + 0.001); ++d) *out++ = c;
            }
        }
        n = begin + stop;
    }
    for (; n < last; ++n) *out++ = centre;
}

}  // namespace MOL
