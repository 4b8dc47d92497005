#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <filesystem>
#include <string>
#include <vector>

#include <utime.h>

#include "files/FU.h"
#include "files/Fast_Paths.h"
#include "support/Test_Support.h"

using namespace MOL;
using zevra_test::read_file;
using zevra_test::Scratch_Dir;
using zevra_test::write_file;

namespace fs = std::filesystem;

namespace {

TEST(FU, PatternMatchIgnoresCase) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    } const cases[] = {
        {"*.wf", "a.wf", true},      {"*.wf", "B.WF", true},           {"*.wf", "x.wfa", false},
        {"*.wf", "wf", false},       {"*.DEV", "unit.dev", true},      {"*.", "name.", true},
        {"a*b*c", "AxxByyC", true},  {"a*b*c", "axxbyy", false},       {"?.wf", "z.wf", true},
        {"*.wf", "a.wf.bak", false}, {"*.wf", "dotted.name.wf", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fu_match(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST(FU, CollectsMatchingFilesSortedWithoutChangingDirectory) {
    Scratch_Dir scratch;
    fs::create_directory("defs");
    for (const char* name : {"B.WF", "a.wf", "c.txt", "Z.wf", "_u.wf", "1.wf", "\xe9.wf"})
        write_file(std::string("defs/") + name, "x");
    fs::create_directory("defs/sub.wf");  // a directory is not a file
    write_file("defs/sub.wf/inner.wf", "x");
    // A fixed modification time lets the entry's time be compared exactly further down.
    struct utimbuf times = {1000000000, 1000000000};
    ASSERT_EQ(utime("defs/a.wf", &times), 0);

    const fs::path cwd = fs::current_path();
    FILE* log = std::fopen("fu.log", "w");
    FU fu;
    fu.log = log;
    fu.set_ext("wf");
    EXPECT_EQ(fu.pattern, "*.wf");
    ASSERT_TRUE(fu.find_cell("defs"));
    // Closing flushes the stream; without it read_file could miss buffered log lines.
    std::fclose(log);
    EXPECT_EQ(fs::current_path(), cwd);
    EXPECT_EQ(fu.base_path, "defs");
    EXPECT_EQ(fu.pass, 1);

    // Ascending unsigned bytes of the folded names: '1' < '_' < 'a' < 'z' < 0xE9.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"1.wf", "1.wf"}, {"_u.wf", "_u.wf"}, {"a.wf", "a.wf"},
        {"b.wf", "B.WF"}, {"z.wf", "Z.wf"},   {"\xe9.wf", "\xe9.wf"}};
    ASSERT_EQ(fu.count(), static_cast<int32_t>(expected.size()));
    // The entries hold the resolved absolute folder, so the expected value is made canonical too.
    const std::string folder = fs::canonical("defs").string();
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(fu.entries[i].name, expected[i].first) << i;
        EXPECT_EQ(fu.entries[i].disk_name, expected[i].second) << i;
        EXPECT_EQ(fu.entries[i].folder, folder) << i;
        // The name on disk opens the file again on a case-sensitive system.
        EXPECT_TRUE(fs::exists(fs::path(folder) / fu.entries[i].disk_name)) << i;
    }
    // Index 2 is a.wf after sorting, the file whose time was set.
    EXPECT_EQ(fu.entries[2].time, 1000000000);

    // Counting pass: one "%s\n" line per matching file; then the folder line.
    const std::string text = read_file("fu.log");
    const std::string dir_line = "DIR: " + folder + "\n";
    ASSERT_GE(text.size(), dir_line.size());
    EXPECT_EQ(text.substr(text.size() - dir_line.size()), dir_line);
    const std::string names = text.substr(0, text.size() - dir_line.size());
    for (const auto& e : expected)
        EXPECT_NE(names.find(e.second + "\n"), std::string::npos) << e.second;
    // The names are searched one by one because directory order is unspecified. The total of 31
    // bytes then rules out extra lines: a logged "sub.wf" would add 7.
    EXPECT_EQ(names.size(), std::string("1.wf\n_u.wf\na.wf\nB.WF\nZ.wf\n\xe9.wf\n").size());

    fu.kill();
    EXPECT_EQ(fu.count(), 0);
}

// The one listing of the fast paths gives the entries (names, folders,
// times) and the log lines of the counting and the collecting pass: over
// files in mixed case, a subdirectory and links to a file, to a directory
// and to nothing that match the pattern; without times every time is 0.
TEST(FU, OneListingGivesWhatTheTwoPassesGive) {
    Scratch_Dir scratch;
    fs::create_directory("defs");
    for (const char* name : {"B.WF", "a.wf", "c.txt", "Mixed.Wf", "z.wf"})
        write_file(std::string("defs/") + name, "x");
    fs::create_directory("defs/sub.wf");
    fs::create_directory_symlink("sub.wf", "defs/to_dir.wf");
    fs::create_symlink("a.wf", "defs/to_file.wf");
    fs::create_symlink("missing", "defs/broken.wf");
    struct utimbuf times = {1000000000, 1000000000};
    ASSERT_EQ(utime("defs/B.WF", &times), 0);
    std::string result[2][2];  // [fast][times]
    for (int fast = 0; fast < 2; ++fast) {
        const MOL::Fast_Paths_Scope scope(fast != 0);
        for (int with_times = 0; with_times < 2; ++with_times) {
            FILE* log = std::fopen("fu.log", "w");
            FU fu;
            fu.log = log;
            fu.times = with_times != 0;
            fu.set_ext("wf");
            ASSERT_TRUE(fu.find_cell("defs"));
            std::fclose(log);
            std::string& r = result[fast][with_times];
            for (const FU_ENTRY& e : fu.entries) {
                r += e.name + " " + e.disk_name + " " + e.folder + " " + std::to_string(e.time) +
                     "\n";
                if (!with_times) {
                    EXPECT_EQ(e.time, 0) << e.name;
                }
            }
            r += std::to_string(fu.pass) + "\n" + read_file("fu.log");
            // The one listing also keeps every name of the folder, of any
            // type, with whether it names something.
            EXPECT_EQ(fu.names_listed, fast != 0);
            std::string seen;
            for (const FU_NAME& n : fu.names) seen += " " + n.name + (n.exists ? "" : "?");
            for (const char* name : {" B.WF", " c.txt", " sub.wf", " to_dir.wf", " broken.wf?"})
                EXPECT_EQ(seen.find(name) != std::string::npos, fast != 0) << name << ":" << seen;
            EXPECT_EQ(fu.names.size(), fast ? 9u : 0u);
        }
    }
    for (int with_times = 0; with_times < 2; ++with_times)
        EXPECT_EQ(result[1][with_times], result[0][with_times]) << "times " << with_times;
    EXPECT_NE(result[1][1].find("b.wf B.WF " + fs::canonical("defs").string() + " 1000000000\n"),
              std::string::npos);
    EXPECT_NE(result[1][1].find("to_file.wf"), std::string::npos);
    EXPECT_NE(result[1][1].find("broken.wf"), std::string::npos);
    EXPECT_EQ(result[1][1].find("to_dir.wf"), std::string::npos);
    EXPECT_EQ(result[1][1].find("sub.wf"), std::string::npos);
}

TEST(FU, MissingDirectoryKeepsTheEarlierList) {
    Scratch_Dir scratch;
    fs::create_directory("d");
    write_file("d/one.DEV", "x");
    FU fu;
    // No set_ext call here: the initial pattern already accepts one.DEV.
    ASSERT_TRUE(fu.find_cell("d"));
    ASSERT_EQ(fu.count(), 1);
    EXPECT_EQ(fu.entries[0].name, "one.dev");
    EXPECT_FALSE(fu.find_cell("no_such_dir"));
    EXPECT_EQ(fu.last_error, "No such directory no_such_dir");
    ASSERT_EQ(fu.count(), 1);
    EXPECT_EQ(fu.entries[0].disk_name, "one.DEV");
    EXPECT_EQ(fu.base_path, "d");
    write_file("plain_file", "x");
    EXPECT_FALSE(fu.find_cell("plain_file"));  // a file cannot be entered either
    EXPECT_EQ(fu.count(), 1);
}

TEST(FU, SortOrdersByFoldedName) {
    FU fu;
    // The names go in directly, without folding, so sort compares the stored bytes: "A" (0x41)
    // comes before "a" (0x61), and "\x80" comes last only if bytes compare as unsigned.
    for (const char* n : {"c", "a", "b", "ab", "\x80", "A"}) {
        FU_ENTRY e;
        e.name = n;
        fu.entries.push_back(e);
    }
    fu.sort();
    std::vector<std::string> got;
    for (const auto& e : fu.entries) got.push_back(e.name);
    EXPECT_EQ(got, (std::vector<std::string>{"A", "a", "ab", "b", "c", "\x80"}));
}

// The sort in n log n against the exchange sort it replaces, on folders of
// short names with bytes from 0x80, also with names that fold alike.
TEST(FU, SortGivesTheOrderOfTheExchangeSort) {
    std::mt19937 random(5);
    const char letters[] = "aAbB_.0\x80\xFF";
    for (size_t size : {0u, 1u, 2u, 7u, 300u})
        for (bool alike : {false, true}) {
            std::vector<FU_ENTRY> entries;
            std::vector<std::string> names;
            while (names.size() < size) {
                std::string n(1 + random() % 6, 'a');
                for (char& c : n) c = letters[random() % (sizeof letters - 1)];
                if (std::find(names.begin(), names.end(), n) != names.end() &&
                    !(alike && names.size() % 5 == 0))
                    continue;
                names.push_back(n);
                FU_ENTRY e;
                e.name = n;
                e.time = static_cast<int64_t>(names.size());
                entries.push_back(e);
            }
            std::vector<FU_ENTRY> order[2];
            for (int fast = 0; fast < 2; ++fast) {
                const MOL::Fast_Paths_Scope path(fast != 0);
                FU fu;
                fu.entries = entries;
                fu.sort();
                order[fast] = fu.entries;
            }
            ASSERT_EQ(order[1].size(), size);
            for (size_t i = 0; i < size; ++i) {
                EXPECT_EQ(order[1][i].name, order[0][i].name) << size << " names, place " << i;
                EXPECT_EQ(order[1][i].time, order[0][i].time) << size << " names, place " << i;
            }
        }
}

}  // namespace
