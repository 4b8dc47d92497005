// Runs a test's series with the portable sine kernel only, or with the
// processor's vector kernel where it has one; the vector kernel again after.
#pragma once

#include "waveform/WAVEFORM.h"

namespace zevra_test {

struct Series_Kernel_Guard {
    explicit Series_Kernel_Guard(bool simd) : vector(MOL::WAVEFORM::simd_series(simd)) {}
    ~Series_Kernel_Guard() { MOL::WAVEFORM::simd_series(true); }
    Series_Kernel_Guard(const Series_Kernel_Guard&) = delete;
    Series_Kernel_Guard& operator=(const Series_Kernel_Guard&) = delete;
    const bool vector;  // whether the vector kernel is in use
};

}  // namespace zevra_test
