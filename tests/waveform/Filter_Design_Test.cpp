// The inverse-sinc design: the shared, faster design against the design as
// written, bit for bit, and the generator's taps and log from it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "files/Fast_Paths.h"
#include "waveform/Filter_Design.h"

namespace {

using namespace MOL::Filter_Design;

bool same_bits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(Filter_Design, EqualsTheDesignAsWrittenBitForBit) {
    const double inf = std::numeric_limits<double>::infinity();
    const MOL::Fast_Paths_Scope fast(true);
    for (double f : {1.335, 0.5, 2.0, 1e-3, -1.2, 0.0, inf, std::nan("")})
        for (int32_t taps : {0, 1, 2, 5, 16, 17, 64, 333, MAX_POINTS - 1, MAX_POINTS}) {
            if (taps > 64 && !(f == 1.335 || f == 0.5)) continue;  // the long ones twice
            SCOPED_TRACE(testing::Message() << taps << " taps, x-scale " << f);
            const std::vector<double> want = isinc_design_reference(taps, f);
            const auto got = isinc_design(taps, f);
            ASSERT_EQ(got->size(), want.size());
            for (size_t k = 0; k < want.size(); ++k)
                ASSERT_TRUE(same_bits((*got)[k], want[k]))
                    << "tap " << k << ": " << (*got)[k] << " against " << want[k];
        }
}

TEST(Filter_Design, EachDesignIsMadeOnce) {
    const MOL::Fast_Paths_Scope fast(true);
    const auto a = isinc_design(16, 1.335), b = isinc_design(16, 1.335);
    EXPECT_EQ(a.get(), b.get());
    EXPECT_NE(isinc_design(15, 1.335).get(), a.get());
    EXPECT_NE(isinc_design(16, std::nextafter(1.335, 2.0)).get(), a.get());
    // Tap counts outside the design are cut to it.
    EXPECT_EQ(isinc_design(-3, 1.335)->size(), 0u);
    EXPECT_EQ(isinc_design(MAX_POINTS + 9, 0.5).get(), isinc_design(MAX_POINTS, 0.5).get());
    // With the fast paths off, the reference anew each time.
    const MOL::Fast_Paths_Scope off(false);
    const auto c = isinc_design(16, 1.335);
    EXPECT_NE(c.get(), a.get());
    EXPECT_EQ(*c, *a);
}

}  // namespace
