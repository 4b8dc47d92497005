#include "waveform/WAVEFORM.h"

#include <cmath>
#include <cstring>
#include <exception>

#include "files/MODULE_ID.h"
#include "files/Utilities.h"
#include "log/Debug_Dump.h"
#include "log/MY_LOG.h"
#include "waveform/Filter_Design.h"
#include "waveform/WAVEFORM_Series.h"

namespace MOL {

namespace {

double sine(double x) {
    return std::sin(x * 2 * WV_PI);
}

// Float to 64-bit integer, truncated toward zero; 0 for what has no 64-bit
// value (NaN, infinities, magnitudes from 9e18), where a plain cast is
// undefined.
int64_t truncate_i64(double x) {
    if (!(std::fabs(x) < 9.0e18)) return 0;
    return static_cast<int64_t>(x);
}

// Float to 32-bit code: truncation toward zero, wrapped into 32 bits (a
// negative value wraps like a two's-complement integer).
uint32_t truncate_u32(double x) {
    return static_cast<uint32_t>(truncate_i64(x));
}

// The stepped-tone frequencies of AWG::Quorvex.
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
        case AWG::PNS_BIT_WORD:
            return pns_bit_word(n);
        case AWG::ADDRESS_RAMP:
            return n / samples_per_address();
        case AWG::USER_DEFINED:
        case AWG::USER_DEFINED_STREAM:
            return user_value(n);
        case AWG::USER_SAMPLES:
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

bool WAVEFORM::filters(uint32_t code) const {
    switch (code) {
        case AWG::CONSTANT:
        case AWG::RAMP:
        case AWG::PULSE:
        case AWG::PNS_BIT_WORD:
        case AWG::ADDRESS_RAMP:
        case AWG::USER_DEFINED:
        case AWG::USER_DEFINED_STREAM:
        case AWG::USER_SAMPLES:
            return false;  // direct codes: neither fc2 nor the filter
        default:
            return true;
    }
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
        case AWG::QPSK:
            return qpsk(n);
        case AWG::Quorvex: {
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
    return Series::scale_code(v, WV_SCALING_FACTOR, WV_FULL_SCALE, value_center);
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
    } else if (w.code == AWG::QPSK) {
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
    // unbounded allocation and design loop.
    const int32_t taps =
        tap_count > 0 ? (tap_count < MAX_FILTER_TAPS ? tap_count : MAX_FILTER_TAPS) : 0;
    static_assert(MAX_FILTER_TAPS == Filter_Design::MAX_POINTS, "one design size");
    const auto design = Filter_Design::isinc_design(taps, F_isinc);
    filter.taps = taps;
    filter.h.assign(static_cast<size_t>(taps), 0.0);
    for (int32_t k = 0; k < taps; ++k) {
        const double h = (*design)[static_cast<size_t>(k)];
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
