// The fast side of the generator's samples. WAVEFORM::fc_series (declared in
// WAVEFORM.h beside fc, the reference, and defined in WAVEFORM_Series.cpp)
// gives the codes fc gives sample by sample, computed in runs: each
// unfiltered sample once, the filter summed over the stored series, the sine
// from a near sine within 2e-15 wherever the scaled value lies clearly away
// from a rounding edge (any other sample exactly, through fc). Its kernels
// come in sets, one per instruction set, chosen at run time; every set gives
// the same codes, and the tests compare each set this processor runs with fc.
//
// With the fast paths off (files/Fast_Paths.h) fc_series is fc sample by
// sample. Both source files are compiled without multiply-add contraction,
// so that the reference and the series round as written on every build (the
// kernels that fuse do so explicitly).
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace MOL::Series {

// WAVEFORM::scaling(v) with these settings: the reference's rounding of a
// value to its code, inline for the series.
inline uint32_t scale_code(double v, double factor, uint32_t full_scale, uint32_t centre) {
    const double x = (v * factor + 1) * full_scale;
    if (!std::isfinite(x)) return centre;
    int64_t c = std::fabs(x) < 9.0e18 ? static_cast<int64_t>(x) : 0;
    c += std::fabs(x - static_cast<double>(c)) >= 0.5 ? 1 : 0;
    return static_cast<uint32_t>(c);
}

// One set of the series kernels.
struct Kernels {
    const char* name;
    // near sine of the sine's arguments x * d0 / clock * 2 pi, for the sample
    // indices x = x0 .. x0 + count - 1, into out.
    void (*values)(double x0, double d0, double clock, uint32_t count, double* out);
    // Codes of the near values v[0 .. count-1] as scale_code rounds them
    // (ANDed with keep), for the values whose scaled value lies in [1, 2^30)
    // and more than margin away from a rounding edge; exact[i] is non-zero
    // for the other samples, whose codes must be computed exactly. Returns
    // non-zero when any is.
    uint64_t (*codes)(const double* v, uint32_t count, double factor, double full_scale,
                      double margin, uint32_t keep, uint32_t* code, uint64_t* exact);
    // The filter's sums for samples j = 0 .. block-1 of series[taps - 1 + j],
    // each with fc1's additions in fc1's order.
    void (*sums)(const double* series, const double* h, uint32_t taps, uint32_t block,
                 double* sums);
};

// The sets this processor runs, the portable one first, the processor's
// choice last.
std::vector<const Kernels*> runnable();
// The set fc_series takes now.
const Kernels& kernels();
// Makes fc_series take the named set (for tests and measurements); null
// goes back to the processor's choice. False, and nothing changed, when
// this processor does not run a set of that name.
bool use_kernels(const char* name);

}  // namespace MOL::Series
