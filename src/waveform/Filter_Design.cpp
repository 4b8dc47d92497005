#include "waveform/Filter_Design.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <mutex>

#include "files/Fast_Paths.h"
#include "waveform/WAVEFORM.h"

namespace MOL::Filter_Design {

namespace {

constexpr int32_t M = MAX_POINTS;

// The window of tap k of a design of `taps` taps.
double window(int32_t k, int32_t taps) {
    double phase = static_cast<double>(k + taps / 2);
    return 0.42 - 0.5 * std::cos(2 * phase * WV_PI / taps) +
           0.08 * std::cos(4 * phase * WV_PI / taps);
}

double point_sinc(int32_t i, double f_isinc) {
    int32_t q = i < M / 2 ? i : M - i;
    double arg = f_isinc * WV_PI * q / M;
    return std::sin(arg) / arg;
}

std::complex<double> unit_root() {
    return std::exp(std::complex<double>(0.0, -WV_2PI / M));
}

// The designs made so far, by tap count and x-scale; a few dozen at most are
// kept (a client that tries more designs than that makes the later ones anew).
struct Kept {
    int32_t taps;
    uint64_t f_bits;
    std::shared_ptr<const std::vector<double>> h;
};
constexpr size_t MAX_KEPT = 64;

// std::pow(W, -e) as std::pow computes it: 1 / W^e, the power by squarings
// (squares[j] = W^(2^j), the values its squarings take); 1 for e = 0.
std::complex<double> inverse_power(const std::complex<double>* squares, unsigned e) {
    if (e == 0) return 1.0;
    std::complex<double> y = e % 2 ? squares[0] : std::complex<double>(1);
    for (int j = 1; e >>= 1; ++j)
        if (e % 2) y *= squares[j];
    return std::complex<double>(1) / y;
}

std::vector<double> design(int32_t taps, double f_isinc) {
    std::vector<double> h(static_cast<size_t>(taps), 0.0);
    std::complex<double> squares[32];
    squares[0] = unit_root();
    for (int j = 1; j < 32; ++j) {
        squares[j] = squares[j - 1];
        squares[j] *= squares[j - 1];
    }
    double sinc[M];
    for (int32_t i = 1; i < M; ++i) sinc[i] = point_sinc(i, f_isinc);
    // The powers of the products i k below this, each computed once (many
    // products repeat: 2 x 6 = 3 x 4).
    constexpr unsigned MEMO = 1u << 16;
    const unsigned memo = std::min<unsigned>(MEMO, static_cast<unsigned>(taps) * M);
    std::vector<std::complex<double>> power(memo);
    std::vector<uint8_t> known(memo, 0);
    for (int32_t k = 0; k < taps; ++k) {
        std::complex<double> H = 1.0;
        for (int32_t i = 1; i < M; ++i) {
            const unsigned e = static_cast<unsigned>(i * k);
            std::complex<double> p;
            if (e < memo) {
                if (!known[e]) {
                    power[e] = inverse_power(squares, e);
                    known[e] = 1;
                }
                p = power[e];
            } else {
                p = inverse_power(squares, e);
            }
            H += p / sinc[i];
        }
        H /= static_cast<double>(M);
        h[static_cast<size_t>(k)] = H.real() * window(k, taps);
    }
    return h;
}

}  // namespace

std::vector<double> isinc_design_reference(int32_t taps, double f_isinc) {
    std::vector<double> h(static_cast<size_t>(taps > 0 ? taps : 0), 0.0);
    const std::complex<double> W = unit_root();
    for (int32_t k = 0; k < taps; ++k) {
        std::complex<double> H = 1.0;
        for (int32_t i = 1; i < M; ++i) H += std::pow(W, -i * k) / point_sinc(i, f_isinc);
        H /= static_cast<double>(M);
        h[static_cast<size_t>(k)] = H.real() * window(k, taps);
    }
    return h;
}

std::shared_ptr<const std::vector<double>> isinc_design(int32_t taps, double f_isinc) {
    if (taps < 0) taps = 0;
    if (taps > M) taps = M;
    if (!fast_paths())
        return std::make_shared<const std::vector<double>>(isinc_design_reference(taps, f_isinc));
    uint64_t f_bits;
    std::memcpy(&f_bits, &f_isinc, sizeof f_bits);
    static std::mutex lock;
    static std::vector<Kept> kept;
    {
        std::lock_guard<std::mutex> hold(lock);
        for (const Kept& d : kept)
            if (d.taps == taps && d.f_bits == f_bits) return d.h;
    }
    auto h = std::make_shared<const std::vector<double>>(design(taps, f_isinc));
    std::lock_guard<std::mutex> hold(lock);
    if (kept.size() >= MAX_KEPT) kept.erase(kept.begin());
    kept.push_back({taps, f_bits, h});
    return h;
}

}  // namespace MOL::Filter_Design
