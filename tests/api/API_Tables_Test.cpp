// The data tables behind the API classes, checked against the module rows
// and limits they stand for.
#include <gtest/gtest.h>

#include <string>

#include "files/MODULE_ID.h"
#include "api/detail/API_Tables.h"

using namespace MOL;
using namespace MOL::API_Tables;

namespace {

// Expected row for one lookup: subcat and aux form the key, and the other fields are compared with
// the row returned for it.
struct Category_Case {
    uint32_t subcat, aux;
    uint32_t id;
    const char* name;
    int32_t mux, words_per_address;
    uint32_t ram_words, upages;
    Fpga_Setting fpga;
    bool lcd;
};

// The same subcat can lead to different modules, so aux decides within it: 2.0 is a KA, 2.2 a KB,
// and 2.7 ends in the general row with id 1 and mux 4. For subcat 4 even aux 9 finds the KB row,
// while on the KE aux 3 halves the upages to 8 and drops the LCD that aux 1 and 2 have.
TEST(AWG_Categorisation, RowsChosenBySubcatThenAux) {
    const Category_Case cases[] = {
        {5, 1, AWG_KE, "AWG_KE", 16, 64, 0x80000, 16, Fpga_Setting::Version_1, true},
        {5, 2, AWG_KE, "AWG_KE", 16, 64, 0x80000, 16, Fpga_Setting::Version_1, true},
        {5, 3, AWG_KE, "AWG_KE", 16, 64, 0x80000, 8, Fpga_Setting::Version_1, false},
        {2, 0, AWG_KA, "AWG_KA", 4, 16, 0x100000, 16, Fpga_Setting::Keep, false},
        {2, 2, AWG_KB, "AWG_KB", 8, 64, 0x100000, 16, Fpga_Setting::Absent, false},
        {2, 7, 1, "AWG", 4, 16, 0x100000, 16, Fpga_Setting::Keep, false},
        {4, 9, AWG_KB, "AWG_KB", 8, 32, 0x100000, 16, Fpga_Setting::Version_1, false},
        {3, 0, DWG_KB_T, "DWG_KB_Tester", 16, 64, 0x80000, 8, Fpga_Setting::Keep, false},
        {6, 0, AWG_KD, "AWG_KD", 4, 16, 0x100000, 16, Fpga_Setting::Version_1, false},
        {8, 1, AWG_KC, "AWG_KC", 8, 32, 0x80000, 16, Fpga_Setting::Version_1, false},
        {8, 0, AWG_KC, "AWG_KC", 8, 32, 0x80000, 8, Fpga_Setting::Version_1, false},
    };
    for (const Category_Case& c : cases) {
        SCOPED_TRACE("subcat " + std::to_string(c.subcat) + " aux " + std::to_string(c.aux));
        const AWG_Category* row = awg_category(c.subcat, c.aux);
        // A missing row must end the test here, because the checks below dereference the pointer.
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->module_id, c.id);
        EXPECT_STREQ(row->module_name, c.name);
        EXPECT_EQ(row->mux_factor, c.mux);
        EXPECT_EQ(row->word_per_address, c.words_per_address);
        EXPECT_EQ(row->ram_words, c.ram_words);
        EXPECT_EQ(row->upages, c.upages);
        EXPECT_EQ(row->fpga, c.fpga);
        EXPECT_EQ(row->lcd, c.lcd);
    }
}

// A known subcat is not enough for a match: 3.0 is the tester row, but 3.1 gives null. Callers
// have to handle null as "keep the present settings".
TEST(AWG_Categorisation, IdentitiesWithoutARowChangeNothing) {
    const uint32_t no_row[][2] = {{7, 0}, {7, 1}, {3, 1}, {0, 0}, {1, 2}, {9, 0}, {200, 1}};
    for (const auto& k : no_row)
        EXPECT_EQ(awg_category(k[0], k[1]), nullptr) << k[0] << "." << k[1];
    // The identity of a module that was not found (all zero) matches no row.
    EXPECT_EQ(awg_category(0, 0), nullptr);
}

// The factor of four ties two columns of the table together: mux 4 needs 16 words, mux 8 needs 32
// and mux 16 needs 64. The row count is asserted first, so adding a row means updating this test
// as well.
TEST(AWG_Categorisation, WordsPerAddressIsFourTimesMuxExceptTheKbWithoutFpga) {
    size_t n = 0;
    const AWG_Category* rows = awg_categories(&n);
    ASSERT_EQ(n, 10u);
    for (size_t i = 0; i < n; ++i) {
        const AWG_Category& r = rows[i];
        // This row has mux 8 but 64 words per address, where the rule would give 32. It is picked
        // out by its key, since the other KB row follows the rule.
        if (r.subcat == 2 && r.aux_low == 2)
            EXPECT_EQ(r.word_per_address, 64);
        else
            EXPECT_EQ(r.word_per_address, 4 * r.mux_factor) << r.module_name << " row " << i;
    }
    // Only the tester row writes a line before it is applied.
    EXPECT_STREQ(awg_category(3, 0)->first_log, "DWG KB Tester\n");
    // A row without such a line holds null rather than an empty string, so test the pointer before
    // logging it.
    EXPECT_EQ(awg_category(5, 1)->first_log, nullptr);
}

// The steps include their upper bound: for ASIC 0x396 a depth of 64 still gives "r2 1", and 65
// moves on to "r2 3". Depths beyond 262144 share the last step, up to the largest 32-bit value.
// ASIC 0x3A2 has its own, coarser list, and a version without a list, such as 0x395, gives null.
TEST(Memory_Depth_Line, FirstStepAtOrAboveTheDepthByAsicVersion) {
    struct Case {
        uint32_t asic, v;
        const char* line;  // nullptr: nothing is sent
    } cases[] = {
        {0x396, 0, "r2 0"},       {0x396, 16, "r2 0"},      {0x396, 17, "r2 1"},
        {0x396, 64, "r2 1"},      {0x396, 65, "r2 3"},      {0x396, 1024, "r2 7"},
        {0x396, 4096, "r2 F"},    {0x396, 16384, "r2 1F"},  {0x396, 65536, "r2 3F"},
        {0x396, 262144, "r2 7F"}, {0x396, 262145, "r2 FF"}, {0x396, 0xFFFFFFFFu, "r2 FF"},
        {0x3A2, 16, "r2 8"},      {0x3A2, 100, "r2 9"},     {0x3A2, 4096, "r2 B"},
        {0x3A2, 5000, "r2 F"},    {0, 100, nullptr},        {0x395, 16, nullptr},
    };
    for (const Case& c : cases) {
        const char* got = memory_depth_line(c.asic, c.v);
        if (c.line == nullptr)
            EXPECT_EQ(got, nullptr) << std::hex << c.asic << " " << std::dec << c.v;
        else
            EXPECT_STREQ(got, c.line) << std::hex << c.asic << " " << std::dec << c.v;
    }
}

TEST(Over_Sampling, OnlyOneTwoAndFourHaveTheirOwnDivider) {
    struct Case {
        int16_t rate;
        const char* line;
        int16_t stored;
    } cases[] = {{1, "@div 1", 1}, {2, "@div 2", 2},  {3, "@div 1", 1}, {4, "@div 3", 4},
                 {0, "@div 1", 1}, {-4, "@div 1", 1}, {8, "@div 1", 1}};
    for (const Case& c : cases) {
        Over_Sampling o = over_sampling(c.rate);
        EXPECT_STREQ(o.line, c.line) << c.rate;
        EXPECT_EQ(o.stored, c.stored) << c.rate;
    }
}

// Ids without a count of their own get 128, which includes 0, the id of an unbound object, and 1,
// the id of the general AWG row.
TEST(Signature_Record_Count, ByModuleId) {
    const uint32_t cases[][2] = {
        {AWG_KE, 41}, {AWG_KB, 41}, {AWG_KC, 41},   {AWG_KA, 26}, {AWG_KD, 26},
        {DSM_KA, 31}, {DSM_KB, 31}, {DSM_KB_4, 31}, {DSM_KD, 31}, {DST_KA, 21},
        {WM_KA, 128}, {1, 128},     {0, 128},
    };
    for (const auto& c : cases) EXPECT_EQ(signature_record_count(c[0]), c[1]) << std::hex << c[0];
}

// KA and KD readings are halved in whole numbers, so 1001 gives 500. KC doubles at aux 1 only, KE
// at aux 1 and 2 but not 3, and KB passes the reading through.
TEST(Clock_Readback, ScaledByModuleAndAux) {
    const uint32_t cases[][4] = {
        // id, aux, measured, expected
        {AWG_KA, 0, 1000, 500}, {AWG_KA, 5, 1001, 500}, {AWG_KD, 0, 800, 400},
        {AWG_KC, 1, 600, 1200}, {AWG_KC, 0, 600, 600},  {AWG_KE, 1, 700, 1400},
        {AWG_KE, 2, 700, 1400}, {AWG_KE, 3, 700, 700},  {AWG_KB, 1, 900, 900},
    };
    for (const auto& c : cases)
        EXPECT_EQ(clock_readback_scaled(c[0], c[1], c[2]), c[3])
            << std::hex << c[0] << " aux " << c[1];
}

// Full scale is the top bit of the given width, so 12 bits give 1 << 11 = 0x800. Widths above 32
// are held at 32, and zero or negative widths give 0, so 33 reads back as 32 and -3 as 0.
TEST(Full_Scale, BitCountRoundTrip) {
    const struct {
        int32_t bits;
        uint32_t full_scale;
        int16_t read_back;
    } cases[] = {{12, 0x800, 12},       {1, 1, 1}, {16, 0x8000, 16}, {32, 0x80000000u, 32},
                 {33, 0x80000000u, 32}, {0, 0, 0}, {-3, 0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(full_scale_from_bits(c.bits), c.full_scale) << c.bits;
        EXPECT_EQ(full_scale_bits(full_scale_from_bits(c.bits)), c.read_back) << c.bits;
    }
    // Reading back counts up to the highest set bit and ignores the lower ones, which is why 0x801
    // is still 12 bits.
    EXPECT_EQ(full_scale_bits(0xFFFFFFFFu), 32);
    EXPECT_EQ(full_scale_bits(0x801), 12);
}

}  // namespace
