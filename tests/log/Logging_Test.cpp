/*
 * Checks the file log, the hex and debug dumps and the message texts by producing output and
 * comparing it byte for byte. The log tests run in a scratch folder with relative names, so a log
 * lands in the current folder unless log_folder_store names another. The log folder and the dump
 * level are process-wide state, so tests that change them put them back. Several tests read a log
 * while its MY_LOG is still open, so a report must have reached the file by the time the call
 * returns.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "log/Debug_Dump.h"
#include "log/MY_LOG.h"
#include "log/Message_Center.h"
#include "support/Test_Support.h"

using namespace MOL;
using zevra_test::read_file;
using zevra_test::Scratch_Dir;

namespace {

// Restores the process-wide log folder after each test.
class Logging : public ::testing::Test {
  protected:
    void TearDown() override { log_folder_store("."); }
    Scratch_Dir dir;
};

TEST_F(Logging, UnnamedLogWritesMyLogInTheLogFolder) {
    std::filesystem::create_directory("logs");
    log_folder_store("logs");
    {
        // No ini or set_name comes first, so the first report opens the file itself, under the
        // default name MY_LOG.
        MY_LOG log;
        log.log_report(42, "value %d\n");
    }
    EXPECT_EQ(read_file("logs/MY_LOG.log"), "value 42\n");
}

TEST_F(Logging, ReportFormsAndFormattedValues) {
    MY_LOG log;
    log.ini("fn");
    log.log_report(true, "flag=%s\n");
    log.log_report(false, "flag=%s\n");
    log.log_report(0xABu, "hex=%02X\n");
    log.log_report(-1.5, "real=%f\n");
    log.log_report("abc", "text=<%s>\n");
    // With the text as its sole argument nothing is formatted, so %d must come out as written.
    log.log_report("plain %d text\n");
    // The report calls add no line feed, so the four values run together on one line. A null text
    // is written as "Main".
    log.report(true);
    log.report(7);
    log.report(1234.5);
    log.report(static_cast<const char*>(nullptr));
    EXPECT_EQ(read_file("fn.log"),
              "flag=true\nflag=false\nhex=AB\nreal=-1.500000\ntext=<abc>\nplain %d text\n"
              "true7 1.23450E+03Main");
}

TEST_F(Logging, OffLogCreatesNoFileAndOnResumes) {
    MY_LOG log;
    log.set_name("quiet");
    // While the log is off, a report neither writes nor opens, so not even an empty file may
    // appear.
    log.log_off();
    log.log_report(1, "%d\n");
    EXPECT_FALSE(zevra_test::file_exists("quiet.log"));
    log.log_on();
    log.log_report(2, "%d\n");
    EXPECT_EQ(read_file("quiet.log"), "2\n");
}

TEST_F(Logging, SetNameTakesEffectOnlyAfterPurgeOrClose) {
    MY_LOG log;
    log.ini("first");
    log.log_report("a\n");
    // The file is already open as first.log, so the new name waits: "b" still goes there.
    // log_purge lets go of that file, and the next report opens second.log.
    log.set_name("second");
    log.log_report("b\n");
    EXPECT_EQ(read_file("first.log"), "a\nb\n");
    EXPECT_FALSE(zevra_test::file_exists("second.log"));
    log.log_purge();
    log.log_report("c\n");
    EXPECT_EQ(read_file("second.log"), "c\n");
    // After a close the next report opens the same name for writing from the start, so "c" is lost
    // and "d" stands alone.
    log.close();
    log.log_report("d\n");
    EXPECT_EQ(read_file("second.log"), "d\n");  // reopened, truncated
}

TEST_F(Logging, MissingLogFolderSkipsWrites) {
    log_folder_store("no/such/folder");
    MY_LOG log;
    log.log_report(1, "%d\n");
    EXPECT_EQ(log.file(), nullptr);
    EXPECT_EQ(MY_LOG_fopen("x.log"), nullptr);
}

TEST_F(Logging, LogPathOverItsLimitIsNotCut) {
    // The length starts at 1 and grows by 2, so it ends at exactly 1011. With the slash, the
    // 22-character name makes 1034 and must be refused, while x.log makes 1017 and must open. The
    // repeated "/." still leads to the current folder, so a file made under a shortened name would
    // show up there.
    std::string folder = ".";
    while (folder.size() < 1011) folder += "/.";  // an existing folder, 1011 characters
    log_folder_store(folder.c_str());
    EXPECT_EQ(MY_LOG_fopen("long_name_of_a_log.log"), nullptr);
    EXPECT_TRUE(std::filesystem::is_empty(".")) << "no file under a cut name";
    FILE* f = MY_LOG_fopen("x.log");  // 1017 characters: fits
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_TRUE(zevra_test::file_exists("x.log"));
}

TEST_F(Logging, HexDumpOfTwentyBytes) {
    uint8_t data[20];
    // The bytes run from 0x30 to 0x43, which fills one row of 16 and leaves 4 for a second. The
    // row label counts rows, not bytes, and the 0x07 put at index 3 has no printable form, so the
    // text column shows a dot.
    for (int i = 0; i < 20; ++i) data[i] = static_cast<uint8_t>(0x30 + i);
    data[3] = 0x07;
    MY_LOG log;
    log.ini("hex");
    log.print_hex(data, 20);
    std::string expected = "        ";
    for (int c = 0; c < 16; ++c) expected += "  " + std::string(1, "0123456789abcdef"[c]);
    expected += "\n";
    expected += "      0  30 31 32 07 34 35 36 37 38 39 3A 3B 3C 3D 3E 3F -- 012.456789:;<=>?\n";
    expected += "      1  40 41 42 43 -- @ABC\n";
    expected += "\n";
    EXPECT_EQ(read_file("hex.log"), expected);
}

TEST_F(Logging, HexDumpWordsAndEmpty) {
    FILE* f = std::fopen("words.txt", "w");
    // The count is in elements, not bytes. The text column judges the whole word: 0x41 shows as A,
    // but 0x12345 shows as a dot although its low byte 0x45 is a letter. A count of 0 still writes
    // the header and the closing blank line.
    const uint32_t words[2] = {0x41, 0x12345};
    print_hex_to(f, words, 2);
    print_hex_to(f, words, 0);
    std::fclose(f);
    std::string header = "        ";
    for (int c = 0; c < 16; ++c) header += "  " + std::string(1, "0123456789abcdef"[c]);
    header += "\n";
    EXPECT_EQ(read_file("words.txt"), header + "      0  41 12345 -- A.\n\n" + header + "\n");
}

TEST_F(Logging, HexDumpWithoutAFileWritesNothing) {
    // Unlike log_report, print_hex does not open the file on demand.
    MY_LOG log;  // never opened
    uint8_t b = 1;
    log.print_hex(&b, 1);
    EXPECT_FALSE(zevra_test::file_exists("MY_LOG.log"));
}

// Moving the logs to another file system copies them; a copy that cannot be
// written whole (here the file-size limit) is refused, leaves no half copy
// at the new place and keeps the log where it was.
TEST_F(Logging, AMoveThatCannotCopyWholeLeavesNoHalfCopy) {
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array.
    char other[] = "/dev/shm/zevra_log_move_XXXXXX";
    struct stat here {
    }, there{};
    if (!mkdtemp(other)) GTEST_SKIP() << "no /dev/shm to move the logs to";
    const bool same =
        stat(".", &here) == 0 && stat(other, &there) == 0 && here.st_dev == there.st_dev;
    // Within one file system no copy would be needed, so the failure under test could not occur.
    if (same) {
        rmdir(other);
        GTEST_SKIP() << "/dev/shm is on the same file system";
    }
    const std::string to = std::string(other) + "/big.log";
    // This body runs in the child process of EXPECT_EXIT, so the lowered size limit and the
    // ignored signal cannot reach other tests. The exit code carries the result: 0 for success, 1
    // for a failed check, 2 if the limit could not be set.
    const auto child = [&] {
        {
            MY_LOG log;
            log.ini("big");
            const std::string line(1000, 'x');
            for (int i = 0; i < 200; ++i) log.log_report(line.c_str());
        }
        // By default, exceeding the limit raises a signal that ends the process. Ignored, the
        // write fails with an error instead, which the move must report. The log holds at least
        // 200,000 bytes against a limit of 65,536, so the copy breaks off partway.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit r{64 * 1024, 64 * 1024};
        if (setrlimit(RLIMIT_FSIZE, &r) != 0) std::_Exit(2);
        std::string why;
        const bool moved = log_folder_move(other, why);
        struct stat st {};
        // st is used twice, so the size has to be judged before the next stat overwrites it.
        const bool kept = stat("big.log", &st) == 0 && st.st_size >= 200 * 1000;
        const bool half = stat(to.c_str(), &st) == 0;
        std::_Exit(!moved && !why.empty() && kept && !half ? 0 : 1);
    };
    EXPECT_EXIT(child(), testing::ExitedWithCode(0), "");
    // Should a half copy have been left after all, rmdir would fail on the folder unless it is
    // removed first.
    unlink(to.c_str());
    rmdir(other);
}

TEST(Message_Center, ChannelsAreIndependentAndAppendIsBounded) {
    Message_Center m;
    m.Message_usb_set("usb ");
    m.Message_usb_send("report");
    m.Message_function_set("null command");
    EXPECT_STREQ(m.Message_usb_get(), "usb report");
    EXPECT_STREQ(m.Message_function_get(), "null command");
    EXPECT_STREQ(m.Message_error_get(), "");

    // The channel holds 10 characters already, so 1013 of the 2000 fit before the text reaches
    // 1023. What was there first must survive.
    std::string big(2000, 'x');
    m.Message_usb_send(big.c_str());
    EXPECT_EQ(std::strlen(m.Message_usb_get()), 1023u);
    EXPECT_EQ(std::string(m.Message_usb_get(), 10), "usb report");
    m.Message_usb_send("more");  // full: nothing more fits, nothing breaks
    EXPECT_EQ(std::strlen(m.Message_usb_get()), 1023u);

    m.Error_code_set(5);
    m.Warning_code_set(6);
    EXPECT_EQ(m.Error_code_get(), 5u);
    EXPECT_EQ(m.Warning_code_get(), 6u);
    m.Message_flush();
    EXPECT_STREQ(m.Message_usb_get(), "");
    EXPECT_STREQ(m.Message_function_get(), "");
}

TEST_F(Logging, DebugDumpFormats) {
    FILE* f = std::fopen("dump.txt", "w");
    debugdump_title(f, "Outer");
    // Integers appear in hex and in decimal: -1 gives ffffffff and -1, and the 8-bit 0x1F gives 1f
    // and 31.
    debugdump_content(f, "count", int32_t{-1});
    debugdump_content(f, "mask", uint8_t{0x1F});
    debugdump_content(f, "on", true);
    debugdump_content(f, "name", "AWG_KA");
    debugdump_content(f, "clock", 2.0e9);
    debugdump_comments(f, "note");
    debugdump_end(f, "Outer");
    debugdump_end(f, "Extra");  // already at level 0: stays there
    std::fclose(f);
    EXPECT_EQ(debugdump_level(), 0u);
    char line[256];
    std::string expected = "Outer::\n";
    std::snprintf(line, sizeof line, "\t\t%32s %8x (%10d)\n", "count", 0xFFFFFFFFu, -1);
    expected += line;
    std::snprintf(line, sizeof line, "\t\t%32s %8x (%10d)\n", "mask", 0x1Fu, 31);
    expected += line;
    std::snprintf(line, sizeof line, "\t\t%32s %8s\n", "on", "true");
    expected += line;
    std::snprintf(line, sizeof line, "\t\t%32s %-s\n", "name", "AWG_KA");
    expected += line;
    std::snprintf(line, sizeof line, "\t\t%32s %15e\n", "clock", 2.0e9);
    expected += line;
    expected += "\t// note\nEnd of Outer\n\nEnd of Extra\n\n";
    EXPECT_EQ(read_file("dump.txt"), expected);

    // A section dumped without a file leaves the level where it was.
    debugdump_push_level();
    debugdump_title(nullptr, "Inner");
    debugdump_end(nullptr, "Inner");
    EXPECT_EQ(debugdump_level(), 1u);
    debugdump_pop_level();
}

}  // namespace
