// The public code tables: the names a binding or a documentation page takes
// from <zevra/MODULE_CODES.h> are the ones the library itself reports.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "AWG_API_Fixture.h"
#include "api/MODULE_STATUS.h"

using namespace MOL;
using namespace zevra_test;

namespace {

TEST_F(AWG_API_Fixture, WaveformStyleOfEveryCodeIsTheTableEntrysStyle) {
    bind("AWG_KE:7", 7);
    std::set<uint32_t> seen;
    for (const AWG::Waveform_Code_Entry& e : AWG::WAVEFORM_CODES)
        EXPECT_TRUE(seen.insert(e.code).second) << "code " << e.code << " listed twice";
    for (uint32_t code = 0; code < 1100; ++code) {
        const AWG::Waveform_Code_Entry* e = AWG::waveform_code_entry(code);
        EXPECT_EQ(api->waveform_style(code), e ? e->style : "Unknown") << "code " << code;
    }
    // The generator's own name for a code is its table entry's, and
    // style() of the current waveform reads the same.
    api->set_code(AWG::QPSK);
    EXPECT_EQ(api->style(), "QPSK");
    api->set_code(AWG::Quorvex);
    EXPECT_EQ(api->style(), "Unknown");
}

TEST(Module_Status_Bits, AreSingleDistinctBitsOfOneByte) {
    uint32_t all = 0;
    for (const Module_Status_Entry& b : MODULE_STATUS_BITS) {
        EXPECT_EQ(b.bit & (b.bit - 1), 0u) << b.name << " is not one bit";
        EXPECT_EQ(all & b.bit, 0u) << b.name << " repeats a bit";
        all |= b.bit;
    }
    EXPECT_EQ(all, 0xFFu);
}

}  // namespace
