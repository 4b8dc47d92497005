// The sample file reader every front-end uses: what it makes of .npy, .csv
// and .uda bytes, and what it refuses, each refusal naming the fault.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <zevra/AWG_API.h>
#include <zevra/Sample_File.h>

#include "support/Test_Support.h"

namespace {

// A .npy file of version 1 (or 2) with the header text given and the raw
// little-endian values of T.
template <class T>
std::string npy(const std::string& descr, const std::string& shape, const std::vector<T>& values,
                int version = 1) {
    // The shape is taken as text and is not checked against values, so a caller can build a file
    // whose header and data disagree, as several refusal rows do.
    std::string header =
        "{'descr': '" + descr + "', 'fortran_order': False, 'shape': " + shape + ", }";
    // The prefix is 6 bytes of magic, 2 of version and a header length of 2 bytes, or 4 from
    // version 2 on. Blanks then pad the header until prefix, header and line feed fill a multiple
    // of 64. For "<i2" and "(3,)" the text has 57 characters: 10 + 57 + 1 = 68, so 60 blanks bring
    // it to 128 and the stored length is 118.
    const size_t prefix = version == 1 ? 10 : 12;
    while ((prefix + header.size() + 1) % 64 != 0) header += ' ';
    header += '\n';
    std::string out = "\x93NUMPY";
    out += static_cast<char>(version);
    // The minor version is added as a character, since a string literal holding just a zero byte
    // would append nothing.
    out += '\0';
    const size_t n = header.size();
    // The length goes out low byte first and counts the padding and the line feed.
    out += static_cast<char>(n & 0xFF);
    out += static_cast<char>((n >> 8) & 0xFF);
    // Version 2 has a four-byte length. Its upper two bytes are zero for any header shorter than
    // 65536 bytes, as these are.
    if (version != 1) out += std::string(2, '\0');
    out += header;
    for (const T& v : values) {
        char b[sizeof(T)];
        // memcpy takes the bytes in the host's order, so the data matches a "<" descriptor on a
        // little-endian host. A ">" in descr changes the header text alone, not the data.
        std::memcpy(b, &v, sizeof(T));
        out.append(b, sizeof(T));
    }
    return out;
}

std::string sine_npy() {
    return npy<float>("<f4", "(4,)", {0.0f, 1.0f, 0.0f, -1.0f});
}

struct Read_Case {
    const char* name;
    std::string kind;
    std::string bytes;
    bool integers;
    std::vector<double> values;  // codes or levels
    std::vector<uint8_t> markers;
};

// GoogleTest finds this overload by the argument's type and prints the name of the case, where it
// would otherwise dump the bytes of the struct.
void PrintTo(const Read_Case& c, std::ostream* os) {
    *os << c.name;
}

class Reads : public testing::TestWithParam<Read_Case> {};

TEST_P(Reads, TheSamplesOfTheFile) {
    const Read_Case& c = GetParam();
    MOL::Sample_File f;
    std::string why;
    ASSERT_TRUE(MOL::read_sample_file(c.bytes, c.kind, f, why)) << why;
    EXPECT_EQ(f.integers, c.integers);
    // Codes are widened to double so that one values column can serve both kinds. Every 16-bit
    // code is exact in a double, so plain equality works.
    std::vector<double> got;
    if (f.integers)
        got.assign(f.codes.begin(), f.codes.end());
    else
        got = f.levels;
    EXPECT_EQ(got, c.values);
    EXPECT_EQ(f.markers, c.markers);
    EXPECT_EQ(f.size(), c.values.size());
}

// The int64 row uses both ends of the 16-bit range. In a .csv one value with a fraction makes the
// whole file levels, so the 0 and -1 beside 0.5 are levels too. A second unnamed column holds
// markers, while named columns are found by name in either order. A .uda without #hex is read as
// hex: 800 is 2048. The scaled row fits a full scale of 2048 with the fraction dropped: 1 * 2048 *
// 0.8 = 1638.4 gives 1638, and 2 * 2048 * 0.8 = 3276.8 gives 3276.
INSTANTIATE_TEST_SUITE_P(
    Sample_File, Reads,
    testing::Values(
        Read_Case{"npy_int16",
                  "npy",
                  npy<int16_t>("<i2", "(3,)", {0, 2048, 4095}),
                  true,
                  {0, 2048, 4095},
                  {}},
        Read_Case{
            "npy_negative_int8", "npy", npy<int8_t>("|i1", "(2,)", {-5, 7}), true, {-5, 7}, {}},
        Read_Case{
            "npy_uint8", "npy", npy<uint8_t>("|u1", "(2,)", {200, 255}), true, {200, 255}, {}},
        Read_Case{"npy_int64",
                  "npy",
                  npy<int64_t>("<i8", "(2,)", {-32768, 32767}),
                  true,
                  {-32768, 32767},
                  {}},
        Read_Case{"npy_uint32", "npy", npy<uint32_t>("<u4", "(1,)", {4095}), true, {4095}, {}},
        Read_Case{"npy_float32", "npy", sine_npy(), false, {0, 1, 0, -1}, {}},
        Read_Case{"npy_float64_version_2",
                  "npy",
                  npy<double>("<f8", "(2,)", {0.25, -0.5}, 2),
                  false,
                  {0.25, -0.5},
                  {}},
        Read_Case{"npy_kind_with_dot_and_capitals",
                  ".NPY",
                  npy<int16_t>("<i2", "(1,)", {9}),
                  true,
                  {9},
                  {}},
        Read_Case{"csv_codes", "csv", "0\n100\r\n4095\n", true, {0, 100, 4095}, {}},
        Read_Case{"csv_levels", "csv", "0\n0.5\n-1\n1e-1\n", false, {0, 0.5, -1, 0.1}, {}},
        Read_Case{"csv_codes_and_markers",
                  "csv",
                  "10, 1\n20, 7\n\n30, 0\n",
                  true,
                  {10, 20, 30},
                  {1, 7, 0}},
        // What `zevra samples --format csv` prints reads back.
        Read_Case{
            "csv_of_zevra_samples", "csv", "n,code\n0,2048\n1,2443\n", true, {2048, 2443}, {}},
        Read_Case{"csv_named_columns",
                  "csv",
                  "marker,level\n4,0.5\n2,-0.5\n",
                  false,
                  {0.5, -0.5},
                  {4, 2}},
        Read_Case{"csv_unnamed_header", "csv", "my wave\n1\n2\n", true, {1, 2}, {}},
        Read_Case{"uda_plain_hex_lines", "uda", "800\nFFF\n0\n", true, {2048, 4095, 0}, {}},
        Read_Case{"uda_with_markers",
                  "uda",
                  "; made by hand\n#type=5\n#hex=1\n800 1\nfff 7\n",
                  true,
                  {2048, 4095},
                  {1, 7}},
        Read_Case{"uda_decimal", "uda", "#type=1\n#hex=0\n100\n-3\n", true, {100, -3}, {}},
        // type 3: (level + 1) * full scale * 0.8, as the importer scales it
        Read_Case{"uda_levels_scaled", "uda", "#type=3\n#hex=0\n0\n1\n", true, {1638, 3276}, {}},
        Read_Case{"uda_comments_and_blocks",
                  "uda",
                  "1\n{ a block\n}\n2 ; two\n;x\n3\n",
                  true,
                  {1, 2, 3},
                  {}}),
    [](const testing::TestParamInfo<Read_Case>& i) { return std::string(i.param.name); });

// says is searched for within the reason, so a row pins the part that matters and leaves the rest
// of the wording free.
struct Refusal_Case {
    const char* name;
    std::string kind;
    std::string bytes;
    const char* says;  // part of the reason
};

void PrintTo(const Refusal_Case& c, std::ostream* os) {
    *os << c.name;
}

class Refuses : public testing::TestWithParam<Refusal_Case> {};

TEST_P(Refuses, WithTheReason) {
    const Refusal_Case& c = GetParam();
    MOL::Sample_File f;
    // The output starts with known codes, so that a refusal which had already cleared or filled it
    // would show up below.
    f.codes = {1, 2, 3};
    std::string why;
    EXPECT_FALSE(MOL::read_sample_file(c.bytes, c.kind, f, why));
    EXPECT_NE(why.find(c.says), std::string::npos) << why;
    EXPECT_EQ(f.codes, (std::vector<int16_t>{1, 2, 3}));  // out is left as it was
}

// Drops the last n bytes of a copy. n must not exceed the length, as the unsigned subtraction
// would wrap. Cutting 1 byte from three int16 values leaves 5 of the 6 data bytes, so the last
// sample is incomplete.
std::string cut(std::string s, size_t n) {
    s.resize(s.size() - n);
    return s;
}

// Not a number and infinity have no literal, so the rows below take them from here. The cast to
// float for the "<f4" row keeps the infinity.
const double NaN = std::numeric_limits<double>::quiet_NaN();
const double INF = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Sample_File, Refuses,
    testing::Values(
        Refusal_Case{"unknown_kind", "wav", "RIFF", "unknown sample file kind 'wav'"},
        // A header naming only the index column leaves no column for the
        // samples (the sample_file fuzz target read past the line's cells).
        Refusal_Case{"csv_header_of_the_index_only", "csv", "n\n5\n",
                     "line 1: the header has no column for the samples"},
        Refusal_Case{"npy_without_magic", "npy", "0\n1\n2\n3\n4\n5\n", "not a .npy file"},
        Refusal_Case{"npy_2d", "npy", npy<int16_t>("<i2", "(2, 2)", {1, 2, 3, 4}),
                     "1-D array, not of shape (2, 2)"},
        Refusal_Case{"npy_column", "npy", npy<int16_t>("<i2", "(2, 1)", {1, 2}), "1-D"},
        Refusal_Case{"npy_scalar", "npy", npy<int16_t>("<i2", "()", {1}), "1-D"},
        Refusal_Case{"npy_big_endian", "npy", npy<int16_t>(">i2", "(1,)", {1}),
                     "'>i2' is not taken"},
        Refusal_Case{"npy_half_float", "npy", npy<int16_t>("<f2", "(1,)", {1}),
                     "'<f2' is not taken"},
        Refusal_Case{"npy_complex", "npy", npy<double>("<c8", "(1,)", {1}), "'<c8' is not taken"},
        Refusal_Case{"npy_bool", "npy", npy<uint8_t>("|b1", "(1,)", {1}), "'|b1' is not taken"},
        Refusal_Case{"npy_cut_data", "npy", cut(npy<int16_t>("<i2", "(3,)", {1, 2, 3}), 1),
                     ".npy data is cut"},
        Refusal_Case{"npy_cut_header", "npy", npy<int16_t>("<i2", "(3,)", {1, 2, 3}).substr(0, 40),
                     ".npy header is cut"},
        Refusal_Case{"npy_longer_than_shape", "npy", npy<int16_t>("<i2", "(2,)", {1, 2, 3}),
                     "longer than its shape"},
        Refusal_Case{"npy_nan", "npy", npy<double>("<f8", "(2,)", {0.0, NaN}), "sample 1 is NaN"},
        Refusal_Case{"npy_infinity", "npy", npy<float>("<f4", "(1,)", {float(-INF)}),
                     "sample 0 is -infinity"},
        Refusal_Case{"npy_beyond_16_bits", "npy", npy<int32_t>("<i4", "(2,)", {0, 100000}),
                     "sample 1 is 100000, not a DAC code"},
        Refusal_Case{"npy_empty", "npy", npy<int16_t>("<i2", "(0,)", {}), "holds no sample"},
        Refusal_Case{"npy_more_than_a_module_holds", "npy",
                     npy<int8_t>("|i1", "(8388609,)", std::vector<int8_t>(8388609)),
                     "more than the largest module memory (8388608)"},
        Refusal_Case{"npy_version_4", "npy", "\x93NUMPY\x04" + std::string(40, '\0'), "version 4"},
        Refusal_Case{"csv_2d", "csv", "1,2,3\n4,5,6\n", "not a 2-D table"},
        // Under a header that names none of its three columns as well.
        Refusal_Case{"csv_2d_under_a_header", "csv", "x,y,z\n1,2,3\n4,5,6\n",
                     "line 1: 3 columns in the header, none named"},
        Refusal_Case{"csv_not_a_number", "csv", "1\nabc\n3\n", "line 2: 'abc' is not a number"},
        Refusal_Case{"csv_nan", "csv", "0.5\nnan\n", "sample 1 is NaN"},
        Refusal_Case{"csv_marker_beyond_7", "csv", "1,9\n", "markers '9' are not 0 to 7"},
        Refusal_Case{"csv_ragged", "csv", "1,0\n2\n", "line 2: 1 columns where the file has 2"},
        Refusal_Case{"csv_empty", "csv", "\n\n", "holds no sample"},
        Refusal_Case{"csv_header_only", "csv", "n,code\n", "holds no sample"},
        Refusal_Case{"uda_bad_type", "uda", "#type=9\n1\n", "type 9 is not 1, 2 or 3"},
        Refusal_Case{"uda_not_a_number", "uda", "#hex=0\n1\nxyz\n",
                     "sample 1: 'xyz' is not a number"},
        Refusal_Case{"uda_marker_beyond_7", "uda", "#type=5\n1 8\n", "markers 8 are not 0 to 7"},
        Refusal_Case{"uda_no_sample", "uda", "#type=1\n; nothing\n", "holds no sample"}),
    [](const testing::TestParamInfo<Refusal_Case>& i) { return std::string(i.param.name); });

// Capitals in the extension do not matter, and an extension on a folder does not count:
// "folder.npy/file" has no kind.
TEST(Sample_File, KindFromTheName) {
    EXPECT_EQ(MOL::sample_file_kind("a/b/wave.NPY"), "npy");
    EXPECT_EQ(MOL::sample_file_kind("x.csv"), "csv");
    EXPECT_EQ(MOL::sample_file_kind("user_define_forKE.uda"), "uda");
    EXPECT_EQ(MOL::sample_file_kind("sine.wfa"), "");
    EXPECT_EQ(MOL::sample_file_kind("folder.npy/file"), "");
}

TEST(Sample_File, AFileOnDiskNamesItselfInTheReason) {
    zevra_test::Scratch_Dir dir;
    zevra_test::write_file("bad.csv", "1\nzz\n");
    MOL::Sample_File f;
    std::string why;
    EXPECT_FALSE(MOL::read_sample_file_at("bad.csv", f, why));
    // The whole text is compared here: the path as it was given, a colon, then the reason that the
    // reader of bytes gives.
    EXPECT_EQ(why, "bad.csv: line 2: 'zz' is not a number");
    EXPECT_FALSE(MOL::read_sample_file_at("absent.npy", f, why));
    EXPECT_NE(why.find("absent.npy: cannot be read"), std::string::npos) << why;
    // No sine.wfa is written in this folder, yet the reason is the kind and not a failed read, so
    // the name is judged before the file is opened.
    EXPECT_FALSE(MOL::read_sample_file_at("sine.wfa", f, why));
    EXPECT_NE(why.find("not a sample file"), std::string::npos) << why;
    zevra_test::write_file("good.npy", sine_npy());
    // f and why have been through three refusals by now, and a good file must still read into
    // them.
    ASSERT_TRUE(MOL::read_sample_file_at("good.npy", f, why)) << why;
    EXPECT_EQ(f.levels, (std::vector<double>{0, 1, 0, -1}));
}

// A .uda with more samples than the process may allocate is refused as out
// of memory, not as a file holding no sample. The child process runs under
// an address-space limit a little above what it already uses.
TEST(Sample_File, AUdaPastTheMemoryIsRefusedAsOutOfMemory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's shadow memory needs no address-space limit";
#else
    // 24 * 1024 * 1024 lines of two bytes make about 48 MiB of text. It is built in the parent,
    // ahead of the limit, so that the child has it in memory already when it measures its size.
    std::string bytes = "#hex=0\n";
    for (int i = 0; i < 24 * 1024 * 1024; ++i) bytes += "1\n";
    // The limit cannot be undone for the rest of the run, as the hard limit is lowered too. It is
    // therefore set in the child that EXPECT_EXIT starts, and the test program itself is not
    // affected.
    const auto child = [&bytes] {
        // The first number in statm is the size of the process in pages. It stays 0 if the file
        // cannot be read, which ends the child with code 2 below.
        long pages = 0;
        if (FILE* f = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
            std::fclose(f);
        }
        // The size in bytes, with 4096 to a page, plus 32 MiB of headroom. The codes alone would
        // need 25165824 * 2 bytes = 48 MiB, which does not fit.
        const rlim_t limit = static_cast<rlim_t>(pages) * 4096 + (32u << 20);
        const rlimit r{limit, limit};
        // Exit code 2 means that the limit could not be set up, and 1 that the reader gave the
        // wrong answer. _Exit leaves without running destructors or exit handlers, which belong to
        // the parent's test run.
        if (pages == 0 || setrlimit(RLIMIT_AS, &r) != 0) std::_Exit(2);
        MOL::Sample_File f;
        std::string why;
        const bool read = MOL::read_sample_file(bytes, "uda", f, why);
        std::_Exit(!read && why.find("out of memory") != std::string::npos ? 0 : 1);
    };
    EXPECT_EXIT(child(), testing::ExitedWithCode(0), "");
#endif
}

}  // namespace
