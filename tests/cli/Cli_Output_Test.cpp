// Output the user asked for and did not get: a traffic trace or a log that
// cannot be opened or stops part-way (a full disk) is named once on standard
// error and the command exits 1.
#include <gtest/gtest.h>

#include <string>

#include "Cli_Run.h"
#include "support/Test_Support.h"

using namespace zevra_test;

namespace {

// Runs zevra with trace, log and capture targets that cannot be opened or fill up, and checks that
// the loss is named on standard error and ends in exit code 1. The failures come from special
// paths such as /dev/full, or from Cli_Env::file_blocks, which limits the size of files the child
// process writes. A run with a writable trace serves as the counterpart. The last test is about
// messages that echo hostile or huge input.
const std::string EXAMPLE = ZEVRA_SOURCE_DIR "/examples/sine_markers.wfa";
// Uses EXAMPLE, so it must stay below it: constants in one source file are initialized from top to
// bottom.
const std::string DOWNLOAD = "download " + EXAMPLE + " awg 7 -q --log-dir logs";

// The search resumes one character after each hit, so overlapping hits count too: "aa" occurs
// twice in "aaa".
size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// The env text goes into the shell command unquoted, so one string can hold two assignments, as
// the full_device_pcapng case does.
struct Lost_Trace {
    const char* name;
    const char* env;       // ZEVRA_TRACE and the like
    const char* expected;  // on standard error
};

// Lets GoogleTest show a case by its name; without it the raw bytes of the struct would be
// printed.
std::ostream& operator<<(std::ostream& os, const Lost_Trace& c) {
    return os << c.name;
}

class Cli_Lost_Trace : public ::testing::TestWithParam<Lost_Trace> {};

TEST_P(Cli_Lost_Trace, DownloadNamesTheTraceOnceAndExits1) {
    Scratch_Dir dir;
    // A regular file, so that a_file/t.pcapng fails with "Not a directory".
    write_file("a_file", "x");
    Cli_Env env;
    env.extra = GetParam().env;
    const Cli_Run r = zevra(DOWNLOAD, env);
    EXPECT_EQ(r.rc, 1) << r.err;
    EXPECT_TRUE(contains(r.err, GetParam().expected)) << r.err;
    EXPECT_EQ(count(r.err, "zevra download:"), 1u) << r.err;
    // The download itself went in.
    EXPECT_TRUE(contains(r.out, "status 0x03: ARMED BURST_MODE")) << r.out;
}

// The a_directory case relies on the command creating its log folder "logs" before it opens the
// trace of the same name. The case names become part of the test names, so they must be unique and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Traces, Cli_Lost_Trace,
    ::testing::Values(
        Lost_Trace{"missing_folder", "ZEVRA_TRACE=/proc/nope/t.txt",
                   "zevra download: cannot open the trace /proc/nope/t.txt: No such file or "
                   "directory"},
        Lost_Trace{"a_directory", "ZEVRA_TRACE=logs", "Is a directory"},
        Lost_Trace{"not_a_folder", "ZEVRA_TRACE=a_file/t.pcapng", "Not a directory"},
        Lost_Trace{"full_device_text", "ZEVRA_TRACE=/dev/full",
                   "cannot write the trace /dev/full: No space left on device"},
        Lost_Trace{"full_device_pcapng", "ZEVRA_TRACE=/dev/full ZEVRA_TRACE_FORMAT=pcapng",
                   "cannot write the trace /dev/full: No space left on device"}),
    [](const ::testing::TestParamInfo<Lost_Trace>& i) { return std::string(i.param.name); });

TEST(Cli_Output, ATraceCutByAFullDiskIsNamed) {
    for (const char* name : {"t.txt", "t.pcapng"}) {
        Scratch_Dir dir;
        Cli_Env env;
        env.extra = std::string("ZEVRA_TRACE=") + name;
        env.file_blocks = 64;  // 32 KiB of a trace of about 400 KiB
        const Cli_Run r = zevra("download " + EXAMPLE + " awg 7 -q --log-dir logs", env);
        EXPECT_EQ(r.rc, 1) << name << "\n" << r.err;
        EXPECT_TRUE(contains(r.err, std::string("cannot write the trace "))) << name << "\n"
                                                                             << r.err;
        EXPECT_TRUE(contains(r.err, "File too large")) << r.err;
        EXPECT_EQ(count(r.err, "zevra download:"), 1u) << r.err;
    }
}

TEST(Cli_Output, LogsOnAFullDiskAreNamed) {
    Scratch_Dir dir;
    Cli_Env env;
    // The limit holds for each file separately and also applies to the shell run below, which
    // reuses env.
    env.file_blocks = 4;  // 2 KiB per file: the function log of a download is larger
    const Cli_Run r = zevra(DOWNLOAD, env);
    EXPECT_EQ(r.rc, 1) << r.err;
    EXPECT_TRUE(contains(r.err, "zevra download: cannot write the log ")) << r.err;
    EXPECT_TRUE(contains(r.err, "/logs/")) << r.err;
    EXPECT_TRUE(contains(r.err, ": File too large")) << r.err;
    EXPECT_EQ(count(r.err, "zevra download:"), 1u) << r.err;

    // The shell alike.
    env.input = "!arm\n:status\n";
    const Cli_Run s = zevra("shell awg 7 --log-dir logs", env);
    EXPECT_EQ(s.rc, 1) << s.err;
    EXPECT_TRUE(contains(s.err, "zevra shell: cannot write the log ")) << s.err;
}

TEST(Cli_Output, ConvertingIntoAFileThatTakesNothingFails) {
    Scratch_Dir dir;
    Cli_Env env;
    env.extra = "ZEVRA_TRACE=t.txt";
    // Listing with a trace switched on yields a real trace file for the conversions.
    ASSERT_EQ(zevra("list", env).rc, 0);
    const Cli_Run r = zevra("trace convert t.txt /dev/full");
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.err,
              "zevra trace convert: cannot write the capture /dev/full: No space left on "
              "device\n");

    env.file_blocks = 1;
    std::string big;
    // The limit of one block applies to the child process alone, so the test itself can still
    // write this larger file. The 200 copies make the capture outgrow the limit.
    for (int i = 0; i < 200; ++i) big += read_file("t.txt");
    write_file("big.txt", big);
    const Cli_Run cut = zevra("trace convert big.txt big.pcapng", env);
    EXPECT_EQ(cut.rc, 1);
    EXPECT_TRUE(contains(cut.err, "cannot write the capture big.pcapng: File too large"))
        << cut.err;
}

TEST(Cli_Output, AHealthyRunSaysNothingMore) {
    Scratch_Dir dir;
    Cli_Env env;
    env.extra = "ZEVRA_TRACE=t.pcapng";
    const Cli_Run r = zevra(DOWNLOAD, env);
    EXPECT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.err, "");
}

}  // namespace

namespace {

// Messages that echo input show no control character raw and cut what they
// echo: a trace line setting the terminal's title, a 10 MB value.
TEST(Cli_Echo, ControlCharactersAreEscapedAndLongValuesCut) {
    Scratch_Dir dir;
    write_file("t.txt", "OPEN 5168:0100\n\x1b]0;owned\x07 3: 01\n");
    const Cli_Run r = zevra("trace convert t.txt t.pcapng");
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\x07'), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("\\x1B]0;owned\\x07"), std::string::npos) << r.err;

    // The trailing x makes the value 10000001 characters long and no number. The message keeps 200
    // of them and reports the other 9999801. The text goes through standard input, as it would be
    // too long for a command line.
    const std::string huge(10 * 1000 * 1000, '7');
    Cli_Env env;
    env.input = ":loop_count " + huge + "x\n:loop_count \x1b[2J\n:" + huge + "\n";
    const Cli_Run s = zevra("shell awg 7 --log-dir logs", env);
    EXPECT_EQ(s.rc, 1);
    // Three lines are refused, two of them with huge text, so the bound shows that the unknown
    // property name is cut as well.
    EXPECT_LT(s.err.size(), 2000u) << s.err.substr(0, 300);
    EXPECT_NE(s.err.find("...(9999801 more characters)"), std::string::npos)
        << s.err.substr(0, 600);
    EXPECT_EQ(s.err.find('\x1b'), std::string::npos);
    EXPECT_NE(s.err.find("bad value '\\x1B[2J' for loop_count"), std::string::npos) << s.err;
}

}  // namespace
