// The line check of typed command lines: it walks the interpreter's and the
// family parsers' keyword tables, so what it refuses and what it lets pass
// follow the language as the parsers read it.
#include "api/Command_Check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "support/Test_Support.h"

using namespace MOL;
using zevra_test::test_name_of;

namespace {

// Each row pairs one typed line for one family with the verdict expected of check_command_line and
// a piece of its message, and a single parameterized test runs them all. The tests after it cover
// what a row can't express: a module context without the ASIC, and the length limit. A second
// group turns the keyword listing back into lines and feeds those to the same check, so a table
// entry that the listing and the check read differently fails here. The last test covers the name
// matcher by itself, on a small list of its own.
struct Line_Case {
    const char* family;
    const char* line;
    bool ok;
    const char* says;  // part of the refusal ("" when ok)
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of Line_Case. Without it a failing row would be printed as the raw bytes of the struct.
void PrintTo(const Line_Case& c, std::ostream* os) {
    *os << c.family << " '" << c.line << "'";
}

// The instantiated rows run under the suite name Lines/Check_Line, so the plain TESTs further down
// can use the name Check_Line without clashing with this fixture.
class Check_Line : public ::testing::TestWithParam<Line_Case> {};

TEST_P(Check_Line, refuses_what_would_send_an_undefined_value) {
    const Line_Case& c = GetParam();
    // No context is passed, so the default one applies; under it ASIC commands such as "!arm" are
    // known.
    const Line_Check r = check_command_line(c.family, c.line);
    EXPECT_EQ(r.ok, c.ok) << r.message;
    // The message has to be empty exactly when the line passes: a refusal without a reason fails,
    // and so does an accepted line that carries one.
    EXPECT_EQ(r.message.empty(), c.ok) << r.message;
    // Only a substring is compared. That is why a line such as "reset" has two rows, each pinning
    // another part of the same message.
    EXPECT_NE(r.message.find(c.says), std::string::npos) << r.message;
}

// A row's position becomes part of its test name, so inserting one in the middle renames all the
// tests after it. The close pairs are deliberate: "k 10" passes, while "k10" is taken as "k1" with
// a stray "0" behind it and refused.
const Line_Case LINE_CASES[] = {
    // typos the language would take as another keyword
    {"awg", "reset", false,
     "'reset' reads as 'r' (ASIC register-1 pulse), which takes no argument"},
    {"awg", "reset", false, "did you mean @reset"},
    {"awg", "status", false, "reads as 's'"},
    {"awg", "status", false, "!?status"},
    {"awg", "arm-please", false, "reads as 'a'"},
    {"awg", "arm-please", false, "!arm"},
    {"awg", "!armed", false, "takes no argument, and 'ed' follows it"},
    {"awg", "!arm now", false, "'!arm' (arm the module) takes no argument"},
    {"awg", "!frobnicate", false, "unknown command '!frobnicate'"},
    {"awg", "help", false, "unknown command 'help'"},
    {"awg", "\x1b[A", false, "unknown command"},
    {"awg", "@rest 1", false, "unknown command '@rest' (did you mean @reset"},
    // missing and unreadable arguments
    {"awg", "!mux_sel", false, "needs its argument, N (a decimal number)"},
    {"awg", "!mux_sel two", false, "where 'two' stands"},
    {"awg", "!loop_count 3x", false, "where '3x' stands"},
    {"awg", "!mask_bank 3", false, "needs its second argument, HEX"},
    {"awg", "!user_file", false, "NAME (a word)"},
    {"awg", "!logcomment", false, "TEXT"},
    // the AWG "s" (DAC select) and the FPGA "s" (register write) both take "s3"
    {"awg", "s3", false, "of the FPGA sub-parser"},
    {"awg", "s3 0", true, ""},
    // lines as the language means them
    {"awg", "!arm", true, ""},
    {"awg", "!arm ", true, ""},
    {"awg", "!arm\r\n", true, ""},
    {"awg", "!?status", true, ""},
    {"awg", "!trigger", true, ""},
    {"awg", "!trigger 3", true, ""},
    {"awg", "!trigger x", true, ""},
    {"awg", "!trigger_auto 1", true, ""},
    {"awg", "!hsrmap_rea", true, ""},
    {"awg", "!mask_bank 3 FFF", true, ""},
    {"awg", "!user_file data.uda 2e9", true, ""},
    {"awg", "!ckm_start 1.5e9", true, ""},
    {"awg", "!logcomment a note", true, ""},
    {"awg", "!!/", true, ""},
    {"awg", "!!", true, ""},
    {"awg", "r2 1F", true, ""},
    {"awg", "k 10", true, ""},
    {"awg", "k10", false, "'k10' reads as 'k1' (ASIC K := 1), which takes no argument"},
    {"awg", "a1", true, ""},
    {"awg", "m0", true, ""},
    {"awg", "@doff 1", true, ""},
    {"awg", "@tbn 17 1 4", true, ""},
    {"awg", "S2 10 1F", true, ""},
    {"awg", "WF800", true, ""},
    {"awg", "WF 800", true, ""},
    {"awg", "WS", true, ""},
    {"awg", "%eprom_id_model ZX", true, ""},
    {"awg", "%jtag_tck 1", true, ""},
    {"awg", "!mux_selx 1 2", true, ""},
    // family keywords reach only their family
    {"dsm", "!mux_sel 2", false, "unknown command '!mux_sel'"},
    {"dsm", "R 1", true, ""},
    {"dsm", "..", true, ""},
    {"dsm", "xdlen 100", true, ""},
    {"dst", "!iqsync 1", true, ""},
    {"dsm2", "!chirp 1 2 3", true, ""},
    {"dsm2", "!chirp 1 2", false, "third argument"},
    {"syn", "!freqa 10", true, ""},
    {"wm", "!A", true, ""},
    {"wm", "!constant FFF", true, ""},
    {"wm", "!ramp", true, ""},
    {"fhm", "!D", true, ""},
    {"fhm", "!Dx", false, "takes no argument"},
    // what no module gets
    {"awg", "", false, "empty line"},
    {"awg", "   ", false, "empty line"},
    {"nosuch", "!arm", false, "unknown family 'nosuch'"},
};

INSTANTIATE_TEST_SUITE_P(Lines, Check_Line, ::testing::ValuesIn(LINE_CASES),
                         [](const ::testing::TestParamInfo<Line_Case>& i) {
                             // Test names must be unique, and lines repeat in the table, so the
                             // index tells the rows apart: the two "reset" rows start with awg_0_
                             // and awg_1_.
                             return std::string(i.param.family) + "_" + std::to_string(i.index) +
                                    "_" + test_name_of(i.param.line);
                         });

TEST(Check_Line, a_module_without_the_asic_has_the_fpga_sub_parser_alone) {
    // The same "!arm" is checked with and without this context, which shows that the refusal comes
    // from the context and not from the spelling.
    const Command_Context no_asic{false};
    EXPECT_TRUE(check_command_line("awg", "!arm").ok);
    const Line_Check arm = check_command_line("awg", "!arm", no_asic);
    EXPECT_FALSE(arm.ok);
    EXPECT_NE(arm.message.find("unknown command '!arm'"), std::string::npos) << arm.message;
    EXPECT_TRUE(check_command_line("awg", "!sfr_read 11", no_asic).ok);
    EXPECT_TRUE(check_command_line("awg", "%eprom_exist", no_asic).ok);
    EXPECT_TRUE(check_command_line("awg", "!logon", no_asic).ok);
}

TEST(Check_Line, a_line_longer_than_the_parsers_take_is_refused) {
    // The keyword and its space take 12 characters, so this line has 1012 and stays below the
    // limit of 1023; the next one has 1112.
    EXPECT_TRUE(check_command_line("awg", "!logcomment " + std::string(1000, 'x')).ok);
    const Line_Check r = check_command_line("awg", "!logcomment " + std::string(1100, 'x'));
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.message.find("longer than 1023"), std::string::npos) << r.message;
}

// A line built from each listed keyword and its argument forms passes the
// check, unless another table takes the same keyword with other arguments
// (the AWG "s"): then the line built from that entry passes. So the listing,
// the argument forms and the check read the tables alike. The one keyword no
// line reaches alone: on DSM2 the family's "!clock" takes
// "!clock_freq_detect_enable" first, with an unreadable argument.
std::string sample_line(const Command_Keyword& k) {
    std::string line = k.keyword;
    size_t pos = 0;
    const std::string& a = k.arguments;
    while (pos < a.size()) {
        // Forms are parted by exactly one space, since an empty piece would leave front() below
        // nothing to read. For "N HEX" the pieces are 0 to 1 and 2 to 5, then pos becomes 6 and
        // the loop ends; with the keyword "s" the line is "s 1 1F".
        size_t end = a.find(' ', pos);
        if (end == std::string::npos) end = a.size();
        std::string arg = a.substr(pos, end - pos);
        // "[N]" becomes "N", so optional arguments are always filled in and the form without them
        // isn't tried here.
        if (arg.front() == '[') arg = arg.substr(1, arg.size() - 2);
        line += ' ';
        line += arg == "N"      ? "1"
                : arg == "HEX"  ? "1F"
                : arg == "REAL" ? "1.5"
                : arg == "0|1"  ? "1"
                                : "word";
        pos = end + 1;
    }
    return line;
}

TEST(Command_Keywords, every_listed_keyword_with_its_arguments_passes_the_check) {
    std::vector<std::string> shadowed;
    for (const std::string& family : command_families()) {
        const std::vector<Command_Keyword> keywords = command_keywords(family);
        // Guards against a listing that comes back empty or cut short, which would let the loop
        // below pass without checking much.
        ASSERT_GT(keywords.size(), 100u) << family;
        for (const Command_Keyword& k : keywords) {
            EXPECT_FALSE(k.description.empty()) << family << " " << k.keyword;
            bool passes = check_command_line(family, sample_line(k)).ok;
            // Entries are told apart by address, so both loops must go over the same vector by
            // reference. Once a line has passed, no further entry is tried.
            for (const Command_Keyword& other : keywords)
                if (!passes && other.keyword == k.keyword && &other != &k)
                    passes = check_command_line(family, sample_line(other)).ok;
            // Taken from the entry's own line even if another entry's line passed, so a failure
            // explains the keyword it names.
            const std::string why = check_command_line(family, sample_line(k)).message;
            if (!passes && why.find("reads as '!clock'") != std::string::npos) {
                shadowed.push_back(family + " " + k.keyword);
                continue;
            }
            EXPECT_TRUE(passes) << family << ": " << sample_line(k) << ": " << why;
        }
    }
    // Equality works both ways: a newly shadowed keyword fails the test, and so does this one
    // becoming reachable.
    EXPECT_EQ(shadowed, std::vector<std::string>{"dsm2 !clock_freq_detect_enable"});
}

TEST(Command_Keywords, the_family_table_first_each_keyword_once_with_its_group_and_owner) {
    const std::vector<Command_Keyword> awg = command_keywords("awg");
    // The pointers returned point into awg, which is const and outlives them. They keep the
    // listing's order, which the two "s" entries below rely on.
    auto find = [&awg](const std::string& name) {
        std::vector<const Command_Keyword*> found;
        for (const Command_Keyword& k : awg)
            if (k.keyword == name) found.push_back(&k);
        return found;
    };
    ASSERT_FALSE(awg.empty());
    EXPECT_EQ(awg.front().keyword, "!mux_selx");
    EXPECT_EQ(awg.front().owner, "awg family");
    // Size is asserted before indexing, so a missing keyword ends the test instead of reading past
    // an empty vector.
    ASSERT_EQ(find("@doff").size(), 1u);  // family and common, same arguments
    EXPECT_EQ(find("@doff")[0]->owner, "awg family");
    ASSERT_EQ(find("s").size(), 2u);  // DAC select and FPGA register write
    EXPECT_EQ(find("s")[0]->arguments, "N");
    EXPECT_EQ(find("s")[1]->arguments, "N HEX");
    ASSERT_EQ(find("!trigger").size(), 1u);
    EXPECT_EQ(find("!trigger")[0]->arguments, "[N]");
    EXPECT_EQ(find("!trigger")[0]->group, "!");
    EXPECT_TRUE(find("!trigger")[0]->asic_only);
    EXPECT_EQ(find("r2")[0]->group, "a d i k m r");
    EXPECT_EQ(find("WF")[0]->group, "other");
    EXPECT_TRUE(find("@").empty());  // the catch-all is no command
    EXPECT_TRUE(command_keywords("nosuch").empty());

    // Every group named by a keyword must be among the listed prefixes, or a listing arranged by
    // group would leave that keyword out.
    std::vector<std::string> groups;
    for (const Command_Group& g : command_groups()) groups.push_back(g.prefix);
    for (const Command_Keyword& k : awg)
        EXPECT_NE(std::find(groups.begin(), groups.end(), k.group), groups.end()) << k.keyword;
}

TEST(Command_Keywords, every_family_of_the_shell_is_known) {
    // Only presence is tested, so adding a family doesn't break this.
    const std::vector<std::string> f = command_families();
    for (const char* name : {"awg", "dsm", "dst", "dsm2", "syn", "wm", "fhm"})
        EXPECT_NE(std::find(f.begin(), f.end(), name), f.end()) << name;
}

TEST(Closest_Names, prefix_characters_ignored_related_names_close_far_ones_left_out) {
    const std::vector<std::string> names = {"!restart", "@reset",   "!rst",
                                            "!arm",     "!?status", ":Clock_Frequency"};
    EXPECT_EQ(closest_names("reset", names, 1), std::vector<std::string>{"@reset"});
    EXPECT_EQ(closest_names("status", names, 1), std::vector<std::string>{"!?status"});
    // A name that begins the typed word counts as related even with seven more characters behind
    // it.
    EXPECT_EQ(closest_names("arm-please", names, 1), std::vector<std::string>{"!arm"});
    // Both the case and a missing letter differ here; the same typo with the right case follows
    // below.
    EXPECT_EQ(closest_names(":clock_frequncy", {":Clock_Frequency"}),
              std::vector<std::string>{":Clock_Frequency"});
    // Without its prefix, "rest" is one letter short of "reset" but three short of "restart", so
    // the nearer name wins although "restart" begins with the typed word.
    EXPECT_EQ(closest_names("@rest", names, 1), std::vector<std::string>{"@reset"});
    EXPECT_EQ(closest_names(":Clock_Frequncy", {":Clock_Frequency"}),
              std::vector<std::string>{":Clock_Frequency"});
    EXPECT_TRUE(closest_names("frobnicate", names).empty());
    // With no limit passed, at most three names may come back, even for a single letter that many
    // names contain.
    EXPECT_LE(closest_names("r", names).size(), 3u);
}

}  // namespace
