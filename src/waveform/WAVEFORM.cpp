#include "waveform/WAVEFORM.h"

#include <atomic>
#include <cmath>
#include <complex>
#include <cstring>
#include <exception>

#include "files/MODULE_ID.h"
#include "files/Utilities.h"
#include "log/Debug_Dump.h"
#include "log/MY_LOG.h"

namespace MOL {

namespace {

double sine(double x) {
    return std::sin(x * 2 * WV_PI);
}

// One multiply-add of the near sine: fused in the kernel for processors
// with FMA, two roundings in the portable one. Either stays within the
// near sine's bound; nothing else in this file is contracted.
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

// The series kernels: near sine values, their codes and the filter's sums.
struct Series_Kernels {
    void (*values)(double x0, double d0, double clock, uint32_t count, double* out);
    uint64_t (*codes)(const double* v, uint32_t count, double factor, double full_scale,
                      double margin, uint32_t keep, uint32_t* code, uint64_t* exact);
    void (*sums)(const double* series, const double* h, uint32_t taps, uint32_t block,
                 double* sums);
};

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
constexpr Series_Kernels PORTABLE = {near_sine_portable, near_codes_portable, filter_sums_portable};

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
bool has_simd() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}
constexpr Series_Kernels SIMD = {near_sine_avx2, near_codes_avx2, filter_sums_avx2};
#else
bool has_simd() {
    return false;
}
constexpr Series_Kernels SIMD = PORTABLE;
#endif

// The processor's vector kernels unless turned off (WAVEFORM::simd_series).
std::atomic<bool> simd_allowed{true};
const Series_Kernels& series_kernels() {
    static const bool simd = has_simd();
    return simd && simd_allowed.load(std::memory_order_relaxed) ? SIMD : PORTABLE;
}

// scaling(v) of the generator with these settings (inline for the series).
inline uint32_t scale_code(double v, double factor, uint32_t full_scale, uint32_t centre) {
    const double x = (v * factor + 1) * full_scale;
    if (!std::isfinite(x)) return centre;
    int64_t c = std::fabs(x) < 9.0e18 ? static_cast<int64_t>(x) : 0;
    c += std::fabs(x - static_cast<double>(c)) >= 0.5 ? 1 : 0;
    return static_cast<uint32_t>(c);
}

// Float to 32-bit code: truncation toward zero, wrapped into 32 bits (a
// negative value wraps like a two's-complement integer).
// Float to 64-bit integer, truncated toward zero; 0 for what has no 64-bit
// value (NaN, infinities, magnitudes from 9e18), where a plain cast is
// undefined.
int64_t truncate_i64(double x) {
    if (!(std::fabs(x) < 9.0e18)) return 0;
    return static_cast<int64_t>(x);
}

uint32_t truncate_u32(double x) {
    return static_cast<uint32_t>(truncate_i64(x));
}

// The stepped-tone frequencies of code 201.
constexpr double FREQX[21] = {500, 450, 400, 350, 300, 250, 200, 150, 100, 50, 0,
                              50,  100, 150, 200, 250, 300, 350, 400, 450, 500};

// QPSK symbol levels (I, Q) by symbol value 0..3.
constexpr int32_t QPSK_LEVELS[4][2] = {{-1, -1}, {-1, +1}, {+1, -1}, {+1, +1}};

}  // namespace

WAVEFORM::WAVEFORM(MY_LOG& log, const User_Data_Source* source)
    : pns(8), user_data(source), log_(log) {
    for (int i = 0; i < 16; ++i) {
        MaskBank[i] = 0xFFFFFFFFu;
        MaskRAM[i] = 0xFFFFFFFFu;
    }
    filter_isinc_ini(16);
}

// ------------------------------------------------------------------ samples

uint32_t WAVEFORM::fc(uint32_t n) {
    return fc(n, wf->code);
}

uint32_t WAVEFORM::fc(uint32_t n, uint32_t code) {
    return fc1(n, code) & 0xFFFu & mask;
}

uint32_t WAVEFORM::samples_per_address() const {
    switch (module_type) {
        case AWG_KB:
            return 8;
        case AWG_KE:
            return 16;
        default:
            return 4;  // AWG_KA, module type 1 and every other type
    }
}

uint32_t WAVEFORM::fc1(uint32_t n, uint32_t code) {
    const Waveform::WF& w = *wf;
    if (n < w.delay || static_cast<uint64_t>(n) >= static_cast<uint64_t>(w.delay) + w.data_length)
        return value_center;
    n -= w.delay;
    switch (code) {
        case AWG::CONSTANT:
            return w.u(0);
        case AWG::RAMP:
            // A zero divisor gives the centre value.
            if (w.u(1) == 0) return value_center;
            return n * w.u(0) / w.u(1);
        case AWG::PULSE: {
            uint64_t t_ini = w.u(0), t_r = w.u(1), t_w = w.u(2), t_f = w.u(3);
            double a = static_cast<double>(
                truncate_i64(w.d(0) * (2 * static_cast<double>(WV_FULL_SCALE) - 1)));
            if (n < t_ini) return 0;
            if (n < t_ini + t_r)
                return truncate_u32(static_cast<double>(n - t_ini) / static_cast<double>(t_r) * a);
            if (n < t_ini + t_r + t_w) return truncate_u32(a);
            if (n < t_ini + t_r + t_w + t_f)
                return truncate_u32(a * (1 - static_cast<double>(n - t_ini - t_r - t_w) /
                                                 static_cast<double>(t_f)));
            return 0;
        }
        case 102:
            return pns_bit_word(n);
        case 202:
            return n / samples_per_address();
        case AWG::USER_DEFINED:
        case AWG::USER_DEFINED_STREAM:
            return user_value(n);
        case 512:
            return 0;
        default:
            break;
    }
    if (!filter_on || filter.taps <= 0) return scaling(fc2(n, code));
    double sum = 0.0;
    uint32_t length = w.data_length;
    for (int32_t k = 0; k < filter.taps; ++k) {
        // Circular: taps reaching before sample 0 wrap to the end of the data.
        uint32_t uk = static_cast<uint32_t>(k);
        uint32_t m =
            uk <= n
                ? n - uk
                : static_cast<uint32_t>((static_cast<uint64_t>(length) + n - uk % length) % length);
        sum += fc2(m, code) * filter.h[static_cast<size_t>(k)];
    }
    return scaling(sum) & 0xFFFu & mask;
}

double WAVEFORM::fc2(uint32_t n, uint32_t code) {
    return window(n) * fc3(n, code);
}

// ------------------------------------------------------------------ series

bool WAVEFORM::simd_series(bool allowed) {
    simd_allowed.store(allowed, std::memory_order_relaxed);
    return &series_kernels() != &PORTABLE;
}

bool WAVEFORM::filters(uint32_t code) const {
    switch (code) {
        case AWG::CONSTANT:
        case AWG::RAMP:
        case AWG::PULSE:
        case 102:
        case 202:
        case AWG::USER_DEFINED:
        case AWG::USER_DEFINED_STREAM:
        case 512:
            return false;  // direct codes: neither fc2 nor the filter
        default:
            return true;
    }
}

void WAVEFORM::fc2_series(uint32_t first, uint32_t count, uint32_t code, double* out) {
    const Waveform::WF& w = *wf;
    if (code == AWG::SINE && which_window == AWG::RECTANGLE && Clock_sample != 0.0) {
        // fc2 of a sine without window: window 1.0 times sine(x * d0 /
        // sample clock), with the sine taken within 2e-15 (near_sin) where
        // the argument allows; the caller checks each code it makes of
        // these and takes the exact sample where the difference could show.
        const double d0 = w.d(0), clock = Clock_sample;
        series_kernels().values(static_cast<double>(first), d0, clock, count, out);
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
    if ((code == AWG::PNS || code == 110) && !filtered_code && no_window) {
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
        if (!series_kernels().codes(v, block, factor, full_scale, margin, keep, to, exact)) return;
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
            series_kernels().sums(series, filter.h.data(), taps, block, sums);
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
        if (code == 110) {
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

double WAVEFORM::window(uint32_t n) const {
    if (Real_Length == 0) return 1.0;  // no window length: no window
    double x = static_cast<double>(n);
    double len = static_cast<double>(Real_Length);
    switch (which_window) {
        case AWG::BLACKMAN:
            return 0.42 - 0.5 * std::cos(WV_2PI * x / len) + 0.08 * std::cos(WV_4PI * x / len);
        case AWG::HANNING:
            return 0.5 - 0.5 * std::cos(WV_2PI * x / len);
        case AWG::HAMMING:
            return 0.54 - 0.46 * std::cos(WV_2PI * x / len);
        default:
            return 1.0;
    }
}

double WAVEFORM::fc3(uint32_t n, uint32_t code) {
    const Waveform::WF& w = *wf;
    const double x = static_cast<double>(n);
    // A tone whose divisor is 0 contributes nothing (the centre level).
    auto tone = [x](uint32_t mul, uint32_t div, double phase) {
        if (div == 0) return 0.0;
        return sine(x / div * mul + phase);
    };
    switch (code) {
        case AWG::SINE:
            if (Clock_sample == 0.0) return 0.0;
            return sine(x * w.d(0) / Clock_sample);
        case AWG::SIN_AB:
            return tone(w.u(0), w.u(1), 0.0);
        case AWG::TWO_TONE:
            return tone(w.u(0), w.u(1), 0.0) / 2 + tone(w.u(2), w.u(3), 0.0) / 2;
        case AWG::SIN_AB_PHASED:
            return tone(w.u(0), w.u(1), w.d(0) / 360);
        case AWG::N_TONE: {
            if (Clock_sample == 0.0) return 0.0;
            double sum = 0.0;
            for (uint32_t r = 0; r < para_grid_nx; ++r) {
                double f = para_grid_member(r, 0);
                double att = para_grid_member(r, 1);
                double phase = para_grid_member(r, 2);
                sum += std::pow(10.0, att / 20) * std::sin(WV_2PI * (x * f / Clock_sample + phase));
            }
            return sum;
        }
        case AWG::CHIRP_PCH: {
            double f_start = w.d(0), f_stop = w.d(1);
            uint64_t t1 = w.u(0), t2 = w.u(1);
            double f;
            if (n < t1)
                f = f_start;
            else if (t2 != 0)
                f = n > t1 + t2 ? f_stop
                                : f_start + static_cast<double>(n - t1) * (f_stop - f_start) /
                                                static_cast<double>(t2);
            else
                f = f_start + static_cast<double>(n - t1) * (f_stop - f_start) / w.data_length;
            return sine(f * x - 0.25);
        }
        case AWG::CHIRP_PCT: {
            double f_start = w.d(0), f_stop = w.d(1);
            uint64_t t1 = w.u(0), t2 = w.u(1);
            double p;
            if (n < t1) {
                p = f_start * x;
            } else {
                double dn = static_cast<double>(n - t1);
                if (t2 != 0) {
                    if (n > t1 + t2)
                        p = f_start * x + 0.5 * (f_stop - f_start) * static_cast<double>(t2) +
                            static_cast<double>(n - t1 - t2) * (f_stop - f_start);
                    else
                        p = 0.5 * ((f_stop - f_start) / static_cast<double>(t2)) * (dn * dn) +
                            f_start * x;
                } else {
                    // n lies in t1 .. data length - 1 here, so the span is not 0.
                    double span = static_cast<double>(w.data_length) - static_cast<double>(t1);
                    p = span == 0.0 ? f_start * x
                                    : 0.5 * ((f_stop - f_start) / span) * (dn * dn) + f_start * x;
                }
            }
            return sine(p - 0.25);
        }
        case AWG::SINC: {
            int32_t m = static_cast<int32_t>(n - w.data_length / 2);
            double xs = m * w.d(2);
            // At x = 0 (m = 0, or an x-scaling of 0) the limit 1.0 is used.
            double s = (m == 0 || xs == 0.0) ? 1.0 : std::sin(xs * 2 * WV_PI) / xs / WV_2PI;
            return s * w.d(0) - w.d(1);
        }
        case AWG::PNS:
            return w.d(2) * pns_value(w.ch, x + 0.001);
        case 110:
            return qpsk(n);
        case 201: {
            uint64_t p = w.u(0);
            if (p == 0) return 0.0;  // no step length: centre level
            uint64_t k = (n % (21 * p)) / p;
            return sine(x * FREQX[k] / 2000);
        }
        default:
            return x;
    }
}

uint32_t WAVEFORM::scaling(double v) const {
    return scale_code(v, WV_SCALING_FACTOR, WV_FULL_SCALE, value_center);
}

// ------------------------------------------------------------------ pseudo-noise

double WAVEFORM::pns_value(uint32_t ch, double x) {
    if (pns.empty()) return 0.0;
    return pns[ch % pns.size()].value(x);
}

uint32_t WAVEFORM::pns_bit_word(uint32_t n) {
    if (op & WV_OP_PNS_RESTART) {
        pns.assign(para_grid_nx, VEMO_pns());
        for (uint32_t r = 0; r < para_grid_nx; ++r) {
            pns[r].ini(static_cast<int32_t>(truncate_i64(para_grid_member(r, 1))), 1.0, 1.01, 0.0,
                       0.1, 0.1, truncate_u32(para_grid_member(r, 2)), 1);
        }
        op &= ~WV_OP_PNS_RESTART;
    }
    uint32_t word = 0;
    for (uint32_t r = 0; r < para_grid_nx && r < pns.size(); ++r) {
        uint32_t lane_bit = truncate_u32(pns[r].value(n + 0.5));
        double shift = 1.01 * para_grid_member(r, 0);
        // Lanes outside the 32-bit word contribute nothing.
        if (shift >= 0.0 && shift < 32.0) word |= lane_bit << static_cast<uint32_t>(shift);
    }
    return word;
}

double WAVEFORM::qpsk(uint32_t n) {
    uint64_t p = wf->u(0);
    // Without an oversampling rate the symbol never changes.
    if (p != 0 && n % (2 * p) == 0) {
        uint64_t k = n / p / 2;
        uint32_t b0 = truncate_u32(pns_value(wf->ch, 2.0 * static_cast<double>(k) + 0.001)) & 0xFFu;
        uint32_t b1 =
            (truncate_u32(pns_value(wf->ch, 2.0 * static_cast<double>(k) + 1.001)) & 0xFFu) << 1;
        uint32_t symbol = (b0 + b1) % 4;
        I = QPSK_LEVELS[symbol][0];
        Q = QPSK_LEVELS[symbol][1];
    }
    return qpsk_level();
}

// ------------------------------------------------------------------ user data and markers

uint32_t WAVEFORM::user_value(uint32_t n) const {
    uint32_t ch = wf->ch;
    if (!user_data || n >= user_data->user_size(ch)) return 0;
    return user_data->user_sample(ch, n);
}

bool WAVEFORM::user_markers() const {
    const Waveform::WF& w = *wf;
    return (w.code == AWG::USER_DEFINED || w.code == AWG::USER_DEFINED_STREAM) && user_data &&
           user_data->user_has_markers(w.ch);
}

namespace {
// Whether sample index n lies in the marker's window [start, start + width).
inline bool in_window(const Waveform::WFU_Marker& m, uint32_t n) {
    return n >= m.start && static_cast<uint64_t>(n) < static_cast<uint64_t>(m.start) + m.width;
}
}  // namespace

// which: 0, 1, 2 for marker, marker2, marker3.
uint32_t WAVEFORM::marker_bit(uint32_t n, int which) const {
    static constexpr uint32_t WINDOW_BITS[3] = {0x2000, 0x10000, 0x20000};
    const Waveform::WF& w = *wf;
    if (user_markers()) {
        if (n >= user_data->user_size(w.ch)) return 0;
        return (user_data->user_marker(w.ch, n) >> which) & 1u;
    }
    return in_window(w.markers[which], n) ? WINDOW_BITS[which] : 0;
}

void WAVEFORM::marker_flags(uint32_t at, uint32_t step, uint32_t count, uint32_t which,
                            uint8_t* out) const {
    const Waveform::WF& w = *wf;
    if (user_markers()) {
        const uint32_t size = user_data->user_size(w.ch);
        for (uint32_t i = 0; i < count; ++i, at += step)
            out[i] =
                at < size ? static_cast<uint8_t>(user_data->user_marker(w.ch, at) & which & 7u) : 0;
        return;
    }
    for (uint32_t i = 0; i < count; ++i) out[i] = 0;
    for (uint32_t f = 0; f < 3; ++f) {
        if (!(which & (1u << f))) continue;
        const uint8_t bit = static_cast<uint8_t>(1u << f);
        uint32_t n = at;
        for (uint32_t i = 0; i < count; ++i, n += step)
            out[i] |= in_window(w.markers[f], n) ? bit : 0;
    }
}

uint32_t WAVEFORM::marker(uint32_t n) const {
    return marker_bit(n, 0);
}
uint32_t WAVEFORM::marker2(uint32_t n) const {
    return marker_bit(n, 1);
}
uint32_t WAVEFORM::marker3(uint32_t n) const {
    return marker_bit(n, 2);
}

uint32_t WAVEFORM::control_bits(uint32_t n) const {
    uint32_t bits = INT1(n);
    if (marker(n)) bits |= 0x2000;
    if (marker2(n)) bits |= 0x10000;
    if (marker3(n)) bits |= 0x20000;
    return bits;
}

// ------------------------------------------------------------------ preparation

void WAVEFORM::wf_code(uint32_t code) {
    wf->code = code;
}

void WAVEFORM::ini() {
    ini_channel();
}

void WAVEFORM::ini_channel() {
    const Waveform::WF& w = *wf;
    if (pns.empty()) return;
    VEMO_pns& g = pns[w.ch % pns.size()];
    int32_t channel_letter = 'A' + w.ch;
    if (w.code == AWG::PNS) {
        double to = static_cast<double>(w.u(2));
        g.ini(static_cast<int32_t>(w.u(0)), to, 1.0, -1.0, w.d(0) * to, w.d(1) * to, w.u(1), 1);
        log_.log_report(channel_letter, "Channel :%c\n");
        log_.log_report(static_cast<int32_t>(w.u(0)), "Order   :%d\n");
        log_.log_report(w.u(1), "Seed    :%X\n");
        log_.log_report(w.d(0), "Tr      :%g\n");
        log_.log_report(w.d(1), "Tf      :%g\n");
        log_.log_report(static_cast<int32_t>(w.u(2)), "To      :%d\n");
        log_.log_report(w.d(2), "V (FS)  :%g\n");
        log_.log_report(g.ck, "pns.ck:   %g\n");
        log_.log_report(g.T, "pns.seed: %X\n");
    } else if (w.code == 110) {
        g.ini(15, 1.0, 1.0, 0.0, 0.1, 0.1, 0, 1);
        log_.log_report(channel_letter, "Channel                        : %c\n");
        log_.log_report(static_cast<int32_t>(w.u(0)), "Digital Data Oversampling Rate : %d\n");
        log_.log_report(w.d(0), "Carrier Frequency (/ck)        : %g\n");
        log_.log_report(g.ck, "pns.ck:   %g\n");
        log_.log_report(g.T, "pns.seed: %X\n");
    }
}

// ------------------------------------------------------------------ styles

const char* WAVEFORM::style_name(uint32_t code) const {
    const WF_style* s = style_find(code);
    return s ? s->name : "Unknown";
}

uint32_t WAVEFORM::para_n(uint32_t code) const {
    const WF_style* s = style_find(code);
    return s ? s->para_n : 0;
}

uint32_t WAVEFORM::para_width(uint32_t code, uint32_t index) const {
    const WF_style* s = style_find(code);
    return (s && index < s->para_n) ? s->para[index].width : 0;
}

const char* WAVEFORM::para_label(uint32_t code, uint32_t index) const {
    const WF_style* s = style_find(code);
    return (s && index < s->para_n) ? s->para[index].label : "";
}

uint32_t WAVEFORM::style_op(uint32_t code) const {
    const WF_style* s = style_find(code);
    return s ? s->style_op : 0;
}

// ------------------------------------------------------------------ grid

void WAVEFORM::para_grid_ini(uint32_t nx, uint32_t ny) {
    uint64_t cells = static_cast<uint64_t>(nx) * ny;
    if (cells == 0) {
        para_grid.clear();
        para_grid_nx = para_grid_ny = 0;
        return;
    }
    // The sizes come from the client: a grid too large to hold leaves no
    // grid rather than letting the allocation failure reach the caller.
    try {
        para_grid.assign(static_cast<size_t>(cells), 0.0);
    } catch (const std::exception&) {
        para_grid.clear();
        para_grid_nx = para_grid_ny = 0;
        log_.log_report(cells, "para_grid_ini: no memory for %llu entries, no grid\n");
        return;
    }
    para_grid_nx = nx;
    para_grid_ny = ny;
}

void WAVEFORM::para_grid_assign_member(uint32_t x, uint32_t y, double value) {
    if (x >= para_grid_nx || y >= para_grid_ny) return;
    para_grid[static_cast<size_t>(x) * para_grid_ny + y] = value;
}

double WAVEFORM::para_grid_member(uint32_t x, uint32_t y) const {
    if (x >= para_grid_nx || y >= para_grid_ny) return 0.0;
    return para_grid[static_cast<size_t>(x) * para_grid_ny + y];
}

// ------------------------------------------------------------------ filter

void WAVEFORM::filter_isinc_ini(int32_t tap_count) {
    // The design samples the response at M points, so taps beyond M repeat
    // it; the cut also keeps a tap count from a command line from sizing an
    // unbounded allocation and design loop (and -i * k within int).
    const int32_t taps =
        tap_count > 0 ? (tap_count < MAX_FILTER_TAPS ? tap_count : MAX_FILTER_TAPS) : 0;
    filter.taps = taps;
    filter.h.assign(static_cast<size_t>(taps), 0.0);
    if (taps > 0) filter.h[0] = 1.0;
    constexpr int32_t M = MAX_FILTER_TAPS;
    const std::complex<double> W = std::exp(std::complex<double>(0.0, -WV_2PI / M));
    for (int32_t k = 0; k < taps; ++k) {
        std::complex<double> H = 1.0;
        for (int32_t i = 1; i < M; ++i) {
            int32_t q = i < M / 2 ? i : M - i;
            double arg = F_isinc * WV_PI * q / M;
            double s = std::sin(arg) / arg;
            H += std::pow(W, -i * k) / s;
        }
        H /= static_cast<double>(M);
        double phase = static_cast<double>(k + taps / 2);
        double h = H.real() * (0.42 - 0.5 * std::cos(2 * phase * WV_PI / taps) +
                               0.08 * std::cos(4 * phase * WV_PI / taps));
        filter.h[static_cast<size_t>(k)] = h * G_isinc;
        log_.log_report(k, "h[%3d]: ");
        log_.log_report(h, "%+13.5E\n");
    }
    filter_on = 0;
}

// ------------------------------------------------------------------ dump

void WAVEFORM::debugdump(FILE* f) const {
    if (!f) return;
    debugdump_title(f, "WAVEFORM");
    debugdump_content(f, "wv_op", wv_op);
    debugdump_content(f, "phase_old", phase_old);
    debugdump_content(f, "time", time);
    debugdump_content(f, "para_grid_nx", para_grid_nx);
    debugdump_content(f, "para_grid_ny", para_grid_ny);
    debugdump_content(f, "op", op);
    debugdump_content(f, "which_window", which_window);
    debugdump_content(f, "Real_Length", Real_Length);
    debugdump_content(f, "high_half_word", high_half_word);
    debugdump_content(f, "word_per_address", static_cast<int32_t>(word_per_address));
    debugdump_content(f, "value_center", value_center);
    std::fprintf(f, "\n\tWF oriented --\n");
    debugdump_content(f, "Clock", Clock);
    debugdump_content(f, "Clock", Clock_sample);
    debugdump_content(f, "mask", mask);
    std::fprintf(f, "\tMaskBank --\n");
    for (int i = 0; i < 16; ++i) std::fprintf(f, "\t\t[%2d]: %03X\n", i, MaskBank[i]);
    std::fprintf(f, "\tMaskRAM --\n");
    for (int i = 0; i < 16; ++i) std::fprintf(f, "\t\t[%2d]: %05X\n", i, MaskRAM[i]);
    debugdump_content(f, "WV_FULL_SCALE", WV_FULL_SCALE);
    debugdump_content(f, "WV_SCALING_FACTOR", WV_SCALING_FACTOR);
    debugdump_content(f, "WV_SINC_XSCALE", WV_SINC_XSCALE);
    debugdump_content(f, "Length_0", static_cast<uint32_t>(0x100000));
    debugdump_content(f, "Length_data", static_cast<uint32_t>(64));
    debugdump_content(f, "sine_ini_phase", 0.0);
    debugdump_content(f, "sine_scale", 0.9875);
    debugdump_comments(f, "*wf");
    wf->debugdump(f);
    debugdump_comments(f, "*wfa");
    wfa.debugdump(f);
    debugdump_comments(f, "*wfb");
    wfb.debugdump(f);
    std::fprintf(f, "Style[]:\n");
    uint32_t count = 0;
    const WF_style* styles = style_table(&count);
    for (uint32_t s = 0; s < count; ++s) {
        std::fprintf(f, "\t[%3u] %s\n", styles[s].code, styles[s].name);
        for (uint32_t p = 0; p < styles[s].para_n; ++p)
            std::fprintf(f, "\t\t%-32s type %u width %u\n", styles[s].para[p].label,
                         static_cast<unsigned>(styles[s].para[p].type), styles[s].para[p].width);
    }
    debugdump_end(f, "WAVEFORM");
}

}  // namespace MOL
