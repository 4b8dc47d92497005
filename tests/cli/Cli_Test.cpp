// The zevra shell, download and demo commands, run as a user runs them, on
// the virtual module.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "Cli_Run.h"
#include "support/Test_Support.h"

using namespace zevra_test;

namespace {

// Both output streams together, as a terminal shows them.
struct Combined {
    // 0 when the run went through, 1 when a shell line, a file or the download itself was refused,
    // 2 when the command line or the name of the virtual bus was.
    int rc;
    // Standard error is in here too, so a test can look for an error message and ordinary output
    // in one string.
    std::string out;
};

// The tests below call this function by its unqualified name, which hides the runner of the same
// name in Cli_Run.h. An empty bus is passed on as it is and leaves ZEVRA_SIM off.
Combined zevra(const std::string& args, const std::string& input = "",
               const std::string& bus = "AWG_KE:7") {
    Cli_Env env;
    env.input = input;
    env.bus = bus;
    env.merged = true;
    // The qualified name reaches the runner in Cli_Run.h. With merged set, r.out already holds
    // both streams, so r.err is not carried over.
    const Cli_Run r = zevra_test::zevra(args, env);
    return Combined{r.rc, r.out};
}

TEST(Zevra_Shell, PropertyLinesAndParserLines) {
    // The log folder "." and the file read at the end are relative names that meet in this
    // directory, so the object has to exist before the first run and live until the last read.
    Scratch_Dir dir;
    const Combined r =
        zevra("shell awg 7 --log-dir .",
              ":loop_count 300\n:loop_count\n:nosuch 1\n:sync_T1 5\n:sync_T1\n:loop_count abc\n"
              ":module_name_string\n:wv_full_scale 12\n:wv_full_scale\n!arm\n:help\n");
    EXPECT_EQ(r.rc, 1);  // two lines were refused
    // These follow the order of the input lines. What is read back need not be what was set: 300
    // comes back as 44, which is 300 - 256, and a sync_T1 of 5 comes back as 6.
    const char* expected[] = {
        "awg: AWG_KE SN 7, AWG_KE Firmware\n",
        "loop_count = 44\n",
        "unknown property 'nosuch' (:help lists them)\n",
        "sync_T1 = 6\n",
        "bad value 'abc' for loop_count (u32): not a whole number\n",
        "module_name_string = AWG_KE\n",
        "wv_full_scale = 12\n",
        "  :Clock_Frequency",
    };
    // Each search starts where the previous match began, so the answers must appear in input
    // order. The assertion has to end the test on a miss, since npos would otherwise become the
    // next starting point.
    size_t at = 0;
    for (const char* e : expected) {
        size_t f = r.out.find(e, at);
        ASSERT_NE(f, std::string::npos) << e << "\n---\n" << r.out;
        at = f;
    }
    // The parser line reached the module's command log with the family tag.
    EXPECT_NE(read_file("AWG_KE_SN007_API.log").find("AWG CMD: !arm\n"), std::string::npos);
}

TEST(Zevra_Shell, PlainErrors) {
    Scratch_Dir dir;
    // The messages are compared with the whole output, not searched for in it, so one extra line
    // printed on either stream fails the case.
    const struct {
        const char* args;
        const char* message;
    } cases[] = {
        {"shell", "zevra shell: FAMILY is required (see 'zevra shell --help')\n"},
        {"shell xyz 7",
         "zevra shell: FAMILY: unknown family 'xyz' (known: awg, dsm, dst, dsm2, syn, wm, fhm) "
         "(see "
         "'zevra shell --help')\n"},
        {"shell awg seven",
         "zevra shell: SN: bad serial number 'seven' (see 'zevra shell --help')\n"},
    };
    for (const auto& c : cases) {
        const Combined r = zevra(c.args);
        EXPECT_EQ(r.rc, 2) << c.args;
        EXPECT_EQ(r.out, c.message) << c.args;
    }
    // Serial number 9 is well formed but not on the bus, so this is exit code 1 and not 2. The
    // shell still runs its input: the unbound object answers :module_id with 0.
    const Combined unbound = zevra("shell awg 9", ":module_id\n");
    EXPECT_EQ(unbound.rc, 1);
    EXPECT_NE(unbound.out.find("awg: no module with serial number 9 (the object stays unbound)\n"),
              std::string::npos)
        << unbound.out;
    EXPECT_NE(unbound.out.find("module_id = 0\n"), std::string::npos);
}

TEST(Zevra_Shell, ClockOutsideTheModuleRangeIsRefused) {
    Scratch_Dir dir;
    // Four lines try to set a clock and the last only reads it. The 2000000000 it prints shows
    // that none of the refused values replaced the 2 GHz in force. Both limits are exclusive: 0
    // itself is refused.
    const Combined r = zevra("shell awg 7",
                             ":Clock_Frequency 1e300\n:Clock_Frequency -5\n:Clock_Frequency 0\n"
                             ":Clock 1e300\n:Clock_Frequency\n");
    EXPECT_EQ(r.rc, 1);  // refused lines
    for (const char* line : {"bad value '1e300' for Clock_Frequency (f64): must be below 12.8 GHz "
                             "(the last signature slot)\n",
                             "bad value '-5' for Clock_Frequency (f64): must be above 0 Hz\n",
                             "bad value '0' for Clock_Frequency (f64): must be above 0 Hz\n",
                             "bad value '1e300' for Clock (f64): must be below 12.8 GHz",
                             "Clock_Frequency = 2000000000\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\n" << r.out;
}

TEST(Zevra_Download, LoadsDownloadsAndArms) {
    Scratch_Dir dir;
    const Combined r =
        zevra("download " ZEVRA_SOURCE_DIR "/examples/sine_markers.wfa awg 7 --clock 2e9");
    EXPECT_EQ(r.rc, 0) << r.out;
    EXPECT_NE(r.out.find("bound to AWG_KE SN 7\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("(2048 samples) at 2e+09 Hz\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("] 100%\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("status 0x"), std::string::npos) << r.out;

    // The cases with code 2 name x.wfa, which is never created, yet the message is about the
    // argument: the command line is checked before the file is opened. Code 1 means that the
    // arguments were good and the file, the module or the download failed.
    const struct {
        const char* args;
        int rc;
        const char* message;
    } cases[] = {
        {"download missing.wfa awg 7", 1, "zevra download: missing.wfa: no such file\n"},
        {"download " ZEVRA_SOURCE_DIR "/examples/sine_markers.wfa awg 9", 1,
         "zevra download: no module with serial number 9\n"},
        {"download x.wfa awg 7 --clock fast", 2,
         "zevra download: --clock: bad clock 'fast' (Hz, e.g. 2e9)"},
        {"download x.wfa awg", 2, "zevra download: SN is required"},
        {"download x.wfa dsm 7", 2, "zevra download: FAMILY: unknown family 'dsm' (known: awg)"},
        {"download x.wfa awg 7 --clock inf", 2,
         "zevra download: --clock: bad clock 'inf' Hz: not finite"},
        {"download x.wfa awg 7 --clock 1e300", 2, "bad clock '1e300' Hz: must be below 12.8 GHz"},
        {"download huge.wfa awg 7", 1, "zevra download: download failed: out of uPages"},
    };
    // Must be written before the loop, whose last case loads it. DATALENGTH is hexadecimal, so
    // this asks for 4,294,967,295 samples: the definition is accepted and the download then runs
    // out of uPages.
    write_file("huge.wfa", "NAME=Too long\nWAVEFORM_CODE=1\nDATALENGTH=FFFFFFFF\nDELAY=00000000\n");
    for (const auto& c : cases) {
        const Combined e = zevra(c.args);
        EXPECT_EQ(e.rc, c.rc) << c.args << "\n" << e.out;
        EXPECT_NE(e.out.find(c.message), std::string::npos) << c.args << "\n" << e.out;
    }
    // The error message alone would not show that the module was left unarmed, so the output is
    // searched for the status word as well.
    EXPECT_EQ(zevra("download huge.wfa awg 7").out.find("ARMED"), std::string::npos);
}

// --samples FILE takes FILE's place: the samples of a .csv, .npy or .uda
// file are uploaded and downloaded as a definition is; a refused file, a
// code beyond the DAC or a usage slip says so and sends nothing.
TEST(Zevra_Download, SamplesOfAFileGoIn) {
    Scratch_Dir dir;
    // A header line and an index column are accepted here, while big.csv below has bare codes, one
    // to a line. Both forms must keep working.
    write_file("s.csv", "n,code\n0,0\n1,4095\n2,2048\n3,100\n");
    write_file("m.uda", "#type=5\n#hex=1\n800 1\nFFF 7\n");
    write_file("big.csv", "0\n5000\n");
    write_file("bad.csv", "2,3,4\n1\n");
    // Without FILE the positional words are FAMILY and SN only. No --clock is given, so the 2e+09
    // Hz expected below is the default.
    const Combined r = zevra("download --samples s.csv awg 7 --log-dir .");
    EXPECT_EQ(r.rc, 0) << r.out;
    EXPECT_NE(r.out.find("downloading s.csv (4 samples) at 2e+09 Hz\n"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("status 0x03: ARMED BURST_MODE\n"), std::string::npos) << r.out;
    // The serial number comes from --sn this time. The file holds two samples, yet 48 words go out
    // in 12 packets, 4 words in each.
    const Combined j = zevra("download awg --samples m.uda --sn 7 --json --log-dir .");
    EXPECT_EQ(j.rc, 0) << j.out;
    EXPECT_NE(j.out.find("{\"file\": \"m.uda\", \"words_sent\": 48, \"packets\": 12, "
                         "\"downloaded\": true"),
              std::string::npos)
        << j.out;

    const struct {
        const char* args;
        int rc;
        const char* message;
    } cases[] = {
        {"download --samples big.csv awg 7", 1,
         "zevra download: big.csv: sample 1 is 5000, outside the DAC codes 0 to 4095 of AWG_KE\n"},
        {"download --samples bad.csv awg 7", 1,
         "zevra download: bad.csv: line 1: 3 values on a line"},
        {"download --samples none.npy awg 7", 1, "zevra download: none.npy: no such file"},
        {"download --samples s.csv awg", 2, "zevra download: SN is required"},
        {"download --samples s.csv", 2, "zevra download: FAMILY is required"},
        {"download --samples s.csv dsm 7", 2,
         "zevra download: FAMILY: unknown family 'dsm' (known: awg)"},
        {"download --samples s.csv awg x", 2, "zevra download: SN: bad serial number 'x'"},
        {"download --samples s.csv awg 7 --sn 7", 2, "zevra download: SN excludes --sn"},
        {"download s.wfa awg 7 --samples s.csv", 2,
         "zevra download: --samples: takes the place of FILE"},
    };
    for (const auto& c : cases) {
        const Combined e = zevra(c.args);
        EXPECT_EQ(e.rc, c.rc) << c.args << "\n" << e.out;
        EXPECT_NE(e.out.find(c.message), std::string::npos) << c.args << "\n" << e.out;
        // Checked for every refusal, so that a message printed after the module had been armed
        // would still fail.
        EXPECT_EQ(e.out.find("ARMED"), std::string::npos) << c.args << "\n" << e.out;
    }
}

TEST(Zevra_Demo, RunsToTheEndAndLeavesThePlot) {
    Scratch_Dir dir;
    const Combined r = zevra("demo", "", "");  // no ZEVRA_SIM: the default AWG_KE:7
    EXPECT_EQ(r.rc, 0) << r.out;
    // Each text is searched for from the start of the output, so this list does not pin the order
    // of the steps.
    const char* steps[] = {
        "PID 0100 SN 7 AWG_KE cat 1 subcat 5 aux 1",
        "categorised as AWG_KE (module id 0x1800), ASIC 0x3A2, FPGA present, 16 uPages",
        "waveform \"Sine with markers\": code 1 (Sine), 2048 samples",
        "] 100%\n",
        // Arm on a module the binding put in burst mode.
        "status 0x03: ARMED BURST_MODE\n",
        // 2 passes of 6 SRAMs, 2048 samples at 16 per address.
        ("the module holds exactly the image the host computed: 1536 words (12 SRAM streams of 128 "
         "addresses) match\n"),
        "wrote demo.svg (2048 samples and their markers rebuilt from 128 addresses)",
    };
    for (const char* s : steps)
        EXPECT_NE(r.out.find(s), std::string::npos) << s << "\n---\n" << r.out;
    const std::string svg = read_file("demo.svg");
    // rfind with position 0 can match only at the very start, so nothing may come before the XML
    // declaration.
    EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
    EXPECT_NE(svg.find("<svg "), std::string::npos);
    EXPECT_NE(svg.find("Sine with markers, rebuilt from the module's memory"), std::string::npos);
    EXPECT_NE(svg.find(">sample index</text>"), std::string::npos);
    // The example's marker windows, read back from the memory: marker 1 over
    // samples 0..255 (columns 0..124 of 1000), marker 2 over 1024..1087.
    EXPECT_NE(
        svg.find("<rect x=\"70.0\" y=\"460\" width=\"125.0\" height=\"14\" fill=\"#d9822b\"/>"),
        std::string::npos);
    // The plot area starts at x = 70 and has 1000 columns for 2048 samples. Sample 1024 falls in
    // column 500, hence x = 570, and sample 1087 in column 530 (1087 * 1000 / 2048 = 530.8).
    // Columns 500 to 530 are 31 wide.
    EXPECT_NE(
        svg.find("<rect x=\"570.0\" y=\"478\" width=\"31.0\" height=\"14\" fill=\"#d9822b\"/>"),
        std::string::npos);
    EXPECT_NE(svg.find("</svg>\n"), std::string::npos);
}

TEST(Zevra_Demo, AnotherBusFromTheEnvironment) {
    Scratch_Dir dir;
    // The demo takes its serial number from the bus it is given, so 12 must turn up in the bind
    // step in place of the default 7.
    const Combined r = zevra("demo", "", "AWG_KE:12");
    EXPECT_EQ(r.rc, 0) << r.out;
    EXPECT_NE(r.out.find("bind AWG_API to SN 12"), std::string::npos) << r.out;
    // Other models: a two-channel model compares only the SRAMs a channel-A
    // download writes; a three-word model has no rebuild.
    const struct {
        const char* bus;
        const char* memory;
        const char* plot;
    } models[] = {
        {"AWG_KC:7", "2048 words (8 SRAM streams of 256 addresses) match", "wrote demo.svg"},
        {"AWG_KA:7", "1536 words (3 SRAM streams of 512 addresses) match",
         "no plot: AWG_KA does not pack"},
    };
    // The word count is streams times addresses: 8 * 256 = 2048 and 3 * 512 = 1536. The same 2048
    // samples therefore take 8 per address on AWG_KC and 4 on AWG_KA. Having no plot is not a
    // failure: AWG_KA still exits with 0.
    for (const auto& m : models) {
        const Combined o = zevra("demo", "", m.bus);
        EXPECT_EQ(o.rc, 0) << m.bus << "\n" << o.out;
        EXPECT_NE(o.out.find(m.memory), std::string::npos) << m.bus << "\n" << o.out;
        EXPECT_NE(o.out.find(m.plot), std::string::npos) << m.bus << "\n" << o.out;
    }
    // A model name that the virtual bus does not know ends the demo with the code of a usage
    // error, 2, not that of a failed run.
    const Combined bad = zevra("demo", "", "NOPE:1");
    EXPECT_EQ(bad.rc, 2);
    EXPECT_NE(bad.out.find("unknown model 'NOPE'"), std::string::npos) << bad.out;
}

}  // namespace
