#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>

#include "files/JSYS.h"
#include "files/Utilities.h"
#include "support/Test_Support.h"

using namespace MOL;

namespace {

TEST(Bits, BitAndSetBit) {
    struct Bit_Case {
        uint32_t value;
        int n;
        uint32_t expected;
    } const bits[] = {{0x10, 4, 1}, {0x10, 3, 0}, {0x80000000u, 31, 1}, {0x7FFFFFFFu, 31, 0}};
    for (const auto& c : bits) EXPECT_EQ(bit(c.value, c.n), c.expected) << c.value << " " << c.n;

    struct Set_Case {
        uint32_t word;
        int n;
        int flag;
        uint32_t expected;
    } const sets[] = {{0xFF, 0, 0, 0xFE},
                      {0xFF, 8, 1, 0x1FF},
                      {0, 31, 1, 0x80000000u},
                      {0xF0, 4, 7, 0xF0},
                      {0xFFFFFFFFu, 31, 0, 0x7FFFFFFFu}};
    for (const auto& c : sets) {
        uint32_t w = c.word;
        set_bit(&w, c.n, c.flag);
        EXPECT_EQ(w, c.expected) << c.word << " " << c.n << " " << c.flag;
    }
}

TEST(Text_Helpers, StrasgnAndStringDelete) {
    char* text = nullptr;
    strasgn(&text, "first");
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "first");
    char* const held = text;
    strasgn(&text, nullptr);  // absent source: target unchanged
    EXPECT_EQ(text, held);
    string_delete(&text);
    EXPECT_EQ(text, nullptr);
    string_delete(&text);  // nothing held: harmless
    const char source[] = "second";
    strasgn(&text, source);
    EXPECT_NE(text, source);  // a copy, not the caller's text
    EXPECT_STREQ(text, "second");
    string_delete(&text);
}

TEST(Text_Helpers, PathsSplitOnEitherSeparator) {
    struct Case {
        const char* path;
        const char* folder;
        const char* name;
    } const cases[] = {{"a/b/c.wf", "a/b", "c.wf"},
                       {"D:\\Data\\x.wfa", "D:\\Data", "x.wfa"},
                       {"mixed\\dir/file", "mixed\\dir", "file"},
                       {"plain.txt", "", "plain.txt"},
                       {"/x.wfa", "/", "x.wfa"},  // right under the root
                       {"\\x.wfa", "\\", "x.wfa"}};
    for (const auto& c : cases) {
        EXPECT_EQ(path_folder(c.path), c.folder) << c.path;
        EXPECT_EQ(path_name(c.path), c.name) << c.path;
    }
    EXPECT_EQ(path_join("dir", "f.dat"), "dir/f.dat");
}

TEST(JSYS, ProgramFolderAndLocalTime) {
    zevra_test::Scratch_Dir dir;
    const std::time_t before = std::time(nullptr);
    JSYS env;
    const std::time_t after = std::time(nullptr);
    EXPECT_EQ(std::filesystem::path(env.program_folder), std::filesystem::current_path());
    bool matches = false;
    for (std::time_t t : {before, after}) {
        std::tm tm{};
        localtime_r(&t, &tm);
        matches = matches || (env.year == tm.tm_year + 1900 && env.month == tm.tm_mon + 1 &&
                              env.day == tm.tm_mday && env.hour == tm.tm_hour &&
                              env.minute == tm.tm_min && env.second == tm.tm_sec);
    }
    EXPECT_TRUE(matches) << env.year << "-" << env.month << "-" << env.day << " " << env.hour << ":"
                         << env.minute << ":" << env.second;
}

// The number reads of the importers against the C functions they stand for:
// the same value and the same end, plain digits or not.
TEST(Number_Reads, AsStrtoullAndStrtoll) {
    const char* const tokens[] = {"",
                                  "0",
                                  "7",
                                  "ff",
                                  "FF",
                                  "7fF 1",
                                  "0x1F",
                                  "0X1f",
                                  "0x",
                                  "0xg",
                                  "x1",
                                  "-1",
                                  "+7",
                                  "-ff",
                                  " 12",
                                  "\t5",
                                  "\v3",
                                  "g",
                                  "12g",
                                  "007",
                                  "fffffffffffffff",
                                  "ffffffffffffffff",
                                  "1ffffffffffffffff",
                                  "000000000000000000000001",
                                  "7fffffff",
                                  "80000000",
                                  "ffffffff",
                                  "100000000",
                                  "999999999999999999",
                                  "9999999999999999999",
                                  "99999999999999999999",
                                  "-9223372036854775808",
                                  "12.7",
                                  "1e3",
                                  "--1",
                                  "+-1"};
    for (const char* t : tokens) {
        char* c_end = nullptr;
        const char* end = nullptr;
        EXPECT_EQ(read_hex(t, &end), std::strtoull(t, &c_end, 16)) << "'" << t << "'";
        EXPECT_EQ(end, c_end) << "hex '" << t << "'";
        EXPECT_EQ(read_integer(t, &end), std::strtoll(t, &c_end, 10)) << "'" << t << "'";
        EXPECT_EQ(end, c_end) << "decimal '" << t << "'";
    }
}

TEST(EchoText, EscapesControlCharactersAndCutsLongText) {
    EXPECT_EQ(echo_text("plain 'text'"), "plain 'text'");
    EXPECT_EQ(echo_text("\x1b]0;title\x07"), "\\x1B]0;title\\x07");
    EXPECT_EQ(echo_text("a\nb\tc\rd\x7f"), "a\\nb\\tc\\rd\\x7F");
    EXPECT_EQ(echo_text(std::string("\0x", 2)), "\\x00x");
    EXPECT_EQ(echo_text("\xc3\xa9"), "\xc3\xa9");  // bytes past ASCII stay
    const std::string big(10000000, 'v');
    const std::string e = echo_text(big);
    EXPECT_EQ(e, std::string(ECHO_MAX, 'v') + "...(9999800 more characters)");
    EXPECT_EQ(echo_text("abcdef", 3), "abc...(3 more characters)");
}

}  // namespace
