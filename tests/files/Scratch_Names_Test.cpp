// The scratch files and folders of the test helpers stay apart between test
// programs that run at the same time (CTest runs them in parallel).
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "support/File_Capture.h"
#include "support/Test_Support.h"

using namespace zevra_test;

namespace {

// Runs `inside` in this process and `other` in a forked one while this one
// is inside: `inside` gets a function that lets the other process start and
// waits for it to end. Returns whether `other` returned true.
bool with_other_process(const std::function<void(const std::function<void()>&)>& inside,
                        const std::function<bool()>& other) {
    int go[2];
    if (::pipe(go) != 0) return false;
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        ::close(go[1]);
        char c = 0;
        const bool started = ::read(go[0], &c, 1) == 1;
        ::_exit(started && other() ? 0 : 1);
    }
    ::close(go[0]);
    int status = -1;
    inside([&] {
        if (::write(go[1], "x", 1) == 1) ::waitpid(child, &status, 0);
    });
    ::close(go[1]);
    if (status == -1) ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(Scratch_Names, CapturesOfTwoProcessesAtOnceStayApart) {
    std::string mine;
    const bool theirs_ok = with_other_process(
        [&](const std::function<void()>& run_other) {
            mine = written_by([&](FILE* f) {
                std::fputs("first process", f);
                std::fflush(f);
                run_other();
            });
        },
        [] {
            return written_by([](FILE* f) { std::fputs("second process", f); }) == "second process";
        });
    EXPECT_EQ(mine, "first process");
    EXPECT_TRUE(theirs_ok);
}

TEST(Scratch_Names, ScratchDirsOfTwoProcessesAtOnceStayApart) {
    bool kept = false;
    const bool theirs_ok = with_other_process(
        [&](const std::function<void()>& run_other) {
            Scratch_Dir dir;
            write_file("mine.txt", "first process");
            run_other();
            kept = read_file("mine.txt") == "first process";
        },
        [] {
            Scratch_Dir dir;
            const bool fresh = !file_exists("mine.txt");
            write_file("mine.txt", "second process");
            return fresh;
        });
    EXPECT_TRUE(kept);
    EXPECT_TRUE(theirs_ok);
}

}  // namespace
