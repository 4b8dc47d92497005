#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "support/Hex_Builder.h"
#include "support/Test_Support.h"

using namespace zevra_test;

namespace {

// status stays -1 when the command could not be started or did not exit normally, which matches no
// expected code.
struct Cli_Run {
    int status;
    std::string out;
};

// Runs the zevra program with an environment prefix; stdout and stderr together.
Cli_Run zevra(const std::string& env, const std::string& args) {
    // Logs of a command that binds a module go to the scratch directory's state folder.
    const std::string cmd =
        "XDG_STATE_HOME=state " + env + " " ZEVRA_BINARY_DIR "/zevra " + args + " 2>&1";
    Cli_Run r{-1, ""};
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(Firmware_Cli, InfoPrintsTheBlock) {
    Scratch_Dir dir;
    write_file("fw.iic", std::string("\x02\x00PiLoTAB\0CD\0\x01\xFF\x02\x03NAME\0ALIAS\0\x00\x00"
                                     "\x00\x09Zevra\0\x00\x01\x01\xAB\xCDrest",
                                     47));
    Cli_Run r = zevra("", "firmware info fw.iic");
    EXPECT_EQ(r.status, 0) << r.out;
    for (const char* line : {"info_text1   AB\n", "info_text2   CD\n", "info_numbers 1 -1 2 3\n",
                             "dev_name     NAME\n", "dev_alias    ALIAS\n", "serial       9\n",
                             "maker_text   Zevra\n", "tail_bytes    00 01 01 AB CD\n"})
        EXPECT_TRUE(contains(r.out, line)) << line << r.out;

    Cli_Run missing = zevra("", "firmware info absent.iic");
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(contains(missing.out, "Can not find the firmware")) << missing.out;
}

TEST(Firmware_Cli, LoadProgramsABareControllerOnTheVirtualBus) {
    Scratch_Dir dir;
    write_file("downloader.hex", hex_file({hex_data(0x0000, {0x02, 0x00, 0x10}), hex_eof()}));
    write_file("awg.hex",
               hex_file({hex_data(0x2000, {0x11}), hex_data(0x0000, {0x02}), hex_eof()}));
    Cli_Run ok = zevra("ZEVRA_SIM='FX2:7>AWG_KE'", "firmware load awg.hex --sn 7");
    EXPECT_EQ(ok.status, 0) << ok.out;
    EXPECT_TRUE(contains(ok.out, "firmware loaded: PID 0100 SN 7, device AWG_KE")) << ok.out;

    Cli_Run gone = zevra("ZEVRA_SIM=FX2:7", "firmware load awg.hex --sn 7 --log-dir .");
    EXPECT_EQ(gone.status, 1) << gone.out;
    EXPECT_TRUE(contains(read_file("zevra_firmware.log"), "Buffer Downloader NOT exist!!"));

    // A refused file sends nothing at all, not even the loader.
    write_file("bad.hex", hex_file({hex_data(0x2000, {0x11}), ":0300000001020301", hex_eof()}));
    Cli_Run refused =
        zevra("ZEVRA_SIM='FX2:7>AWG_KE' ZEVRA_TRACE=trace.txt", "firmware load bad.hex --sn 7");
    EXPECT_EQ(refused.status, 1) << refused.out;
    EXPECT_TRUE(contains(refused.out, "HEX file bad.hex refused at line 2: checksum mismatch"))
        << refused.out;
    EXPECT_FALSE(contains(read_file("trace.txt"), "CTRL")) << read_file("trace.txt");

    // A file that would leave the controller running the loader is refused
    // too; a module with working firmware keeps it.
    write_file("high.hex", hex_file({hex_data(0x2000, {0x11}), hex_eof()}));
    Cli_Run high = zevra("ZEVRA_SIM=AWG_KE:7", "firmware load high.hex --sn 7");
    EXPECT_EQ(high.status, 1) << high.out;
    EXPECT_TRUE(contains(high.out, "HEX file high.hex refused: no record for the internal RAM"))
        << high.out;
    EXPECT_FALSE(contains(high.out, "firmware loaded")) << high.out;

    // Nothing to load into: no success line of the loader.
    Cli_Run none = zevra("ZEVRA_SIM=AWG_KE:3", "firmware load awg.hex --sn 7");
    EXPECT_EQ(none.status, 1) << none.out;
    EXPECT_FALSE(contains(none.out, "HEX download done!!")) << none.out;
    EXPECT_TRUE(contains(none.out, "No USB controller connected")) << none.out;

    for (const char* args : {"firmware load awg.hex", "firmware load --sn 7",
                             "firmware load awg.hex --sn 300", "firmware"}) {
        Cli_Run usage = zevra("ZEVRA_SIM=FX2:7", args);
        EXPECT_EQ(usage.status, 2) << args << "\n" << usage.out;
        EXPECT_TRUE(contains(usage.out, "zevra firmware")) << args << "\n" << usage.out;
    }
}

}  // namespace
