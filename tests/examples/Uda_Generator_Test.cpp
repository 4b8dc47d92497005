/*
 * Runs the built uda_generator program and checks its exit status, its console text and the .uda
 * file it writes. The suite setup runs the program once and keeps the file's lines, the sample
 * lines among them and the console text in static members, which the fixture's tests only read.
 * Samples are found by position: entry n of the sample list is taken as sample n. The case of a
 * path that cannot be opened runs the program again in a scratch directory of its own, outside the
 * fixture.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "support/Test_Support.h"

namespace {

// std::getline drops the newline and gives no extra empty entry for a final one, so the size
// equals the number of text lines.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

class Uda_Generator : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // Static, so the directory object outlives this function instead of being destroyed when
        // the setup returns.
        static zevra_test::Scratch_Dir dir;
        std::string cmd = std::string(ZEVRA_BINARY_DIR) + "/uda_generator > out.txt";
        status = std::system(cmd.c_str());
        lines = split_lines(zevra_test::read_file("user_define_forKE.uda"));
        console = zevra_test::read_file("out.txt");
        // Index of every sample line by its sample number.
        for (size_t k = 0; k < lines.size(); ++k)
            if (!lines[k].empty() && lines[k][0] != ';' && lines[k][0] != '#')
                samples.push_back(lines[k]);
    }
    // Joins the line's first five characters, the value and marker digit, with the index formatted
    // from i: sample 16 gives "FFF 1|    16". The comma operator makes buf the operand only after
    // snprintf has filled it. An index past the last sample throws from at().
    static std::string line_of(int i) {
        char buf[64];
        return samples.at(static_cast<size_t>(i)).substr(0, 5) + "|" +
               (std::snprintf(buf, sizeof buf, "%6d", i), buf);
    }
    // Starts at -1, so a setup that never ran the program cannot pass for exit status 0.
    static inline int status = -1;
    static inline std::vector<std::string> lines, samples;
    static inline std::string console;
};

TEST_F(Uda_Generator, WritesHeaderSectionsAndEverySample) {
    EXPECT_EQ(status, 0);
    // Five header lines (the last opens the head section), then the body
    // and tail section lines.
    ASSERT_EQ(lines.size(), 9216u + 7u);
    EXPECT_EQ(lines[0], ";---- User-Defined for BenchMarking for 16 banks");
    EXPECT_EQ(lines[1], "#type=5");
    EXPECT_EQ(lines[2], "#hex=1");
    EXPECT_EQ(lines[3], ";---- User Defined File Generator Example");
    EXPECT_EQ(lines[4], ";---- Head");
    // Each section line shifts the samples after it by one: 5 lines precede sample 0 and 6 precede
    // sample 512. The head thus holds 512 samples, the body 8448 and the tail the last 256.
    EXPECT_EQ(lines[5 + 512], ";---- Body");
    EXPECT_EQ(lines[6 + 8960], ";---- Tail");
    EXPECT_EQ(lines[5], "7FF 0\t; [     0]");
    EXPECT_EQ(
        console,
        "User-Defined for Bench Marking ...\nThe .uda file has been generated in your program "
        "folder. \nPlease use the GUI to download that file to your module.\n");
}

TEST_F(Uda_Generator, ValuesAndMarkersAtMarkedIndices) {
    struct Case {
        int i;
        const char* value_marker;
    } cases[] = {
        {0, "7FF 0"},    {16, "FFF 1"},   {32, "7FF 0"},   {48, "000 1"},   {512, "7FF 0"},
        {576, "000 0"},  {639, "FC0 0"},  {640, "000 0"},  {672, "FFF 0"},  {768, "7FF 0"},
        {704, "7FF 0"},  {720, "FFF 0"},  {751, "07F 0"},  {767, "77F 0"},  {9168, "FFF 3"},
        {9169, "F7F 2"}, {9152, "7FF 1"}, {9151, "77F 0"}, {9200, "000 3"}, {9215, "77F 2"},
    };
    for (const Case& c : cases) {
        char want[64];
        std::snprintf(want, sizeof want, "%s|%6d", c.value_marker, c.i);
        EXPECT_EQ(line_of(c.i), want) << "sample " << c.i;
    }
}

// A plain TEST needs its own suite name, since GoogleTest does not let TEST and TEST_F share one.
TEST(Uda_Generator_Path, UnwritablePathReportsAndExitsZero) {
    zevra_test::Scratch_Dir dir;
    std::string cmd = std::string(ZEVRA_BINARY_DIR) + "/uda_generator no/such/dir/x.uda > out.txt";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_EQ(zevra_test::read_file("out.txt"),
              "User-Defined for Bench Marking ...\nError in Opening File\n");
}

}  // namespace
