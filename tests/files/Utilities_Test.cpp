#include <gtest/gtest.h>

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>

#include "files/Fast_Paths.h"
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

// What the log-line formatter appends, with the fast paths on and off,
// against snprintf of the same format and arguments; each case appends to
// text already there.
std::string c_format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string c_format(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    va_list copy;
    va_copy(copy, ap);
    const int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    std::string out(n > 0 ? static_cast<size_t>(n) + 1 : 1, '\0');
    std::vsnprintf(&out[0], out.size(), fmt, ap);
    va_end(ap);
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return "before|" + out;
}

std::string appended(bool fast, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
std::string appended(bool fast, const char* fmt, ...) {
    const MOL::Fast_Paths_Scope scope(fast);
    std::string out = "before|";
    va_list ap;
    va_start(ap, fmt);
    append_vprintf(out, fmt, ap);
    va_end(ap);
    return out;
}

TEST(Append_Printf, AsSnprintf) {
    struct Format_Case {
        const char* what;
        std::string fast, walk, c;
    };
#define FORMAT_CASE(...)                                                         \
    Format_Case {                                                                \
#__VA_ARGS__, appended(true, __VA_ARGS__), appended(false, __VA_ARGS__), \
            c_format(__VA_ARGS__)                                                \
    }
    const std::string long_folder(80, 'f');
    const Format_Case cases[] = {
        // The shapes of the definition and library log lines.
        FORMAT_CASE("%s=%08X\n", "DATALENGTH", 0x4000u),
        FORMAT_CASE("%s=%08X\n", "CHIRP2", 0xFFFFFFFFu),
        FORMAT_CASE("Waveform code: %d\n", -1),
        FORMAT_CASE("para_u[%2d]: %x\n", 3, 0xABCu),
        FORMAT_CASE("para_u[%2d]: %x\n", 12, 0u),
        FORMAT_CASE("%2d  --- %24s ", 7, "sine.wfa"),
        FORMAT_CASE("%2d  --- %24s ", 1000, "a_name_longer_than_twenty_four.wfa"),
        FORMAT_CASE("%64s\n", "/tmp/folder"),
        FORMAT_CASE("%64s\n", long_folder.c_str()),
        FORMAT_CASE("%24s|", ""),
        FORMAT_CASE("Warning: No %s Specified, Default (%s) is used!!\n", "MARKER[2].width", "0"),
        FORMAT_CASE("no conversion at all"),
        FORMAT_CASE("100%% of %u", 4000000000u),
        // Signs, widths and flags.
        FORMAT_CASE("%d %d %d %i", INT_MIN, INT_MAX, 0, -7),
        FORMAT_CASE("%05d|%05d|%05d", -42, 42, -123456),
        FORMAT_CASE("%-5d|%-8d|%0d|%-1d", -42, 5, 5, 123),
        FORMAT_CASE("%08x|%-8X|%X|%x", 0xBEEFu, 0xBEEFu, 0u, 0x7FFFFFFFu),
        FORMAT_CASE("%c%c%c", 'a', 0, 'z'),
        FORMAT_CASE("%-3c|%3c|", 'z', 'y'),
        FORMAT_CASE("%-12s|%12s|%s", "left", "right", "plain"),
        FORMAT_CASE("%300s|", "wide"),
        FORMAT_CASE("%s=%2000s|%d", "longer than the line buffer", "x", 5),
        // Other shapes go to the C library as a whole, also after a
        // conversion of the fixed shapes.
        FORMAT_CASE("%16.9E\n", 1.2345e8),
        FORMAT_CASE("para_d[%2d]: %16.9E\n", 1, -0.5),
        FORMAT_CASE("%s and then %E", "text", 2.0),
        FORMAT_CASE("%ld %lu %zu", -5L, 5UL, size_t{9}),
        FORMAT_CASE("%+d % d %#x %.3s", 5, 5, 255u, "abcdef"),
        FORMAT_CASE("%*d|%-*d", 6, 42, 6, 42),
        FORMAT_CASE("%5000d|", 1),
        FORMAT_CASE("%300.1f|", 1.25),
    };
#undef FORMAT_CASE
    for (const Format_Case& c : cases) {
        EXPECT_EQ(c.fast, c.c) << c.what;
        EXPECT_EQ(c.walk, c.c) << c.what;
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
