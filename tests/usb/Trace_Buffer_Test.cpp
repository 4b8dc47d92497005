// The trace writers hold their output back: what a trace holds at each point
// where it is handed to the file (a failed transfer, a close, a flush, the
// output error asked for, the file replaced), at exit and on a signal, and
// the bytes the buffer passes on, whatever the sizes of its pieces.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "api/Zevra_API.h"
#include "support/Sim_Test_Support.h"
#include "support/Test_Support.h"
#include "usb/Trace_Buffer.h"
#include "usb/USB_Trace.h"

using namespace zevra_test;

namespace {

// Every transfer moves all its bytes, or fails with a time-out.
struct Plain_Handle : USB::Device_Handle {
    int write_endpoint(uint8_t, const uint8_t*, size_t n, unsigned) override {
        return static_cast<int>(n);
    }
    int read_endpoint(uint8_t, uint8_t*, size_t n, unsigned) override {
        return static_cast<int>(n);
    }
    int control(const USB::Control_Setup& s, uint8_t*, unsigned) override { return s.length; }
};

const uint8_t BYTES[] = {0x34, 0x01, 0x00};

// Three completed transfers: three lines.
void three_transfers() {
    Plain_Handle h;
    for (int i = 0; i < 3; i++) USB::trace_transfer(0x01, BYTES, sizeof BYTES, 3, &h);
}

size_t lines_in(const std::string& path) {
    return split_lines(read_file(path)).size();
}

struct Hand_On {
    const char* name;
    std::function<void()> act;
    size_t lines;  // in the file afterwards
};

std::ostream& operator<<(std::ostream& os, const Hand_On& h) {
    return os << h.name;
}

class Trace_Hand_On : public ::testing::TestWithParam<Hand_On> {};

TEST_P(Trace_Hand_On, gives_the_file_every_line_so_far) {
    Scratch_Dir dir;
    const std::string path = dir.file("t.txt");
    USB::trace_set_file(path.c_str());
    three_transfers();
    EXPECT_EQ(lines_in(path), 0u) << "held back until one of the points below";
    GetParam().act();
    EXPECT_EQ(lines_in(path), GetParam().lines);
    USB::trace_set_file(nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Points, Trace_Hand_On,
    ::testing::Values(
        Hand_On{"failed_transfer", [] { USB::trace_transfer(0x01, BYTES, 3, 3, nullptr); }, 4},
        Hand_On{"close", [] { USB::trace_close(); }, 4},
        Hand_On{"trace_flush", [] { USB::trace_flush(); }, 3},
        Hand_On{"output_error_count", [] { (void)MOL::Zevra_API::output_error_count(); }, 3},
        Hand_On{"output_error", [] { (void)MOL::Zevra_API::output_error(); }, 3},
        Hand_On{"file_replaced", [] { USB::trace_set_file(nullptr); }, 3}),
    [](const ::testing::TestParamInfo<Hand_On>& i) { return std::string(i.param.name); });

// A child process traces three transfers into path, then ends as end says.
struct Ending {
    const char* name;
    const char* file;
    std::function<void()> end;  // runs in the child, never returns
    bool by_signal;             // the child dies of sig
    int code;                   // else: its exit code
};

std::ostream& operator<<(std::ostream& os, const Ending& e) {
    return os << e.name;
}

volatile sig_atomic_t handled = 0;
void count_signal(int) {
    handled = handled + 1;
}

// The blocks of a capture: each block's length read from its head, the
// last ending exactly at the end of the file; 0 when they do not fit.
size_t pcapng_blocks(const std::string& bytes) {
    size_t at = 0, n = 0;
    while (at + 12 <= bytes.size()) {
        uint32_t total = 0;
        for (int i = 0; i < 4; i++) total |= uint32_t(uint8_t(bytes[at + 4 + i])) << (8 * i);
        if (total < 12 || at + total > bytes.size()) return 0;
        at += total;
        n++;
    }
    return at == bytes.size() ? n : 0;
}

class Trace_Ending : public ::testing::TestWithParam<Ending> {};

TEST_P(Trace_Ending, keeps_every_line_traced_before_it) {
    Scratch_Dir dir;
    const Ending& e = GetParam();
    const std::string path = dir.file(e.file);
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        struct sigaction count {};
        count.sa_handler = count_signal;
        sigaction(SIGINT, &count, nullptr);  // the program's own, before the trace
        USB::trace_set_file(path.c_str());
        three_transfers();
        e.end();
        _exit(99);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (e.by_signal) {
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), SIGTERM);
    } else {
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), e.code);
    }
    const std::string bytes = read_file(path);
    if (path.size() > 7 && path.compare(path.size() - 7, 7, ".pcapng") == 0)
        EXPECT_EQ(pcapng_blocks(bytes), 2u + 3 * 2) << "section, interface, submit and complete";
    else
        EXPECT_EQ(split_lines(bytes), std::vector<std::string>(3, "EP1OUT 3: 34 01 00"));
}

INSTANTIATE_TEST_SUITE_P(
    Endings, Trace_Ending,
    ::testing::Values(Ending{"exit_text", "t.txt", [] { std::exit(0); }, false, 0},
                      Ending{"exit_pcapng", "t.pcapng", [] { std::exit(0); }, false, 0},
                      Ending{"sigterm_text", "t.txt", [] { raise(SIGTERM); }, true, 0},
                      Ending{"sigterm_pcapng", "t.pcapng", [] { raise(SIGTERM); }, true, 0},
                      // The program's handler still runs; _exit skips the exit handlers.
                      Ending{"sigint_handled_text", "t.txt",
                             [] {
                                 raise(SIGINT);
                                 _exit(handled == 1 ? 7 : 8);
                             },
                             false, 7}),
    [](const ::testing::TestParamInfo<Ending>& i) { return std::string(i.param.name); });

TEST(Trace_Buffer, passes_pieces_of_every_size_unchanged) {
    Scratch_Dir dir;
    const std::string path = dir.file("b.bin");
    std::string expected;
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        USB::Trace_Buffer b(f, 64);
        // Below, at and above the capacity, and pieces that fill it unevenly.
        for (size_t n : {0, 1, 63, 64, 65, 200, 3, 60, 5, 64, 1}) {
            std::string piece;
            for (size_t i = 0; i < n; i++)
                piece += static_cast<char>('a' + (expected.size() + i) % 26);
            expected += piece;
            EXPECT_TRUE(b.put(piece.data(), piece.size())) << n;
        }
        EXPECT_TRUE(b.close());
        EXPECT_FALSE(b.put("x", 1)) << "closed";
    }
    EXPECT_EQ(read_file(path), expected);
}

TEST(Trace_text, every_byte_value_in_upper_case_hexadecimal) {
    uint8_t all[256];
    std::string expected = "EP2OUT 256:";
    for (int b = 0; b < 256; b++) {
        all[b] = static_cast<uint8_t>(b);
        char text[4];
        std::snprintf(text, sizeof text, " %02X", b);
        expected += text;
    }
    EXPECT_EQ(USB::trace_line("EP2OUT", all, 256), expected);
    EXPECT_EQ(USB::trace_line("EP1OUT", all, 0), "EP1OUT 0:");
}

}  // namespace
