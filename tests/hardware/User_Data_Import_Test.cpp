/*
 * Writes small sample files, imports them into a USER_DATA object and checks the words, markers,
 * counts and log lines that come out. A text goes to disk through import_text and on to
 * import_user_data, and data and control then read the channel back one sample at a time through
 * the getters. Every test has its own directory, log and object, but inside a test the channels
 * keep their contents from one import to the next, and the checks on refused and missing files
 * depend on that. The log is read after it has been closed.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include <sys/stat.h>
#include <string>
#include <vector>

#include "files/Fast_Paths.h"
#include "hardware/USER_DATA.h"
#include "log/MY_LOG.h"
#include "support/File_Capture.h"
#include "support/Test_Support.h"

using MOL::USER_DATA;

namespace {

// The clock sets the scale of type 2 and 6 values, where a frequency becomes its share of the
// clock times 2^32: 500000000 is a quarter of 2 GHz and gives 0x40000000.
constexpr double CLOCK_2GHZ = 2000000000.0;
// Used by types 3 and 7. The expected words fit (v + 1) * 0.8 * 2048 with the fraction cut: -1, 0
// and 1 give 0, 1638 and 3276.
constexpr uint32_t FULL_SCALE = 0x800;

// Members are constructed in this order and destroyed in reverse, so dir outlives log and ud, and
// log is there before ud is built from it.
class User_Data_Import : public ::testing::Test {
  protected:
    zevra_test::Scratch_Dir dir;
    MOL::MY_LOG log;
    USER_DATA ud{log};

    // Each call overwrites the same in.uda and returns the importer's own count, so a test can
    // compare that count with what the channel holds.
    int32_t import_text(const std::string& text, int32_t ch = 0, double clock = CLOCK_2GHZ) {
        zevra_test::write_file("in.uda", text);
        return ud.import_user_data(ch, "in.uda", clock, FULL_SCALE);
    }
    std::vector<uint32_t> data(int32_t ch = 0) const {
        std::vector<uint32_t> v;
        for (uint32_t i = 0; i < ud.user_size(ch); ++i) v.push_back(ud.user_sample(ch, i));
        return v;
    }
    // The length comes from the sample count and not from the markers. A channel without markers
    // therefore gives zeros, and callers check user_has_markers separately.
    std::vector<uint32_t> control(int32_t ch = 0) const {
        std::vector<uint32_t> v;
        for (uint32_t i = 0; i < ud.user_size(ch); ++i) v.push_back(ud.user_marker(ch, i));
        return v;
    }
    // Closing first makes sure that the written lines are in the file. It may be called more than
    // once in a test: the refusal loop imports and reads the log again each time round.
    std::string log_text() {
        log.close();
        return zevra_test::read_file("MY_LOG.log");
    }
};

using Words = std::vector<uint32_t>;

}  // namespace

// Without a header the type is 1 and numbers are hexadecimal; types 5, 6 and 7 convert like 1, 2
// and 3 but add a marker column. A header line after the first sample is an ordinary line that
// does not parse, so it repeats the word before it: zz, 5, #type=5, 6 gives 0, 5, 5, 6 without
// markers.
TEST_F(User_Data_Import, HeaderColumnsAndConversions) {
    struct Case {
        const char* name;
        const char* text;
        Words data;
        bool has_control;
        Words control;
    } cases[] = {
        {"marker column and comment",
         "#type=5\n#hex=1\n7FF 1\t; first sample\n",
         {0x7FF},
         true,
         {1}},
        {"keys are case-insensitive", "#TYPE=5\n#HEX=1\n7ff 1\n", {0x7FF}, true, {1}},
        {"blank before = is another key", "#type =5\n7FF 1\n", {0x7FF}, false, {}},
        {"blanks after = are skipped",
         "  #type= 6\n#hex=0\n500000000 3\n",
         {0x40000000},
         true,
         {3}},
        {"fraction of a header value is cut", "#type=5.9\n0x7FF 2\n", {0x7FF}, true, {2}},
        {"no header: type 1, hex", "10\n20\r\n", {0x10, 0x20}, false, {}},
        {"comments, empty lines and blocks are not samples",
         "; head\n\n1\n\n; between\n\r\n2\n{3\n4}\n5",
         {1, 2, 5},
         false,
         {}},
        {"marker column missing gives 0", "#type=5\n7FF\n800 4\n", {0x7FF, 0x800}, true, {0, 4}},
        {"type 1 ignores a marker column", "#type=1\n7FF 1\n", {0x7FF}, false, {}},
        {"type 2 at 2 GHz, hex", "#type=2\n1DCD6500\n", {0x40000000}, false, {}},
        {"type 2 at 2 GHz, decimal", "#type=2\n#hex=0\n500000000\n", {0x40000000}, false, {}},
        {"type 3 with full scale 0x800", "#type=3\n#hex=0\n-1\n0\n1\n", {0, 1638, 3276}, false, {}},
        {"type 3 from signed hex words", "#type=3\nFFFFFFFF\n0\n1\n", {0, 1638, 3276}, false, {}},
        {"decimal type 1 truncates", "#hex=0\n12.7\n-5\n", {12, 0xFFFFFFFB}, false, {}},
        {"decimal marker column", "#type=7\n#hex=0\n0 10\n", {1638}, true, {10}},
        {"blank-only lines are not samples", "1\n   \t \n,,\n2\n \n", {1, 2}, false, {}},
        {"value that does not parse keeps the one before",
         "7FF\nzz\n801\n",
         {0x7FF, 0x7FF, 0x801},
         false,
         {}},
        {"a first value that does not parse gives 0",
         "zz\n5\n#type=5\n6\n",
         {0, 5, 5, 6},
         false,
         {}},
        {"the converted word is kept", "#type=3\n#hex=0\n0\nx\n", {1638, 1638}, false, {}},
        {"unknown keys are ignored", "#name=abc\n#type\n#hex=1\n7\n", {7}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases load channel 0 of the same object, so every import also has to replace the
        // data and the marker flag left by the case before.
        EXPECT_EQ(import_text(c.text), static_cast<int32_t>(c.data.size()));
        EXPECT_EQ(data(), c.data);
        EXPECT_EQ(ud.user_has_markers(0), c.has_control);
        if (c.has_control) {
            EXPECT_EQ(control(), c.control);
        }
    }
}

TEST_F(User_Data_Import, LogsNameChannelAndSize) {
    EXPECT_EQ(import_text("1\n2\n3\n", 1), 3);
    EXPECT_EQ(ud.user_size(1), 3u);
    EXPECT_EQ(ud.user_size(0), 0u);
    EXPECT_EQ(
        log_text(),
        "import_user_data filename: in.uda\nimport_user_data ch: 1\nimport_user_data::size = 3\n");
}

TEST_F(User_Data_Import, RefusedFilesKeepTheEarlierData) {
    struct Case {
        const char* text;
        const char* why;
    } cases[] = {
        {"#type=4\n1\n", "type 4"},   {"#type=0\n1\n", "type 0"}, {"#type=8\n1\n", "type 8"},
        {"#type=-3\n1\n", "type -3"}, {"#hex=2\n1\n", "hex 2"},   {"#hex=-1\n1\n", "hex -1"},
        {"#type=abc\n1\n", "type"},   {"#hex=\n1\n", "hex"},      {"#type=+\n1\n", "type"},
    };
    // Gives the channel data and markers that each refused file must leave alone. It is an ASSERT
    // because the loop proves nothing without them.
    ASSERT_EQ(import_text("#type=5\nA 1\nB 2\n"), 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(import_text(c.text), 0);
        EXPECT_EQ(data(), (Words{0xA, 0xB}));
        EXPECT_EQ(control(), (Words{1, 2}));
        const std::string text = log_text();
        // The log grows with every case, so the search runs from the end to find the latest
        // refusal, and the reason is looked for from there on.
        const size_t refused = text.rfind("import_user_data refused: ");
        ASSERT_NE(refused, std::string::npos);
        EXPECT_NE(text.find(c.why, refused), std::string::npos) << text.substr(refused);
    }
}

TEST_F(User_Data_Import, NothingToImport) {
    ASSERT_EQ(import_text("1\n2\n"), 2);
    // A channel other than 0 and 1 touches nothing.
    EXPECT_EQ(import_text("7\n", 2), 0);
    EXPECT_EQ(import_text("7\n", -1), 0);
    EXPECT_EQ(data(0), (Words{1, 2}));
    EXPECT_EQ(ud.user_size(1), 0u);
    // A file with a header only, or none at all, leaves the count at 0.
    EXPECT_EQ(import_text("#type=5\n#hex=1\n; no samples\n"), 0);
    EXPECT_EQ(ud.user_size(0), 0u);
    ASSERT_EQ(import_text("3\n"), 1);
    // A missing file differs from a refused one: the count drops to 0 instead of the earlier
    // sample staying, and reading index 0 then gives 0.
    EXPECT_EQ(ud.import_user_data(0, "missing.uda", CLOCK_2GHZ, FULL_SCALE), 0);
    EXPECT_EQ(ud.user_size(0), 0u);
    EXPECT_EQ(ud.user_sample(0, 0), 0u);
}

TEST_F(User_Data_Import, StreamFileOfTwoByteUnits) {
    // Units are stored low byte first, with the sample in the low 12 bits and the marker in the
    // top 4. FF 1F is 0x1FFF, giving 0xFFF and marker 1; 34 82 is 0x8234, giving 0x234 and marker
    // 8.
    zevra_test::write_file("in.udas", std::string("\xFF\x1F\x34\x82\x77", 5));
    EXPECT_EQ(ud.import_user_data_stream(1, "in.udas"), 2);  // the odd last byte is ignored
    EXPECT_EQ(data(1), (Words{0xFFF, 0x234}));
    EXPECT_EQ(control(1), (Words{1, 8}));
    EXPECT_TRUE(ud.user_has_markers(1));

    zevra_test::write_file("empty.udas", "");
    EXPECT_EQ(ud.import_user_data_stream(1, "empty.udas"), 0);
    EXPECT_EQ(ud.user_size(1), 0u);
    EXPECT_EQ(ud.import_user_data_stream(1, "missing.udas"), 0);
    EXPECT_EQ(ud.import_user_data_stream(5, "in.udas"), 0);
    const std::string text = log_text();
    const std::string first =
        "import_user_data_stream filename: in.udas\nimport_user_data_stream ch: 1\n"
        "import_user_data_stream::size = 2\n";
    // Only the beginning is compared, because the later imports add lines of their own.
    EXPECT_EQ(text.substr(0, first.size()), first);
}

// What is not a regular file imports as one that cannot be opened: 0
// samples and the size line, the channel as it was, and no wait on a FIFO.
// A stream's length once came from seeking to its end: a directory gave a
// count of 0xFFFFFFFF and an allocation of 32 GB. A file whose length reads
// as 0 (under /proc) is read to its end.
TEST_F(User_Data_Import, WhatIsNotARegularFileImportsNothing) {
    // Puts two samples in channel 0, so that the size of 0 checked in the loop is a result of the
    // import and not the starting state.
    ASSERT_EQ(import_text("1\n2\n"), 2);
    ASSERT_EQ(::mkdir("folder.udas", 0700), 0);
    ASSERT_EQ(::mkdir("folder.uda", 0700), 0);
    // Nobody writes to these pipes. Opening one for reading in the ordinary way would block until
    // a writer came, and the test would hang.
    ASSERT_EQ(::mkfifo("pipe.udas", 0600), 0);
    ASSERT_EQ(::mkfifo("pipe.uda", 0600), 0);
    for (const char* f : {"folder.udas", "pipe.udas"}) {
        EXPECT_EQ(ud.import_user_data_stream(0, f), 0) << f;
        EXPECT_EQ(ud.user_size(0), 0u) << f;
    }
    for (const char* f : {"folder.uda", "pipe.uda"}) {
        for (const bool fast : {true, false}) {
            MOL::set_fast_paths(fast);
            EXPECT_EQ(ud.import_user_data(0, f, CLOCK_2GHZ, FULL_SCALE), 0) << f;
        }
    }
    // The switch is global, so it is turned on again for whatever runs next.
    MOL::set_fast_paths(true);
    const std::string text = log_text();
    EXPECT_NE(text.find("import_user_data_stream filename: folder.udas\nimport_user_data_stream "
                        "ch: 0\nimport_user_data_stream::size = 0\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("size = -1"), std::string::npos) << text;

    std::string status = zevra_test::read_file("/proc/self/status");
    ASSERT_GT(status.size(), 2u);
    const int32_t n = ud.import_user_data_stream(1, "/proc/self/status");
    EXPECT_GT(n, 0);
    // Only the first unit is compared, since the rest of this file can change between two reads.
    // It starts with "Na", or 4E 61, which gives 0x4E + 1 * 256 = 0x14E.
    EXPECT_EQ(ud.user_sample(1, 0), static_cast<uint8_t>(status[0]) + (status[1] & 0x0F) * 256u);
}

TEST_F(User_Data_Import, BulkCopies) {
    const uint32_t d[3] = {5, 6, 7}, m[3] = {1, 2, 4};
    ud.bulk_dump(0, d, m, 3);
    EXPECT_EQ(data(), (Words{5, 6, 7}));
    EXPECT_EQ(control(), (Words{1, 2, 4}));
    ud.bulk_dump(0, d, 2);  // drops the marker words
    EXPECT_EQ(data(), (Words{5, 6}));
    EXPECT_FALSE(ud.user_has_markers(0));
    EXPECT_EQ(ud.user_marker(0, 0), 0u);
    EXPECT_EQ(ud.user_sample(0, 2), 0u);  // beyond the count
    // Channel 3 does not exist: the copy is ignored and its size reads as 0.
    ud.bulk_dump(3, d, 3);
    EXPECT_EQ(ud.user_size(3), 0u);
    // The plain sample list stays empty.
    EXPECT_TRUE(ud.list_empty());
    EXPECT_EQ(ud.list_value(0), 0u);
}

TEST_F(User_Data_Import, DebugDumpListsChannelsWithData) {
    const uint32_t d[2] = {0x12, 0xABC}, m[2] = {3, 0};
    // Channel 0 stays empty and must not appear in the dump. Each line has the index in decimal,
    // the word as eight hexadecimal digits and the marker.
    ud.bulk_dump(1, d, m, 2);
    EXPECT_EQ(zevra_test::written_by([&](FILE* f) { ud.debugdump(f); }),
              "\tUSER_DATA[1]\n\t\t       0 00000012 3\n\t\t       1 00000ABC 0\n");
}

TEST_F(User_Data_Import, ExampleGeneratorFileImportsWithItsMarkers) {
    std::string cmd = std::string(ZEVRA_BINARY_DIR) + "/uda_generator example.uda > /dev/null";
    // The generator has to succeed first, because everything below reads the file it writes.
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    ASSERT_EQ(ud.import_user_data(0, "example.uda", CLOCK_2GHZ, FULL_SCALE), 9216);
    ASSERT_TRUE(ud.user_has_markers(0));
    struct Case {
        uint32_t i, value, marker;
    } cases[] = {{0, 0x7FF, 0},    {16, 0xFFF, 1},   {48, 0x000, 1},   {639, 0xFC0, 0},
                 {672, 0xFFF, 0},  {9151, 0x77F, 0}, {9152, 0x7FF, 1}, {9168, 0xFFF, 3},
                 {9169, 0xF7F, 2}, {9215, 0x77F, 2}};
    for (const Case& c : cases) {
        EXPECT_EQ(ud.user_sample(0, c.i), c.value) << "sample " << c.i;
        EXPECT_EQ(ud.user_marker(0, c.i), c.marker) << "sample " << c.i;
    }
    // Markers: 7 in the head and 5 in the tail carry 1, 61 tail samples carry
    // 2 and two carry 3.
    int count[4] = {0, 0, 0, 0};
    // The mask keeps the index inside the four counters whatever marker is read.
    for (uint32_t i = 0; i < 9216; ++i) ++count[ud.user_marker(0, i) & 3];
    EXPECT_EQ(count[1], 12);
    EXPECT_EQ(count[2], 61);
    EXPECT_EQ(count[3], 2);
}

// Numbers the fast reads leave to the C functions, and those they read
// themselves, give the same samples with the fast paths on and off.
TEST_F(User_Data_Import, TrickyNumbersImportAlikeOnBothPaths) {
    const char* const files[] = {
        "#type=5\n0x1F 0x2\n-1 +3\n+7\t-1\nfffffffffffffff 7\nffffffffffffffff 1\n"
        "1ffffffffffffffffff 2\n000000000000000000000007 3\n12g 4\n0X 5\n7fffffff\n80000000 1\n",
        "#type=7\n#hex=0\n-5 -1\n+12 +3\n999999999999999999 9999999999999999999\n"
        "99999999999999999999 1\n007 008\n12.7 1e3\n-0 --1\n",
        "#type=2\n#hex=0\n1e9\n-2.5e8\n0x10\n"};
    for (const char* text : files) {
        SCOPED_TRACE(text);
        Words on_data, on_control;
        // The slow path has to go first, since its result is the reference that the fast round is
        // compared with.
        for (const bool fast : {false, true}) {
            MOL::Fast_Paths_Scope scope(fast);
            // A refused import would leave the channel unchanged and make the two rounds agree for
            // nothing, so at least one sample is required.
            ASSERT_GT(import_text(text), 0);
            if (!fast) {
                on_data = data();
                on_control = control();
            } else {
                EXPECT_EQ(data(), on_data);
                EXPECT_EQ(control(), on_control);
            }
        }
    }
}
