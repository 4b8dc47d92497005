// Inputs that once overran, overflowed or crashed the interpreter's argument
// scanning, each with the value it must now yield. Run under the sanitizer
// build these also prove the scan stays defined.
#include "interpreter/Command_Table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

struct Hostile_Arg {
    const char* text;
    int64_t value;  // the first argument as scanned
};

TEST(Hostile_Input, decimal_arguments_wrap_at_64_bits_without_overflow) {
    const Hostile_Arg cases[] = {
        // The most negative value has no positive counterpart to negate.
        {"-9223372036854775808", std::numeric_limits<int64_t>::min()},
        {"-18446744073709551615", 1},  // wraps like a 64-bit conversion
        {"-18446744073709551616", 0},
        {"99999999999999999999", static_cast<int64_t>(7766279631452241919ull)},
        {"-0", 0},
    };
    for (const Hostile_Arg& c : cases) {
        const MOL::Args a = MOL::scan_args(MOL::FORM::DEC, c.text);
        EXPECT_TRUE(a.present[0]) << c.text;
        EXPECT_EQ(a.i[0], c.value) << c.text;
    }
}

}  // namespace
