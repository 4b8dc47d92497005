// log_folder_set: both outcomes, and where log files go afterwards.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <string>

#include "api/Zevra_API.h"
#include "log/MY_LOG.h"
#include "support/Test_Support.h"

using namespace MOL;

namespace {

std::string cwd() {
    char b[PATH_MAX];
    return getcwd(b, sizeof b) ? b : "";
}

class Log_Folder : public ::testing::Test {
  protected:
    void TearDown() override { log_folder_store("."); }
    zevra_test::Scratch_Dir dir;
};

TEST_F(Log_Folder, ExistingFolderIsTakenAndNewLogsGoThere) {
    std::filesystem::create_directory("logs");
    const std::string here = cwd();
    EXPECT_FALSE(Zevra_API::log_folder_set(std::string("logs")));
    EXPECT_EQ(cwd(), here);
    EXPECT_STREQ(log_folder(), "logs");
    FILE* f = MY_LOG_fopen("probe.log");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_TRUE(zevra_test::file_exists("logs/probe.log"));
}

TEST_F(Log_Folder, MissingFolderIsRefusedAndLogsStayWhereTheyWere) {
    std::filesystem::create_directory("first");
    ASSERT_FALSE(Zevra_API::log_folder_set("first"));
    const std::string here = cwd();
    const char* missing[] = {"no_such_folder", "first/deeper", ""};
    for (const char* m : missing) {
        EXPECT_TRUE(Zevra_API::log_folder_set(m)) << m;
        EXPECT_STREQ(log_folder(), "first") << m;
        EXPECT_EQ(cwd(), here);
    }
    EXPECT_TRUE(Zevra_API::log_folder_set(static_cast<const char*>(nullptr)));
    FILE* f = MY_LOG_fopen("probe.log");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_TRUE(zevra_test::file_exists("first/probe.log"));
}

TEST_F(Log_Folder, OverlongFolderIsCutBeforeItIsTried) {
    // 1023 characters of "./" pairs and a final "." name the scratch folder
    // itself; anything past them would be cut off, so appending a missing
    // name beyond the limit still selects a folder that exists.
    std::string folder;
    while (folder.size() < 1022) folder += "./";
    folder += ".";
    ASSERT_EQ(folder.size(), 1023u);
    EXPECT_FALSE(Zevra_API::log_folder_set(folder + "/no_such_folder"));
    EXPECT_EQ(std::string(log_folder()), folder);
}

}  // namespace
