#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "firmware/Intel_HEX.h"
#include "support/Hex_Builder.h"
#include "support/Test_Support.h"

using namespace MOL;
using namespace zevra_test;

namespace {

TEST(Intel_HEX, ReadsRecordsInEitherCaseAndAnyLineEnd) {
    Scratch_Dir dir;
    std::string lower = hex_data(0x1FF0, {0xAB, 0xCD, 0xEF});
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    // A checksum written by hand anchors the builder: 02 bytes at 0x0000, type 00, 12 34.
    write_file("fw.hex", ":020000001234B8\n" + lower + "\r\n\n" + hex_record(0, 0x04, {0, 0}) +
                             "\r" + hex_data(0x2000, {1}) + "  \n" + hex_eof() + "\n\n");
    Intel_HEX h;
    ASSERT_TRUE(h.read("fw.hex")) << h.error_line << ": " << h.error;
    ASSERT_EQ(h.records().size(), 5u);
    const HEX_Record& r = h.records()[1];
    EXPECT_EQ(r.line, 2);
    EXPECT_EQ(r.address, 0x1FF0);
    EXPECT_EQ(r.count, 3);
    EXPECT_EQ(r.data, (std::vector<uint8_t>{0xAB, 0xCD, 0xEF}));
    EXPECT_EQ(r.text, lower.substr(1));
    EXPECT_EQ(h.records()[0].data, (std::vector<uint8_t>{0x12, 0x34}));
    EXPECT_EQ(h.records()[3].address, 0x2000);
    EXPECT_EQ(h.records()[3].line, 5);
    EXPECT_EQ(h.records()[4].type, Intel_HEX::END_OF_FILE);
}

TEST(Intel_HEX, RefusesUnsoundFilesNamingTheLine) {
    const std::string good = hex_data(0x0000, {1, 2, 3});
    std::string bad_sum = hex_data(0x0010, {1, 2, 3});
    bad_sum.back() = bad_sum.back() == '0' ? '1' : '0';
    std::string bad_digit = hex_data(0x0010, {1, 2, 3});
    bad_digit[9] = 'G';
    std::string short_count = hex_data(0x0010, {1, 2, 3});
    short_count.erase(9, 2);  // one data byte fewer than the count says
    struct Case {
        const char* what;
        std::string file;
        int line;
    };
    const Case cases[] = {
        {"checksum", hex_file({good, bad_sum, hex_eof()}), 2},
        {"digit", hex_file({good, bad_digit, hex_eof()}), 2},
        {"count", hex_file({good, short_count, hex_eof()}), 2},
        {"too short", hex_file({good, ":0000", hex_eof()}), 2},
        {"no end of file", hex_file({good, good}), 3},
        {"empty file", "", 1},
        {"unknown type", hex_file({hex_record(0, 0x06, {}), hex_eof()}), 1},
        {"end of file with data", hex_file({good, hex_record(0, 0x01, {1})}), 2},
        {"crosses into external memory", hex_file({good, hex_data(0x1FFE, {1, 2, 3}), hex_eof()}),
         2},
        {"beyond 64K", hex_file({hex_data(0xFFFE, {1, 2, 3}), hex_eof()}), 1},
        {"extended linear address", hex_file({hex_record(0, 0x04, {0, 1}), good, hex_eof()}), 1},
        {"extended segment address", hex_file({hex_record(0, 0x02, {0x10, 0}), good, hex_eof()}),
         1},
        {"record after end of file", hex_file({good, hex_eof(), good}), 3},
        {"text outside a record", hex_file({good, "0300000001020300", hex_eof()}), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scratch_Dir dir;
        write_file("fw.hex", c.file);
        Intel_HEX h;
        EXPECT_FALSE(h.read("fw.hex"));
        EXPECT_EQ(h.error_line, c.line) << h.error;
        EXPECT_FALSE(h.error.empty());
    }
}

TEST(Intel_HEX, RecordsAtTheRegionEdgesAreAccepted) {
    Scratch_Dir dir;
    write_file("fw.hex",
               hex_file({hex_data(0x1FFF, {1}), hex_data(0x1FFE, {1, 2}), hex_data(0xFFFF, {9}),
                         hex_record(0, 0x05, {0, 0, 0, 0}), hex_eof()}));
    Intel_HEX h;
    EXPECT_TRUE(h.read("fw.hex")) << h.error_line << ": " << h.error;
    EXPECT_EQ(h.records().size(), 5u);
}

TEST(Intel_HEX, MissingFileIsRefused) {
    Scratch_Dir dir;
    Intel_HEX h;
    EXPECT_FALSE(h.read("absent.hex"));
    EXPECT_EQ(h.error_line, 0);
    EXPECT_TRUE(h.records().empty());
}

}  // namespace
