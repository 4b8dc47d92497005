// The option layer of zevra, command by command: --help (on standard output,
// no side effect), a bad option (one line on standard error naming it, exit
// 2) and a typical good invocation; exit codes, machine-readable output, the
// log folder, the man page and the bash completion.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Cli_Run.h"
#include "support/Hex_Builder.h"
#include "support/Test_Support.h"

using namespace zevra_test;

namespace {

// Runs the zevra program as a child process with chosen arguments, standard input and simulated
// bus, then checks its exit code, both output streams and the files it leaves behind. The COMMANDS
// table drives the first test, which takes each row through help, a usage error and a good run;
// the second test compares that table with the program's own command list. The later tests cover
// single commands in more depth and hand JSON to Python and the completion script to bash.
// Fixtures and results use relative paths, so a test creates its Scratch_Dir before it writes a
// file or calls zevra().
const std::string EXAMPLE = ZEVRA_SOURCE_DIR "/examples/sine_markers.wfa";

// A firmware image whose information block names "NAME", serial number 9.
void write_image(const std::string& path) {
    // The content holds zero bytes, the first of them at offset 1, so the length is passed
    // explicitly; without it the string would end after one byte. The 47 is the exact byte count
    // of the two joined literals and must be changed together with them.
    write_file(
        path,
        std::string(
            "\x02\x00PiLoTAB\0CD\0\x01\xFF\x02\x03NAME\0ALIAS\0\x00\x00\x00\x09Zevra\0\x00\x01\x01"
            "\xAB\xCDrest",
            47));
}

// Puts both HEX files into the current directory. The commands here name only awg.hex. Its records
// are not in ascending order: the one at 0x2000 comes before the one at 0x0000.
void write_hex_pair() {
    write_file("downloader.hex", hex_file({hex_data(0x0000, {0x02, 0x00, 0x10}), hex_eof()}));
    write_file("awg.hex",
               hex_file({hex_data(0x2000, {0x11}), hex_data(0x0000, {0x02}), hex_eof()}));
}

// One row of the table. The word EXAMPLE in bad and good stands for the example file's path and is
// replaced by expand(). An empty good_out matches whatever the command prints, so such a row
// checks just the exit code and a silent standard error.
struct Command_Case {
    const char* command;  // as typed after "zevra"
    const char* bad;      // arguments after the command: a usage error
    const char* named;    // what the error line names
    const char* good;     // a typical invocation
    const char* bus;
    const char* input;
    const char* good_out;  // part of its standard output
};

// A command may have several rows, and a row may name a subcommand such as "firmware info"; the
// coverage test looks at the first word alone. The bad arguments must fail while the command line
// is being read: "x.wfa" in the download row is never created, yet the error has to name --page,
// not the file.
const Command_Case COMMANDS[] = {
    {"list", "--bogus", "--bogus", "", "AWG_KE:7", "",
     "PID 0100 SN 7 AWG_KE cat 1 subcat 5 aux 1 family awg"},
    {"shell", "awg 7 --nope", "--nope", "awg 7", "AWG_KE:7", ":module_name_string\n",
     "module_name_string = AWG_KE\n"},
    {"download", "x.wfa awg 7 --page", "--page", "EXAMPLE awg 7 --clock=2e9", "AWG_KE:7", "",
     "status 0x03: ARMED BURST_MODE\n"},
    {"demo", "--out", "--out", "--quiet --out demo", "AWG_KE:7", "",
     "the module holds exactly the image"},
    {"samples", "EXAMPLE --count abc", "--count", "EXAMPLE --model=AWG_KE --count 2", "", "",
     "0 800\n1 8C6\n"},
    {"words", "EXAMPLE", "--model", "EXAMPLE --model AWG_KA --count=1", "", "", "000000 "},
    {"plot", "EXAMPLE --model", "--model", "EXAMPLE --output=p.svg", "", "", ""},
    // An unknown option is named before a missing required one.
    {"words", "EXAMPLE --bogus", "--bogus", "EXAMPLE --model AWG_KE --count 1", "", "", "000000 "},
    {"plot", "EXAMPLE --bogus", "--bogus", "EXAMPLE -o p.svg", "", "", ""},
    // The serial number also as --sn N, instead of the positional SN.
    {"shell", "awg --sn=abc", "bad serial number 'abc'", "awg --sn=7", "AWG_KE:7",
     ":module_name_string\n", "module_name_string = AWG_KE\n"},
    {"shell", "awg 7 --sn 7", "SN excludes --sn", "awg --sn 0x7", "AWG_KE:7",
     ":module_name_string\n", "module_name_string = AWG_KE\n"},
    {"shell", "awg", "SN is required", "awg 7", "AWG_KE:7", "", ""},
    {"download", "EXAMPLE awg", "SN is required", "EXAMPLE awg --sn 7", "AWG_KE:7", "",
     "status 0x03: ARMED BURST_MODE\n"},
    {"firmware info", "", "IMAGE", "fw.iic", "", "", "dev_name     NAME\n"},
    {"firmware load", "awg.hex --sn=300", "--sn", "awg.hex --sn 7", "FX2:7>AWG_KE", "",
     "firmware loaded: PID 0100 SN 7"},
    {"firmware", "--sn 7", "--sn", "info fw.iic", "", "", "serial       9\n"},
    {"trace convert", "t.txt", "OUT", "t.txt t.pcapng", "", "", ""},
    {"trace", "--pcap", "--pcap", "convert t.txt t.pcapng", "", "", ""},
    {"help", "--bogus", "--bogus", "samples", "", "", "Usage: zevra samples"},
    {"version", "--what", "--what", "", "", "", "zevra 1."},
    {"serve", "--port-base x", "--port-base", "--list --port-base 6200", "AWG_KE:7", "",
     "TCPIP::127.0.0.1::6200::SOCKET AWG_KE SN 7 awg\n"},
};

// Replaces the first EXAMPLE only, so a row can use the word once in each argument string. The 7
// is the length of the word; text without it comes back unchanged.
std::string expand(const std::string& args) {
    std::string out = args;
    const size_t at = out.find("EXAMPLE");
    if (at != std::string::npos) out.replace(at, 7, EXAMPLE);
    return out;
}

// Each of the three phases has its own block and therefore its own Scratch_Dir, so files from one
// phase cannot affect the folder checks of another. The checks are EXPECTs, so a failing row does
// not stop the rows after it, and SCOPED_TRACE adds the command to the failure message.
TEST(Cli_Options, EveryCommandHelpsRefusesAndRuns) {
    for (const Command_Case& c : COMMANDS) {
        const std::string cmd = c.command;
        SCOPED_TRACE(cmd);
        {
            // --help: the command's usage, options and examples on standard
            // output; nothing written, no module touched.
            Scratch_Dir dir;
            Cli_Env env;
            env.bus = c.bus;
            // The trace path is relative, so a run that opened its trace would leave trace.txt in
            // the scratch directory and fail the empty-folder check below.
            env.extra = "ZEVRA_TRACE=trace.txt";
            for (const char* help : {" --help", " -h"}) {
                // The good arguments follow the help flag, so this is an otherwise complete
                // command line: help has to win over work that could be done. For a group such as
                // "firmware" the flag comes before "info fw.iic", and the usage shown must be that
                // of the group.
                const Cli_Run h = zevra(cmd + help + " " + expand(c.good), env);
                EXPECT_EQ(h.rc, 0) << h.err;
                EXPECT_TRUE(contains(h.out, "Usage: zevra " + cmd)) << h.out;
                EXPECT_TRUE(contains(h.out, "Examples:\n  ")) << h.out;
                EXPECT_EQ(h.err, "");
                // The streamed message is evaluated only when the check fails, that is when there
                // is at least one entry, so index 0 exists there.
                EXPECT_TRUE(folder_entries().empty()) << folder_entries()[0];
            }
        }
        {
            Scratch_Dir dir;
            Cli_Env env;
            env.bus = c.bus;
            env.extra = "ZEVRA_TRACE=trace.txt";
            const Cli_Run b = zevra(cmd + " " + expand(c.bad), env);
            EXPECT_EQ(b.rc, 2) << b.out << b.err;
            EXPECT_EQ(b.out, "");
            // The first newline must also be the last character, which means exactly one line. An
            // empty text would pass as well, because npos equals size() - 1 after wrap-around; the
            // prefix check that follows rules it out.
            EXPECT_EQ(b.err.find('\n'), b.err.size() - 1) << "one line: " << b.err;
            // rfind with start position 0 can match only at the beginning, so this is a "starts
            // with" test. For a subcommand the prefix holds both words, as in "zevra firmware
            // info: ".
            EXPECT_EQ(b.err.rfind("zevra " + cmd + ": ", 0), 0u) << b.err;
            EXPECT_TRUE(contains(b.err, c.named)) << b.err;
            EXPECT_TRUE(folder_entries().empty());
        }
        {
            Scratch_Dir dir;
            // The fixtures are written for each row, whether it uses them or not, so a row can
            // name fw.iic, awg.hex or t.txt without setup of its own. ZEVRA_TRACE is not set in
            // this phase.
            write_image("fw.iic");
            write_hex_pair();
            write_file("t.txt", "OPEN 5168:0100\nCLOSE\n");
            Cli_Env env;
            env.bus = c.bus;
            env.input = c.input;
            const Cli_Run g = zevra(cmd + " " + expand(c.good), env);
            EXPECT_EQ(g.rc, 0) << g.out << g.err;
            EXPECT_TRUE(contains(g.out, c.good_out)) << g.out;
            EXPECT_EQ(g.err, "");
        }
    }
}

// Every command `zevra --help` lists has a row above.
TEST(Cli_Options, TheTableCoversEveryCommand) {
    Scratch_Dir dir;
    const Cli_Run r = zevra("--help");
    ASSERT_EQ(r.rc, 0);
    std::set<std::string> covered;
    for (const Command_Case& c : COMMANDS) {
        std::string first = c.command;
        // "firmware info" is entered as "firmware". For a name without a space find() returns
        // npos, and substr() then takes the whole word.
        covered.insert(first.substr(0, first.find(' ')));
    }
    // If the heading is missing, find() returns npos and substr() throws std::out_of_range, which
    // fails the test. The first getline below consumes the heading itself.
    std::istringstream lines(r.out.substr(r.out.find("Subcommands:\n")));
    std::string line;
    std::getline(lines, line);
    int listed = 0;
    // The list ends at the first blank line, so later sections of the help are not read as
    // commands.
    while (std::getline(lines, line) && !line.empty()) {
        // A command line has exactly two spaces of indentation. Deeper lines are continuations of
        // a description and are skipped.
        if (line.rfind("  ", 0) != 0 || line[2] == ' ') continue;
        // The name runs from column 2 to the next space: in "  list  text" that space is at 6, and
        // 6 - 2 gives the four characters "list".
        const std::string name = line.substr(2, line.find(' ', 2) - 2);
        ++listed;
        EXPECT_TRUE(covered.count(name)) << name << " has no row";
    }
    // Without a lower bound, a change in the help layout that made the loop match nothing would
    // let the test pass with no name checked.
    EXPECT_GE(listed, 10);
    EXPECT_TRUE(contains(
        r.out,
        "Exit codes (the same for every command):\n  0  success\n  1  the operation failed"));
}

// The option and the command must print the same text. A call without arguments is a usage error:
// exit 2, with the command list on standard error so that standard output stays empty.
TEST(Cli_Options, VersionAndBareInvocation) {
    Scratch_Dir dir;
    const Cli_Run v = zevra("--version"), w = zevra("version");
    EXPECT_EQ(v.rc, 0);
    EXPECT_EQ(v.out, w.out);
    EXPECT_EQ(v.out.rfind("zevra 1.", 0), 0u) << v.out;
    const Cli_Run bare = zevra("");
    EXPECT_EQ(bare.rc, 2);
    EXPECT_EQ(bare.out, "");
    EXPECT_TRUE(contains(bare.err, "Subcommands:")) << bare.err;
    const Cli_Run unknown = zevra("frobnicate");
    EXPECT_EQ(unknown.rc, 2);
    EXPECT_TRUE(contains(unknown.err, "frobnicate")) << unknown.err;
}

// `zevra list --json` read back with a JSON parser.
// An image without an information block is refused, not shown as zeros.
TEST(Cli_Options, FirmwareInfoNeedsTheBlock) {
    Scratch_Dir dir;
    write_file("empty.iic", "");
    // The same two leading bytes as in write_image(), but no marker after them. The length 15 is
    // explicit because the second byte is zero.
    write_file("plain.iic", std::string("\x02\x00no block here", 15));
    for (const char* image : {"empty.iic", "plain.iic"}) {
        const Cli_Run r = zevra(std::string("firmware info ") + image);
        // Exit 1, not 2: the command line is valid and it is the content of the image that is
        // refused.
        EXPECT_EQ(r.rc, 1) << image << r.out;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, std::string("zevra firmware info: ") + image +
                             ": no information block (no \"PiLoT\" marker in the image)\n");
    }
}

TEST(Cli_Options, ListJsonParses) {
    Scratch_Dir dir;
    Cli_Env env;
    // Two modules and one bare FX2 device, so the JSON has to show both filled fields and null
    // ones.
    env.bus = "AWG_KE:7,DSM_KB:3,FX2:9";
    const Cli_Run r = zevra("list --json", env);
    ASSERT_EQ(r.rc, 0) << r.err;
    write_file("list.json", r.out);
    // The script is in single quotes for the shell, so its double quotes reach Python untouched.
    // Its statements are separated by real newlines because Python does not accept a for loop
    // after a semicolon.
    const std::string check =
        "/usr/bin/python3 -c 'import json,sys\n"
        "d = json.load(open(\"list.json\"))\n"
        "for m in d: print(m[\"pid\"], m[\"vid\"], m[\"sn\"], m[\"name\"], m[\"cat\"], "
        "m[\"subcat\"], m[\"aux\"], "
        "m[\"family\"], m[\"opened\"])' > parsed.txt";
    ASSERT_EQ(std::system(check.c_str()), 0) << r.out;
    // JSON carries the ids as decimal numbers: PID 0x0100 is 256 and VID 0x5168 is 20840. Python
    // prints null as None, which is what the FX2 device has for its serial number, name and
    // family.
    EXPECT_EQ(read_file("parsed.txt"),
              "256 20840 7 AWG_KE 1 5 1 awg True\n"
              "257 20840 3 DSM_KB 3 1 0 dsm True\n"
              "34323 1204 None None None None None None False\n");
    // A double quote inside a name would end the JSON string early, so it must come out as a
    // backslash and a quote.
    env.bus = "AWG_KE:7:name=A\"B";
    const Cli_Run quoted = zevra("list --json", env);
    EXPECT_TRUE(contains(quoted.out, "\"name\": \"A\\\"B\"")) << quoted.out;
}

// The exit code sums up the session: 1 as soon as one line failed or no connection could be used,
// otherwise 0. Closing the connection with !usb_purge is no failure in itself; a later line that
// needs the connection is.
TEST(Cli_Options, ShellExitCodes) {
    Scratch_Dir dir;
    const struct {
        const char* bus;
        const char* args;
        const char* input;
        int rc;
        const char* err;
    } cases[] = {
        {"AWG_KE:7", "shell awg 7", ":loop_count 3\n:loop_count\n!arm\n", 0, ""},
        {"AWG_KE:7", "shell awg 7", ":nosuch 1\n:loop_count 3\n", 1, "unknown property 'nosuch'"},
        {"AWG_KE:7", "shell awg 7", ":loop_count many\n", 1, "bad value 'many' for loop_count"},
        // Every line still runs after a refused one.
        {"AWG_KE:7", "shell awg 7", ":nosuch\n:module_name_string\n", 1, "unknown property"},
        {"AWG_KE:7", "shell awg 9", "", 1, ""},
        {"AWG_KE:7", "shell dsm 3", ":module_id\n", 1, "the connection to the module is closed"},
        // After !usb_purge the connection is closed: a getter says so.
        {"AWG_KE:7", "shell awg 7", "!usb_purge\n:status\n", 1,
         "status: the connection to the module is closed (no module bound, or !usb_purge closed "
         "it)"},
        // A command after !usb_purge sends nowhere: said, and the line fails.
        {"AWG_KE:7", "shell awg 7", "!usb_purge\n!arm\n", 1,
         "!arm: the connection to the module is closed (no module bound, or !usb_purge closed it); "
         "the line's "
         "transfers went nowhere"},
        {"AWG_KE:7", "shell awg 7", "!usb_purge\n", 0, ""},
    };
    for (const auto& c : cases) {
        Cli_Env env;
        env.bus = c.bus;
        env.input = c.input;
        const Cli_Run r = zevra(std::string(c.args) + " --log-dir logs", env);
        EXPECT_EQ(r.rc, c.rc) << c.args << " / " << c.input << r.err;
        // An empty expected text matches anything, so those cases check the exit code alone.
        EXPECT_TRUE(contains(r.err, c.err)) << c.input << r.err;
    }
    // The bus is left at the default of Cli_Env. The first input line is refused, and the output
    // of the second proves that the shell went on reading.
    Cli_Env env;
    env.input = ":nosuch\n:module_name_string\n";
    const Cli_Run both = zevra("shell awg 7 --log-dir logs", env);
    EXPECT_TRUE(contains(both.out, "module_name_string = AWG_KE\n")) << both.out;
}

// Logs of a command that binds a module go to $XDG_STATE_HOME/zevra unless
// --log-dir says otherwise; the working directory stays clean.
TEST(Cli_Options, Log_Folder) {
    Scratch_Dir dir;
    Cli_Env env;
    env.input = ":module_name_string\n";
    ASSERT_EQ(zevra("shell awg 7", env).rc, 0);
    // zevra() points XDG_STATE_HOME at "state" inside the scratch directory, so that folder is the
    // one entry a clean run may add.
    EXPECT_EQ(folder_entries(), std::vector<std::string>{"state"});
    const std::vector<std::string> logs = folder_entries("state/zevra");
    EXPECT_TRUE(std::find(logs.begin(), logs.end(), "AWG_KE_SN007_API.log") != logs.end());
    EXPECT_TRUE(std::find(logs.begin(), logs.end(), "AWG_module_API.log") != logs.end());

    // Neither "mine" nor "mine/logs" exists beforehand, so the command has to create the nested
    // folder.
    ASSERT_EQ(zevra("shell awg 7 --log-dir=mine/logs", env).rc, 0);
    EXPECT_TRUE(file_exists("mine/logs/AWG_KE_SN007_usb_phy.log"));
    // A regular file stands where a folder is needed, so "plain/x" cannot be created. The command
    // must then fail with exit 1 instead of running without logs.
    write_file("plain", "");
    const Cli_Run refused = zevra("shell awg 7 --log-dir plain/x", env);
    EXPECT_EQ(refused.rc, 1);
    EXPECT_TRUE(contains(refused.err, "zevra shell: log folder")) << refused.err;

    const Cli_Run help = zevra("help");
    EXPECT_TRUE(contains(help.out, "Log folder of this user: " + dir.path() + "/state/zevra"))
        << help.out;
    EXPECT_TRUE(contains(help.out, "--log-dir DIR, by default $XDG_STATE_HOME/zevra")) << help.out;
}

TEST(Cli_Options, DownloadJsonResult) {
    Scratch_Dir dir;
    // The log folder is the scratch directory itself. Standard output must be pure JSON here,
    // since it is parsed as a whole.
    const Cli_Run r = zevra("download " + EXAMPLE + " awg 7 --json --log-dir .");
    ASSERT_EQ(r.rc, 0) << r.err;
    write_file("r.json", r.out);
    const std::string check =
        "/usr/bin/python3 -c 'import json\n"
        "d = json.load(open(\"r.json\"))\n"
        "print(d[\"words_sent\"], d[\"downloaded\"], d[\"status\"], d[\"status_text\"], "
        "d[\"failures\"], d[\"last_failure\"], d[\"download_failure\"])' > parsed.txt";
    ASSERT_EQ(std::system(check.c_str()), 0) << r.out;
    // 2048 samples at 16 per address: 128 addresses, 6 RAMs, 2 passes.
    EXPECT_EQ(read_file("parsed.txt"), "1536 True 3 ARMED BURST_MODE 0 None None\n");
    const Cli_Run quiet = zevra("download " + EXAMPLE + " awg 7 -q --log-dir .");
    EXPECT_EQ(quiet.out, "status 0x03: ARMED BURST_MODE\n");
    const Cli_Run loud = zevra("download " + EXAMPLE + " awg 7 --verbose --log-dir .");
    EXPECT_TRUE(contains(loud.out, "logs in " + dir.path() + "\n")) << loud.out;
    EXPECT_TRUE(contains(loud.out, "] 100%")) << loud.out;
    // Quiet and verbose exclude each other, which is a usage error.
    EXPECT_EQ(zevra("download " + EXAMPLE + " awg 7 -q -v").rc, 2);

    // The installer's progress lines go with --quiet; the result stays.
    write_hex_pair();
    Cli_Env fx2;
    // The ">" is part of the bus text. It does not redirect anything because zevra() puts the bus
    // in single quotes.
    fx2.bus = "FX2:7>AWG_KE";
    const Cli_Run chatty = zevra("firmware load awg.hex --sn 7", fx2);
    // Each call starts a new process from the same bus text, so the second load finds the FX2
    // device again and not the result of the first.
    const Cli_Run calm = zevra("firmware load awg.hex --sn 7 --quiet", fx2);
    EXPECT_EQ(chatty.rc, 0) << chatty.err;
    EXPECT_EQ(calm.rc, 0) << calm.err;
    EXPECT_TRUE(contains(chatty.out, "HEX download done!!")) << chatty.out;
    EXPECT_EQ(calm.out.rfind("firmware loaded: PID 0100 SN 7, device AWG_KE", 0), 0u) << calm.out;
    // Together with the prefix check this pins the quiet output to the single result line.
    EXPECT_EQ(std::count(calm.out.begin(), calm.out.end(), '\n'), 1) << calm.out;

    // A failed load: the command's own summary is on standard error.
    const Cli_Run failed = zevra("firmware load awg.hex --sn 8 --log-dir .", fx2);
    EXPECT_EQ(failed.rc, 1);
    EXPECT_TRUE(contains(failed.err, "firmware load failed: module PID 0100 SN 8")) << failed.err;
    EXPECT_FALSE(contains(failed.out, "firmware load failed")) << failed.out;
}

// A module that leaves the bus in the middle of a download: the command
// names the failed transfers and exits 1.
TEST(Cli_Options, TransferFailuresFailTheCommand) {
    Scratch_Dir dir;
    Cli_Env env;
    env.bus = "AWG_KE:7:vanish=3";
    const Cli_Run r = zevra("download " + EXAMPLE + " awg 7 --log-dir .", env);
    EXPECT_EQ(r.rc, 1) << r.out << r.err;
    EXPECT_TRUE(contains(r.err, "zevra download: ")) << r.err;
    // The text begins with a space, so the number and wording in front of it are left open.
    EXPECT_TRUE(contains(r.err, " to the module failed, the last: ")) << r.err;
    EXPECT_TRUE(contains(r.err, "TRANSFER_NO_DEVICE")) << r.err;
    const Cli_Run j = zevra("download " + EXAMPLE + " awg 7 --json --log-dir .", env);
    EXPECT_EQ(j.rc, 1);
    EXPECT_TRUE(contains(j.out, "\"last_failure\": \"")) << j.out;
    // How many transfers fail is not fixed by the test, only that the count is not zero.
    EXPECT_FALSE(contains(j.out, "\"failures\": 0,")) << j.out;
    // The data did not go in: the JSON says so, naming the transfer error.
    EXPECT_TRUE(contains(j.out, "\"downloaded\": false, \"download_failure\": \"")) << j.out;
    EXPECT_TRUE(contains(j.out, "of the download failed, the last: ")) << j.out;

    env.input = ":status\n";
    const Cli_Run shell = zevra("shell awg 7 --log-dir .", env);
    EXPECT_EQ(shell.rc, 0) << shell.err;  // no data packet, nothing failed
    // The same vanishing bus as before, but now the session sends data, so the failed transfers
    // must turn the exit code into 1.
    env.input = "!download\n:status\n";
    const Cli_Run gone = zevra("shell awg 7 --log-dir .", env);
    EXPECT_EQ(gone.rc, 1) << gone.out << gone.err;
    EXPECT_TRUE(contains(gone.err, "zevra shell: ")) << gone.err;
    EXPECT_TRUE(contains(gone.err, "TRANSFER_NO_DEVICE")) << gone.err;
}

// Plain text output is hexadecimal, CSV and JSON are decimal: sample 1 is 8C6 in one and 2246 in
// the others, and the word 0B800 is 47104. With --first 1 the sample keeps its own index instead
// of being counted from 0.
TEST(Cli_Options, SamplesAndWordsFormats) {
    Scratch_Dir dir;
    const struct {
        const char* args;
        const char* out;
    } cases[] = {
        {"samples EXAMPLE --model AWG_KE --count 2 --format csv", "n,code\n0,2048\n1,2246\n"},
        {"samples EXAMPLE --model AWG_KE --count 2 --format=json",
         "[\n  {\"n\": 0, \"code\": 2048},\n  {\"n\": 1, \"code\": 2246}\n]\n"},
        {"samples EXAMPLE --model AWG_KE --first 1 --count 1", "1 8C6\n"},
        {"words EXAMPLE --model AWG_KA --count 1 --format csv",
         "address,w0,w1,w2\n0,47104,158470,27748\n"},
        {"words EXAMPLE --model AWG_KA --count 1 --format json",
         "[\n  {\"address\": 0, \"words\": [47104, 158470, 27748]}\n]\n"},
        {"words EXAMPLE --model AWG_KA --count 1", "000000 0B800 26B06 06C64\n"},
    };
    for (const auto& c : cases) {
        const Cli_Run r = zevra(expand(c.args));
        EXPECT_EQ(r.rc, 0) << c.args << r.err;
        EXPECT_EQ(r.out, c.out) << c.args;
    }
    EXPECT_EQ(zevra(expand("samples EXAMPLE --format xml")).rc, 2);
}

TEST(Cli_Options, GeneratedManPageAndCompletion) {
    Scratch_Dir dir;
    const Cli_Run man = zevra("--man-page");
    ASSERT_EQ(man.rc, 0);
    for (const char* part :
         {".TH ZEVRA 1", ".SH EXIT STATUS", ".SS \"zevra samples\"", ".SS \"zevra firmware load\"",
          "Usage: zevra download [OPTIONS] FILE FAMILY [SN]", ".SH FILES", "XDG_STATE_HOME"})
        EXPECT_TRUE(contains(man.out, part)) << part;
    // The build wrote the same page and completion for installing.
    EXPECT_TRUE(read_file(ZEVRA_BINARY_DIR "/zevra.1") == man.out);
    const Cli_Run completion = zevra("--bash-completion");
    ASSERT_EQ(completion.rc, 0);
    // The comparison is inside EXPECT_TRUE, so a mismatch does not print two whole scripts. It
    // needs the file that the build generated from the same program.
    EXPECT_TRUE(read_file(ZEVRA_BINARY_DIR "/zevra.bash-completion") == completion.out);
    write_file("zevra.bash", completion.out);
    // The file completions look at this directory. Another file here whose name begins with "so",
    // "sta" or "a" could change the expected replies.
    write_file("some.wfa", "");
    const struct {
        const char* words;  // the line so far; the last word is completed
        const char* reply;
    } cases[] = {
        {"zevra sa", "samples"},
        {"zevra firmware l", "load"},
        {"zevra samples --mo", "--model"},
        {"zevra samples x --model AWG_KE", "AWG_KE"},
        {"zevra shell d", "dsm dst dsm2"},
        {"zevra download --log-dir sta", "state"},
        {"zevra samples so", "some.wfa"},
        {"zevra firmware load --s", "--sn"},
        // What fits each position: after `zevra shell` the families only,
        // after `zevra download` a file, then a family, then nothing (the SN).
        {"zevra shell s", "syn"},
        {"zevra shell awg s", ""},
        {"zevra download a", ""},
        {"zevra download so", "some.wfa"},
        {"zevra download some.wfa a", "awg"},
        {"zevra download --clock 2e9 some.wfa a", "awg"},
        {"zevra download --clock=2e9 some.wfa awg s", ""},
        {"zevra trace convert some.wfa so", "some.wfa"},
    };
    for (const auto& c : cases) {
        write_file("line.txt", c.words);
        // Imitates what bash sets up for a completion: "zevra firmware l" becomes three words with
        // COMP_CWORD 2, so "l" is completed. read splits at blanks only and keeps --clock=2e9 as
        // one word. It reports failure because line.txt has no final newline, but still fills the
        // array, and the semicolon lets the script go on.
        const std::string script =
            std::string("source ./zevra.bash; read -ra COMP_WORDS < line.txt; ") +
            "COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _zevra; echo \"${COMPREPLY[*]}\"";
        write_file("complete.sh", script);
        // The "state" folder has to exist for the --log-dir row, which completes "sta" to it.
        ASSERT_EQ(std::system("mkdir -p state && bash complete.sh > reply.txt"), 0);
        // The replies are joined with spaces on one line, so their order counts. No reply at all
        // gives just the newline.
        EXPECT_EQ(read_file("reply.txt"), std::string(c.reply) + "\n") << c.words;
    }
}

}  // namespace
