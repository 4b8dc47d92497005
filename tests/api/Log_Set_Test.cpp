// Two processes binding one module with one log folder: the second writes a
// set of logs of its own, with its process id in the names, and says so;
// the first one's files are left alone. Objects of one process share a set.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "families/awg/AWG_API.h"
#include "log/Log_Set_Lock.h"
#include "log/MY_LOG.h"
#include "sim/Sim.h"
#include "support/Test_Support.h"

using namespace MOL;
using namespace zevra_test;

namespace {

struct Log_Set : ::testing::Test {
    void SetUp() override {
        std::filesystem::create_directory("logs");
        log_folder_store("logs");
        ASSERT_TRUE(Sim::configure("AWG_KE:7"));
    }
    void TearDown() override {
        Sim::reset();
        log_folder_store(".");
    }
    Scratch_Dir dir;
};

// A child process that holds the set of AWG_KE SN 7 until told to go.
struct Other_Process {
    pid_t pid = -1;
    int go[2] = {-1, -1};
    Other_Process() {
        int ready[2];
        if (pipe(ready) != 0 || pipe(go) != 0) return;
        pid = fork();
        if (pid == 0) {
            Log_Set_Lock lock;
            const bool held = lock.take("AWG_KE_SN007_API.log");
            char c = held ? 'y' : 'n';
            if (write(ready[1], &c, 1) != 1) _exit(1);
            if (read(go[0], &c, 1) < 0) _exit(1);
            _exit(0);
        }
        char c = 0;
        if (read(ready[0], &c, 1) != 1 || c != 'y') pid = -1;
        close(ready[0]);
        close(ready[1]);
    }
    ~Other_Process() { end(); }
    void end() {
        if (pid <= 0) return;
        char c = 'g';
        if (write(go[1], &c, 1) != 1) { /* the child ends with the pipe anyway */
        }
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
};

TEST_F(Log_Set, ASecondProcessWritesLogsOfItsOwnAndSaysSo) {
    write_file("logs/AWG_KE_SN007_API.log", "the first process's command log\n");
    Other_Process other;
    ASSERT_GT(other.pid, 0);
    const std::string mine = "AWG_KE_SN007_pid" + std::to_string(getpid());
    {
        AWG::AWG_API awg;
        awg.ini(7);
        EXPECT_TRUE(awg.get_logs_in_use_elsewhere());
        EXPECT_EQ(awg.get_log_prefix(), mine);
        awg.arm();
        awg.Dispose();
    }
    // The first process's file is as it left it; this one's set is beside it.
    EXPECT_EQ(read_file("logs/AWG_KE_SN007_API.log"), "the first process's command log\n");
    EXPECT_FALSE(file_exists("logs/AWG_KE_SN007_function.log"));
    const std::string api_log = read_file("logs/" + mine + "_API.log");
    EXPECT_NE(api_log.find("The logs AWG_KE_SN007_* are in use by another process; this process "
                           "writes " +
                           mine + "_*"),
              std::string::npos)
        << api_log;
    EXPECT_TRUE(file_exists("logs/" + mine + "_function.log"));
    EXPECT_TRUE(file_exists("logs/" + mine + "_usb_phy.log"));

    // Once the other process has ended, the set is this process's again.
    other.end();
    AWG::AWG_API again;
    again.ini(7);
    EXPECT_FALSE(again.get_logs_in_use_elsewhere());
    EXPECT_EQ(again.get_log_prefix(), "AWG_KE_SN007");
    again.Dispose();
}

TEST_F(Log_Set, ObjectsOfOneProcessShareTheSet) {
    AWG::AWG_API first, second;
    first.ini(7);
    second.ini(7);
    EXPECT_EQ(first.get_log_prefix(), "AWG_KE_SN007");
    EXPECT_EQ(second.get_log_prefix(), "AWG_KE_SN007");
    EXPECT_FALSE(second.get_logs_in_use_elsewhere());
    second.Dispose();
    first.Dispose();
}

}  // namespace
