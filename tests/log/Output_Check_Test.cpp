// Every write of a log is checked: the first failure is kept (once, however
// often the file fails afterwards), later ones are counted, and a healthy
// file adds nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "log/MY_LOG.h"
#include "log/Output_Check.h"
#include "support/Test_Support.h"

using namespace MOL;
using zevra_test::read_file;
using zevra_test::Scratch_Dir;

namespace {

// The failure record is shared by the whole process. It is cleared before each test so that counts
// start at 0, and again afterwards so that a provoked failure does not reach later tests.
class Output_Check : public ::testing::Test {
  protected:
    void SetUp() override { output_errors_clear(); }
    void TearDown() override {
        log_folder_store(".");
        output_errors_clear();
    }
    Scratch_Dir dir;
};

TEST_F(Output_Check, AFullDeviceIsNamedOnceAndCountedOnEveryFailure) {
    // This device opens normally but refuses data with "no space left". Four bytes stay in the
    // stream's buffer, so the write succeeds and the flush is the first call to fail. The second
    // write is buffered again and fails at the close, hence a count of at least 2 with the text
    // unchanged.
    FILE* f = output_open("/dev/full", "w", "log");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(output_error(), "");
    EXPECT_TRUE(output_write(f, "one\n", 4));  // buffered so far
    EXPECT_FALSE(output_flush(f));
    EXPECT_EQ(output_error(), "cannot write the log /dev/full: No space left on device");
    EXPECT_TRUE(output_failed(f));
    EXPECT_TRUE(output_write(f, "two\n", 4));
    EXPECT_FALSE(output_close(f));
    EXPECT_GE(output_error_count(), 2u);
    EXPECT_EQ(output_error(), "cannot write the log /dev/full: No space left on device");
}

TEST_F(Output_Check, TheFirstFailureStaysWhenAnotherFileFails) {
    EXPECT_EQ(output_open("no/such/folder.log", "w", "log"), nullptr);
    FILE* f = output_open("/dev/full", "w", "trace");
    ASSERT_NE(f, nullptr);
    output_write(f, "x", 1);
    // The single byte was still buffered, so the close meets the full device and makes the second
    // failure. The failed open was the first and keeps its text.
    output_close(f);
    EXPECT_EQ(output_error(), "cannot open the log no/such/folder.log: No such file or directory");
    EXPECT_EQ(output_error_count(), 2u);
}

TEST_F(Output_Check, AHealthyFileAddsNothing) {
    FILE* f = output_open("good.log", "w", "log");
    ASSERT_NE(f, nullptr);
    for (int i = 0; i < 100; ++i) {
        EXPECT_TRUE(output_write(f, "line\n", 5));
        EXPECT_TRUE(output_flush(f));
    }
    EXPECT_TRUE(output_close(f));
    EXPECT_EQ(output_error_count(), 0u);
    EXPECT_EQ(read_file("good.log").size(), 500u);
}

TEST_F(Output_Check, AFunctionLogWhoseFolderWentAwayIsNamed) {
    std::filesystem::create_directory("logs");
    log_folder_store("logs");
    {
        MY_LOG log;
        log.ini("first");
        log.log_report(1, "value %d\n");
        EXPECT_EQ(output_error_count(), 0u);
        // The log must be closed before its folder goes: the next report then has to open the file
        // again, and that open fails. Just the start of the message is compared, since the
        // system's reason follows it.
        log.close();
        std::filesystem::remove_all("logs");
        log.log_report(2, "value %d\n");  // opens again: the folder has gone
    }
    EXPECT_EQ(output_error().rfind("cannot open the log logs/first.log: ", 0), 0u)
        << output_error();
}

}  // namespace
