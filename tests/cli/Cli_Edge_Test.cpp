// Edge cases of the zevra commands: inputs that are not files, what `words`
// lists by default, the bound on what the waveform commands compute, and a
// demo that runs from anywhere and checks everything before it writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Cli_Run.h"
#include "support/Test_Support.h"

using namespace zevra_test;

namespace {

// The macro has to expand to a string literal, as it is joined to the path beside it. The tests
// run in scratch folders, so the example is named by way of the source tree.
const std::string EXAMPLE = ZEVRA_SOURCE_DIR "/examples/sine_markers.wfa";

// Counts line feeds, so a last line without one is not counted.
size_t lines(const std::string& text) {
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

TEST(Cli_Edge, ADirectoryIsRefusedWhereAFileIsRead) {
    Scratch_Dir dir;
    std::filesystem::create_directory("defs");
    // Each command reads its file by a different route, so each has to refuse the directory
    // itself, with code 1 and nothing on standard output.
    const char* commands[] = {
        "samples defs",        "words defs --model AWG_KA", "plot defs -o p.svg",
        "download defs awg 7", "firmware info defs",        "firmware load defs --sn 7",
    };
    for (const char* args : commands) {
        const Cli_Run r = zevra(args);
        EXPECT_EQ(r.rc, 1) << args << "\n" << r.out << r.err;
        EXPECT_EQ(r.out, "") << args;
        EXPECT_TRUE(contains(r.err, "defs: is a directory")) << args << "\n" << r.err;
        // Refused before anything is bound or written.
        EXPECT_EQ(folder_entries(), std::vector<std::string>{"defs"}) << args;
    }
}

TEST(Cli_Edge, WordsListWhatTheDownloadWrites) {
    Scratch_Dir dir;
    // 0x11 samples at 16 per address: 2 addresses hold samples, the download
    // writes 4 (a multiple of 4).
    write_file("short.wfa",
               "NAME=S\nWAVEFORM_CODE=1\nDATALENGTH=11\nDELAY=0\nPARA_N_U=1\nPARA_U0=1\n");
    const Cli_Run r = zevra("words short.wfa --model AWG_KE");
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(lines(r.out), 4u) << r.out;
    // The search starts one before the final line feed and so finds the one that ends the line
    // before. What follows is the start of the last line: addresses count from 0, so the fourth is
    // 000003.
    EXPECT_EQ(r.out.substr(r.out.rfind('\n', r.out.size() - 2) + 1, 7), "000003 ");
    // Four addresses are written, 0 to 3, so starting at 3 leaves one.
    EXPECT_EQ(lines(zevra("words short.wfa --model AWG_KE --first 3").out), 1u);
    EXPECT_TRUE(contains(zevra("words --help").out,
                         "By default the addresses a download writes are listed"));
    EXPECT_TRUE(contains(zevra("words --help").out, "number of addresses listed"));
    EXPECT_TRUE(contains(zevra("words --help").out,
                         "channel A leaves w2 and w5 alone, channel B w0 and w3"));
    EXPECT_TRUE(contains(zevra("help").out,
                         "memory words of every address a download of a definition file writes"));
}

TEST(Cli_Edge, ComputingIsBoundedUnlessAskedFor) {
    Scratch_Dir dir;
    // FFFFFFFF is 4294967295 samples. samples and plot count them as they are, while words counts
    // whole addresses of 16 samples: 268435456 of them make 4294967296, one more than 32 bits can
    // hold.
    write_file("huge.wfa",
               "NAME=H\nWAVEFORM_CODE=1\nDATALENGTH=FFFFFFFF\nDELAY=0\nPARA_N_U=1\nPARA_U0=1\n");
    const struct {
        std::string args;
        int rc;
        const char* err;
    } cases[] = {
        {"samples huge.wfa", 1,
         "zevra samples: the request covers 4294967295 samples, more than 8388608"},
        {"plot huge.wfa -o p.svg", 1, "zevra plot: the request covers 4294967295 samples"},
        {"words huge.wfa --model AWG_KE", 1, "zevra words: the request covers 4294967296 samples"},
        {"samples huge.wfa --count 3", 0, ""},
        {"words huge.wfa --model AWG_KE --first 7 --count 1", 0, ""},
        {"samples " + EXAMPLE + " --max-samples 100", 1,
         "more than 100 (the largest module memory); use --count, "
         "or --max-samples N to compute more"},
        {"samples " + EXAMPLE + " --max-samples=4096", 0, ""},
        {"plot " + EXAMPLE + " --max-samples 2047 -o p.svg", 1, "covers 2048 samples"},
    };
    // The example has 2048 samples, so a limit of 2047 is the largest that refuses it, and 4096
    // lets it through. Both ways of writing the option, with a blank and with an equals sign, are
    // covered by the rows.
    for (const auto& c : cases) {
        const Cli_Run r = zevra(c.args);
        EXPECT_EQ(r.rc, c.rc) << c.args << "\n" << r.err;
        EXPECT_TRUE(contains(r.err, c.err)) << c.args << "\n" << r.err;
        if (c.rc != 0) {
            EXPECT_EQ(r.out, "") << c.args;
        }
    }
    // Both plot rows name p.svg and both are refused, so the file must not exist even as an empty
    // one.
    EXPECT_FALSE(file_exists("p.svg"));
    EXPECT_EQ(lines(zevra("samples huge.wfa --count 3").out), 3u);
    EXPECT_EQ(lines(zevra("samples " + EXAMPLE + " --max-samples=4096").out), 2048u);
}

// DATALENGTH and DELAY that add up past 2^32: nothing pads the record down
// to a few addresses; the download is refused and nothing is sent.
TEST(Cli_Edge, ALengthAndDelayPast32BitsAreRefused) {
    Scratch_Dir dir;
    // The sum is 0xFFFFFFF0 + 0x20 = 0x100000010, which 32 bits would reduce to 0x10, a single
    // address of 16 samples. Counted in full it takes 268435457 addresses, rounded up to 268435460
    // as a multiple of 4, which gives the 4294967360 samples named below.
    write_file("wrap.wfa",
               "NAME=W\nWAVEFORM_CODE=1\nDATALENGTH=FFFFFFF0\nDELAY=00000020\nPARA_N_U=1\n"
               "PARA_U0=1\n");
    const Cli_Run d = zevra("download wrap.wfa awg 7 --json");
    EXPECT_EQ(d.rc, 1) << d.out << d.err;
    EXPECT_TRUE(contains(d.out, "\"words_sent\": 0, ")) << d.out;
    EXPECT_TRUE(contains(d.out, "\"downloaded\": false, \"download_failure\": \"out of uPages"))
        << d.out;
    const Cli_Run w = zevra("words wrap.wfa --model AWG_KE");
    EXPECT_EQ(w.rc, 1);
    EXPECT_TRUE(contains(w.err, "zevra words: the request covers 4294967360 samples")) << w.err;
    // A small --count keeps the request within the bound, so the same record can still be looked
    // at in part.
    EXPECT_EQ(zevra("words wrap.wfa --model AWG_KE --count 2").rc, 0);
}

// A user page the module does not have is an error naming its pages, in
// the shell and on the download's --page (AWG_KE: 15 pages, DSM_KB: 7).
TEST(Cli_Edge, APageTheModuleDoesNotHaveIsRefused) {
    Scratch_Dir dir;
    const Cli_Run d = zevra("download " + EXAMPLE + " awg 7 --page 16");
    EXPECT_EQ(d.rc, 1);
    EXPECT_TRUE(contains(d.err,
                         "zevra download: --page 16: user page 16 is not one of the "
                         "module's pages 0-14"))
        << d.err;
    EXPECT_FALSE(contains(d.out, "downloading")) << d.out;
    // 14 is the last page, so this fixes the upper edge of the range from the inside.
    EXPECT_EQ(zevra("download " + EXAMPLE + " awg 7 --page 14").rc, 0);

    // In the first row a second command reads the page back: it is still 0, so the refused request
    // changed nothing. The shell also goes on after the error and yet ends with code 1, although
    // its last command succeeded.
    const struct {
        const char *family, *sn, *bus, *input, *err, *out;
        int rc;
    } cases[] = {
        {"awg", "7", "AWG_KE:7", ":user_page 16\n:user_page\n",
         "user_page: user page 16 is not one of the module's pages 0-14\n", "user_page = 0\n", 1},
        {"awg", "7", "AWG_KE:7", ":select_user_page -1\n",
         "select_user_page: user page -1 is not one of the module's pages 0-14\n", "", 1},
        {"awg", "7", "AWG_KE:7", ":user_page 14\n:user_page\n", "", "user_page = 14\n", 0},
        {"dsm", "3", "DSM_KB:3", ":user_page 7\n",
         "user_page: user page 7 is not one of the module's pages 0-6\n", "", 1},
    };
    // The environment is made anew for each row, so neither the bus nor the input of one row
    // carries over to the next.
    for (const auto& c : cases) {
        Cli_Env env;
        env.bus = c.bus;
        env.input = c.input;
        const Cli_Run r = zevra(std::string("shell ") + c.family + " " + c.sn, env);
        EXPECT_EQ(r.rc, c.rc) << c.input << r.err;
        EXPECT_EQ(r.err, c.err) << c.input;
        EXPECT_TRUE(contains(r.out, c.out)) << c.input << r.out;
    }
}

TEST(Cli_Edge, NonFiniteClocksAreRefused) {
    Scratch_Dir dir;
    // 1e999 is too large for a double and becomes infinite when read. 0 and -1 are finite but are
    // refused with the same message. The code is 2 here, unlike the 1 for a request that is too
    // large.
    for (const char* clock : {"inf", "nan", "-1", "0", "1e999"}) {
        const Cli_Run r = zevra("samples " + EXAMPLE + " --count 1 --clock " + clock);
        EXPECT_EQ(r.rc, 2) << clock;
        EXPECT_TRUE(contains(r.err, "--clock: bad clock")) << r.err;
    }
}

// The demo needs nothing but the program: a copy of it in an empty folder,
// run from another empty folder, loads the example it holds.
TEST(Cli_Edge, DemoRunsFromAnywhere) {
    Scratch_Dir dir;
    std::filesystem::create_directories("bin");
    std::filesystem::create_directories("work");
    std::filesystem::copy_file(ZEVRA_BINARY_DIR "/zevra", "bin/zevra");
    // The program runs inside work, so the paths, the redirections included, start with ".." to
    // land beside it. XDG_STATE_HOME points into the scratch folder so that the check for a state
    // folder at the end can see whether the demo wrote there.
    const std::string cmd =
        "cd work && XDG_STATE_HOME=../state ZEVRA_SIM= ../bin/zevra demo --out ../out "
        "> ../out.txt 2> ../err.txt";
    // On failure both captured outputs are printed, since the redirection keeps them out of the
    // test's own output.
    ASSERT_EQ(std::system(cmd.c_str()), 0) << read_file("out.txt") << read_file("err.txt");
    const std::string out = read_file("out.txt");
    EXPECT_TRUE(contains(out, "load sine_markers.wfa (built into the program)")) << out;
    EXPECT_TRUE(contains(out, "the module holds exactly the image the host computed")) << out;
    // The log folder is reported as an absolute path, the plot as it was given on the command
    // line.
    EXPECT_TRUE(contains(out, "logs go to " + dir.path() + "/out, the plot to ../out/demo.svg"))
        << out;
    EXPECT_TRUE(folder_entries("work").empty());
    EXPECT_TRUE(file_exists("out/demo.svg"));
    EXPECT_TRUE(file_exists("out/AWG_KE_SN007_function.log"));
    EXPECT_TRUE(file_exists("out/AWG_module_API.log"));
    // With --out given, the logs belong in that folder, so the state folder must not even be
    // created.
    EXPECT_FALSE(file_exists("state"));
}

TEST(Cli_Edge, DemoChecksBeforeItWrites) {
    Scratch_Dir dir;
    // plain is an ordinary file, so it can neither serve as a folder nor have one made below it.
    write_file("plain", "");
    const struct {
        const char* bus;
        const char* args;
        int rc;
        const char* err;
    } cases[] = {
        {"", "demo --out plain/sub", 1, "plain/sub: "},
        {"", "demo --log-dir plain", 1, "plain: is not a directory"},
        {"DSM_KB:3", "demo", 1,
         "the first module on the virtual bus, DSM_KB SN 3, is not an AWG module"},
        {"NOPE:1", "demo", 2, "unknown model 'NOPE'"},
    };
    for (const auto& c : cases) {
        Cli_Env env;
        env.bus = c.bus;
        const Cli_Run r = zevra(c.args, env);
        EXPECT_EQ(r.rc, c.rc) << c.args << r.out << r.err;
        EXPECT_TRUE(contains(r.err, c.err)) << c.args << "\n" << r.err;
        EXPECT_EQ(r.out, "") << c.args;
        // The listing must be the same as before the run, so a refused demo may not leave an
        // output folder or a log behind.
        EXPECT_EQ(folder_entries(), std::vector<std::string>{"plain"}) << c.args;
    }
}

}  // namespace
