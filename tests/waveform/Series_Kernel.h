// Runs a test's series with one set of the series kernels, and the
// processor's choice again after; kernel_sets() names every set this
// processor runs, so that a test compares each with the reference.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "waveform/WAVEFORM_Series.h"

namespace zevra_test {

inline std::vector<std::string> kernel_sets() {
    std::vector<std::string> names;
    for (const MOL::Series::Kernels* k : MOL::Series::runnable()) names.push_back(k->name);
    return names;
}

struct Series_Kernel_Guard {
    explicit Series_Kernel_Guard(const std::string& set) : name(set) {
        EXPECT_TRUE(MOL::Series::use_kernels(set.c_str())) << set;
    }
    ~Series_Kernel_Guard() { MOL::Series::use_kernels(nullptr); }
    Series_Kernel_Guard(const Series_Kernel_Guard&) = delete;
    Series_Kernel_Guard& operator=(const Series_Kernel_Guard&) = delete;
    const std::string name;
};

}  // namespace zevra_test
