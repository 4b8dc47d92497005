// SIGINT and SIGTERM while zevra drives a module: the operation stops after
// the current transfer, the function log and standard error say what state
// the module was left in, the trace ends on a whole line, and the exit code
// is 128 + the signal. The virtual module runs in real time here, so that a
// download lasts long enough to be interrupted (a firmware load waits for its
// module to come back after the loader).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "Cli_Run.h"
#include "support/Hex_Builder.h"
#include "support/Test_Support.h"

using namespace zevra_test;

namespace {

const std::string EXAMPLE = ZEVRA_SOURCE_DIR "/examples/sine_markers.wfa";

struct Interrupted {
    int rc = -1;
    std::string out, err;
};

// Runs "zevra args" under sh with the environment words env, waits until its
// standard output (or, when marker_file is given, that file) holds marker,
// sends signal and collects the rest. Standard input is a pipe kept open
// until the end (a shell waits on it).
Interrupted interrupt(const std::string& env, const std::string& args, const std::string& marker,
                      int signal, const std::string& input = "",
                      const std::string& marker_file = "") {
    int out_pipe[2], in_pipe[2];
    if (pipe(out_pipe) != 0 || pipe(in_pipe) != 0) return {};
    const std::string err_file = std::filesystem::current_path().string() + "/stderr.txt";
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out_pipe[1], STDOUT_FILENO);
        dup2(in_pipe[0], STDIN_FILENO);
        close(out_pipe[0]);
        close(in_pipe[1]);
        const std::string cmd = "exec env ZEVRA_SIM_REALTIME=1 " + env + " " +
                                ZEVRA_BINARY_DIR "/zevra " + args + " 2> '" + err_file + "'";
        execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out_pipe[1]);
    close(in_pipe[0]);
    if (!input.empty() && write(in_pipe[1], input.data(), input.size()) < 0) return {};
    Interrupted r;
    bool sent = false;
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        pollfd p{out_pipe[0], POLLIN, 0};
        if (poll(&p, 1, 50) > 0) {
            char buf[4096];
            const ssize_t n = read(out_pipe[0], buf, sizeof buf);
            if (n <= 0) break;
            r.out.append(buf, static_cast<size_t>(n));
        }
        const bool seen = marker_file.empty() ? r.out.find(marker) != std::string::npos
                                              : file_exists(marker_file) &&
                                                    contains(read_file(marker_file), marker);
        if (!sent && seen) {
            usleep(300 * 1000);  // well inside the work that follows the marker
            kill(pid, signal);
            sent = true;
        }
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(30)) {
            kill(pid, SIGKILL);
            break;
        }
    }
    close(out_pipe[0]);
    close(in_pipe[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    r.rc = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.err = file_exists(err_file) ? read_file(err_file) : "";
    return r;
}

struct Stop_Case {
    const char* name;
    int signal;
    int rc;
};

std::ostream& operator<<(std::ostream& os, const Stop_Case& c) {
    return os << c.name;
}

class Cli_Signal : public ::testing::TestWithParam<Stop_Case> {};

TEST_P(Cli_Signal, ADownloadStopsAfterTheCurrentTransferAndSaysWhatTheModuleHolds) {
    Scratch_Dir dir;
    const Interrupted r = interrupt("ZEVRA_SIM=AWG_KE:7 ZEVRA_TRACE=t.txt",
                                    "download " + EXAMPLE + " awg 7 --log-dir logs", "downloading ",
                                    GetParam().signal);
    EXPECT_EQ(r.rc, GetParam().rc) << r.out << r.err;
    const std::string said = std::string("zevra download: stopped by ") + GetParam().name +
                             " after the current transfer; stopped after ";
    EXPECT_TRUE(contains(r.err, said)) << r.err;
    EXPECT_TRUE(contains(r.err,
                         " of 12 RAM streams: the module holds a partial waveform and was "
                         "not armed\n"))
        << r.err;
    EXPECT_FALSE(contains(r.out, "status 0x03")) << r.out;
    const std::string log = read_file("logs/AWG_KE_SN007_function.log");
    EXPECT_TRUE(contains(log, said)) << log.substr(log.size() > 400 ? log.size() - 400 : 0);
    // The trace ends on a whole line: the module was closed after the stop.
    const std::string trace = read_file("t.txt");
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.back(), '\n');
    EXPECT_EQ(trace.substr(trace.rfind('\n', trace.size() - 2) + 1), "CLOSE\n");
}

TEST_P(Cli_Signal, TheShellStopsAndPrintsTheModuleStatus) {
    Scratch_Dir dir;
    const Interrupted r = interrupt("ZEVRA_SIM=AWG_KE:7", "shell awg 7 --log-dir logs",
                                    "AWG_KE Firmware", GetParam().signal, "!arm\n");
    EXPECT_EQ(r.rc, GetParam().rc) << r.out << r.err;
    EXPECT_EQ(r.err, std::string("zevra shell: stopped by ") + GetParam().name +
                         " after the current transfer; status 0x03 (ARMED BURST_MODE); the "
                         "module keeps what the transfers before the stop set\n");
    EXPECT_TRUE(contains(read_file("logs/AWG_KE_SN007_function.log"),
                         std::string("zevra shell: stopped by ") + GetParam().name));
}

TEST_P(Cli_Signal, AFirmwareLoadStopsWhileTheModuleIsAwayAndSaysWhatTheControllerHolds) {
    Scratch_Dir dir;
    write_file("downloader.hex", hex_file({hex_data(0x0000, {0x02, 0x00, 0x10}), hex_eof()}));
    write_file("awg.hex",
               hex_file({hex_data(0x2000, {0x11}), hex_data(0x0000, {0x02}), hex_eof()}));
    // The controller takes the loader, then stays off the bus for 5 s: the
    // installer polls for it once a second, and the signal comes while it
    // waits (its output is buffered in the pipe, so the log shows how far it is).
    const Interrupted r =
        interrupt("ZEVRA_SIM='FX2:7>AWG_KE:fault=replug@ep1out#1/5000' ZEVRA_TRACE=t.txt",
                  "firmware load awg.hex --sn 7 --log-dir logs", "Renumberating 1 ...",
                  GetParam().signal, "", "logs/zevra_firmware.log");
    EXPECT_EQ(r.rc, GetParam().rc) << r.out << r.err;
    const std::string said = std::string("zevra firmware load: stopped by ") + GetParam().name +
                             " after the current transfer; the firmware load did not finish: the "
                             "module's microcontroller may hold part of the image and is not "
                             "running it (load it again)\n";
    EXPECT_EQ(r.err, said);
    EXPECT_FALSE(contains(r.out, "firmware loaded")) << r.out;
    const std::string log = read_file("logs/zevra_firmware.log");
    EXPECT_TRUE(contains(log, said)) << log;
    // The wait ended with the signal, not after its remaining tries.
    EXPECT_FALSE(contains(log, "Renumberating 3 ...")) << log;
    const std::string trace = read_file("t.txt");
    ASSERT_FALSE(trace.empty());
    EXPECT_EQ(trace.substr(trace.rfind('\n', trace.size() - 2) + 1), "CLOSE\n");
}

TEST_P(Cli_Signal, TheDemoRemovesItsTemporaryFolder) {
    Scratch_Dir dir;
    std::filesystem::create_directory("tmp");
    const std::string tmp = std::filesystem::current_path().string() + "/tmp";
    const Interrupted r = interrupt("ZEVRA_SIM=AWG_KE:7 TMPDIR=" + tmp, "demo --out out",
                                    "== 5. download", GetParam().signal);
    EXPECT_EQ(r.rc, GetParam().rc) << r.out << r.err;
    EXPECT_TRUE(contains(r.err, "zevra demo: stopped by ")) << r.err;
    EXPECT_EQ(folder_entries("tmp"), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Signals, Cli_Signal,
                         ::testing::Values(Stop_Case{"SIGINT", SIGINT, 130},
                                           Stop_Case{"SIGTERM", SIGTERM, 143}),
                         [](const ::testing::TestParamInfo<Stop_Case>& i) {
                             return std::string(i.param.name);
                         });

}  // namespace
