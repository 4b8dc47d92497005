// The property table (parsing, binding, tiers) and the shell's line loop,
// on a small object whose members record what reached them.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "families/awg/AWG_API.h"
#include "families/dsm/DSMX.h"
#include "families/dsm2/DSMX2.h"
#include "families/fhm/FHM_API.h"
#include "api/Property_Table.h"
#include "families/syn/SYN.h"
#include "families/wm/WM_API.h"
#include "frontend/Shell_Session.h"

using namespace MOL;

namespace {

// Checks the path from a typed line to a member call: a property table maps names to getters and
// setters, parsing turns text into a typed value, and the shell picks between the table and the
// command parser. Probe stands in for an API object; its members store what they receive, so a
// test can see both what arrived and what did not. Lines starting with a colon go to the table and
// other lines to the parser callback. The last part leaves Probe behind and checks the names in
// the tables of the real families.
struct Base_Part {
    uint32_t loop = 0;
    uint32_t get_loop_count() const { return loop; }
    // Keeps the low eight bits, so the stored value can differ from the typed one: 300 becomes 300
    // - 256 = 44. A read then shows whether the shell asked the getter or echoed its input.
    void set_loop_count(uint32_t v) { loop = v & 255u; }
};

// Deriving from Base_Part makes the table bind inherited members beside its own, and the getters
// mix const and non-const forms on purpose of coverage: both kinds must be accepted by property().
struct Probe : Base_Part {
    bool armed = false;
    double clock = 0;
    int16_t page = 0;
    std::string name = "none";
    // Counts calls of the setters declared in Probe. The inherited set_loop_count does not touch
    // it, so a test for "nothing was set" has to look at loop as well.
    int sets = 0;
    std::vector<std::string> lines;
    std::string talk;

    bool get_auto_armed() { return armed; }
    void set_auto_armed(bool b) {
        armed = b;
        ++sets;
    }
    void set_Clock_Frequency(double f) {
        clock = f;
        ++sets;
    }
    double get_Clock_Frequency() const { return clock; }
    void set_user_page(int16_t p) {
        page = p;
        ++sets;
    }
    int16_t get_user_page() const { return page; }
    std::string get_module_name_string() const { return name; }
    // Writes the same field that get_module_name_string reads, so text set through the write-only
    // Comment row can be read back through the read-only name row.
    void set_Comment(const std::string& s) {
        name = s;
        ++sets;
    }

    // The table is built on the first call and lives until the program ends, so references to it
    // and to its rows stay valid between tests. A nullptr in place of a getter or setter makes the
    // row write-only or read-only.
    static const Property_Table<Probe>& table() {
        static const Property_Table<Probe> t({
            property<Probe>("loop_count", Property_Tier::Public, &Probe::get_loop_count,
                            &Probe::set_loop_count),
            property<Probe>("auto_armed", Property_Tier::Public, &Probe::get_auto_armed,
                            &Probe::set_auto_armed),
            property<Probe>("Clock_Frequency", Property_Tier::Public, &Probe::get_Clock_Frequency,
                            &Probe::set_Clock_Frequency),
            property<Probe>("user_page", Property_Tier::Public, &Probe::get_user_page,
                            &Probe::set_user_page),
            property<Probe>("module_name_string", Property_Tier::Public,
                            &Probe::get_module_name_string, nullptr),
            property<Probe>("Comment", Property_Tier::Internal, nullptr, &Probe::set_Comment),
        });
        return t;
    }
};

TEST(Property_Table, TypesFollowTheMembers) {
    const Property_Table<Probe>& t = Probe::table();
    const struct {
        const char* name;
        Property_Type type;
        bool readable, settable;
    } rows[] = {
        {"loop_count", Property_Type::U32, true, true},
        {"auto_armed", Property_Type::Bool, true, true},
        {"Clock_Frequency", Property_Type::F64, true, true},
        {"user_page", Property_Type::I16, true, true},
        {"module_name_string", Property_Type::Text, true, false},
        {"Comment", Property_Type::Text, false, true},
    };
    for (const auto& r : rows) {
        const Property<Probe>* p = t.find(r.name);
        ASSERT_NE(p, nullptr) << r.name;
        EXPECT_EQ(p->type, r.type) << r.name;
        // A row without a getter or setter holds an empty callable, which converts to false.
        EXPECT_EQ(static_cast<bool>(p->get), r.readable) << r.name;
        EXPECT_EQ(static_cast<bool>(p->set), r.settable) << r.name;
    }
    // The lookup needs the whole name. Guessing from a beginning such as "loop" is left to the
    // shell's error message.
    EXPECT_EQ(t.find("loop"), nullptr);
}

TEST(Property_Parse, ValuesAreCheckedAgainstTheirType) {
    // The rows sit on the edges of the types: 255 fits U8 and 256 does not, and 4294967295 is the
    // last U32. A leading zero does not mean octal, so "010" is 10, while 0x does mean hex, also
    // after a minus sign. Blanks around a number are skipped but belong to the value in Text.
    const struct {
        Property_Type type;
        const char* text;
        bool ok;
        const char* formatted;  // the value read back as text, when ok
    } cases[] = {
        {Property_Type::U8, "255", true, "255"},
        {Property_Type::U8, "0xFF", true, "255"},
        {Property_Type::U8, "256", false, nullptr},
        {Property_Type::U16, "-1", false, nullptr},
        {Property_Type::I16, "-32768", true, "-32768"},
        {Property_Type::I16, "32768", false, nullptr},
        {Property_Type::I32, " 7 ", true, "7"},
        {Property_Type::U32, "12abc", false, nullptr},
        {Property_Type::U32, "010", true, "10"},
        {Property_Type::I16, "-0x10", true, "-16"},
        {Property_Type::U16, "09", true, "9"},
        {Property_Type::U32, "4294967295", true, "4294967295"},
        {Property_Type::U32, "4294967296", false, nullptr},
        {Property_Type::U64, "18446744073709551615", true, "18446744073709551615"},
        {Property_Type::Bool, "on", true, "true"},
        {Property_Type::Bool, "0", true, "false"},
        {Property_Type::Bool, "yes", false, nullptr},
        {Property_Type::F64, "1.2e9", true, "1200000000"},
        {Property_Type::F64, "1.2GHz", false, nullptr},
        {Property_Type::F64, "inf", false, nullptr},
        {Property_Type::F64, "", false, nullptr},
        {Property_Type::Text, " two words ", true, " two words "},
    };
    for (const auto& c : cases) {
        Property_Value v;
        // A marker value: a refused parse must leave the caller's value as it was, which is
        // checked in the failure branch below.
        v.text = "untouched";
        std::string why;
        bool ok = property_parse(c.type, c.text, v, why);
        EXPECT_EQ(ok, c.ok) << property_type_name(c.type) << " '" << c.text << "'";
        if (ok)
            EXPECT_EQ(property_format(v), c.formatted) << c.text;
        else {
            EXPECT_FALSE(why.empty()) << c.text;
            EXPECT_EQ(v.text, "untouched") << c.text;
        }
    }
}

// Members are initialized in the order of declaration, so probe and the two streams must stay
// above shell, which is built from them. The callbacks record parser lines in probe.lines and hand
// back probe.talk as the reply.
struct Shell_Fixture : ::testing::Test {
    Probe probe;
    std::ostringstream out, err;
    Shell_Session shell{Shell_Target{Probe::table().bind(probe),
                                     [this](const std::string& l) { probe.lines.push_back(l); },
                                     [this] { return probe.talk; },
                                     [] { return std::string(); },
                                     {},
                                     {},
                                     {},
                                     {}},
                        out, err};
};

TEST_F(Shell_Fixture, SetAndGetGoThroughTheMembers) {
    EXPECT_TRUE(shell.line(":loop_count 300"));
    EXPECT_EQ(probe.loop, 44u);
    EXPECT_TRUE(shell.line(":loop_count"));
    EXPECT_TRUE(shell.line(":Clock_Frequency 1.2e9"));
    EXPECT_DOUBLE_EQ(probe.clock, 1.2e9);
    EXPECT_TRUE(shell.line(":auto_armed true"));
    EXPECT_TRUE(probe.armed);
    // The blanks between name and value are dropped, while the double blank inside the text
    // survives.
    EXPECT_TRUE(shell.line(":Comment  text with  blanks"));
    EXPECT_EQ(probe.name, "text with  blanks");
    EXPECT_TRUE(shell.line(":module_name_string"));
    // Setting prints nothing, so the five lines that set or read leave just the output of the two
    // reads.
    EXPECT_EQ(out.str(), "loop_count = 44\nmodule_name_string = text with  blanks\n");
    EXPECT_EQ(err.str(), "");
    EXPECT_TRUE(probe.lines.empty());
}

TEST_F(Shell_Fixture, RefusedLinesSayWhyAndSendNothing) {
    const struct {
        const char* line;
        const char* message;
    } cases[] = {
        {":loop 3", "unknown property 'loop' (did you mean loop_count? :help lists them)\n"},
        {":nosuch 1", "unknown property 'nosuch' (:help lists them)\n"},
        {":loop_count abc", "bad value 'abc' for loop_count (u32): not a whole number\n"},
        {":user_page 40000", "bad value '40000' for user_page (i16): out of range\n"},
        {":auto_armed maybe",
         "bad value 'maybe' for auto_armed (bool): expected true, false, 1, 0, on or off\n"},
        {":module_name_string x", "module_name_string can only be read\n"},
        {":Comment", "Comment can only be set\n"},
    };
    for (const auto& c : cases) {
        // Emptied for each case so that the comparison covers the whole message and not a growing
        // pile.
        err.str("");
        EXPECT_FALSE(shell.line(c.line)) << c.line;
        EXPECT_EQ(err.str(), c.message) << c.line;
    }
    // sets does not cover loop_count, hence the separate look at loop below.
    EXPECT_EQ(probe.sets, 0);
    EXPECT_EQ(probe.loop, 0u);
    EXPECT_TRUE(probe.lines.empty());
    EXPECT_EQ(out.str(), "");
}

TEST_F(Shell_Fixture, OtherLinesGoToTheParserWithALineFeedAndTalkFollows) {
    probe.talk = "Clock=1200\n";
    // Four kinds of line: one ending in a carriage return, an empty one, a plain one and an
    // unknown property. The carriage return is removed, the empty line is not passed on, and the
    // refused property makes run return 1.
    std::istringstream in("!arm\r\n\n?status\n:nosuch\n");
    EXPECT_EQ(shell.run(in), 1);
    EXPECT_EQ(probe.lines, (std::vector<std::string>{"!arm\n", "?status\n"}));
    // The talk text is fetched after each of the two lines that reached the parser, so it appears
    // twice.
    EXPECT_EQ(out.str(), "Clock=1200\nClock=1200\n");
}

TEST_F(Shell_Fixture, HelpListsEveryRowWithTypeAccessAndTier) {
    EXPECT_TRUE(shell.line(":help"));
    const std::string text = out.str();
    for (const Property<Probe>& p : Probe::table().rows())
        EXPECT_NE(text.find(std::string(":") + p.name + " "), std::string::npos) << p.name;
    // The columns are separated by tabs: type, access, tier. The three patterns cover a row with
    // both directions, one that can only be set and one that can only be read.
    EXPECT_NE(text.find("u32\tget/set\tpublic"), std::string::npos);
    EXPECT_NE(text.find("text\tset\tinternal"), std::string::npos);
    EXPECT_NE(text.find("text\tget\tpublic"), std::string::npos);
}

}  // namespace

namespace {

// Every family's table lists the members all families share, each name once
// (a family's own member of a shared name takes the shared row's place).
template <class A>
std::vector<std::string> names_of() {
    std::vector<std::string> out;
    // Copies the names in table order without dropping repeats, since the test below looks for
    // them.
    for (const auto& row : A::property_table().rows()) out.push_back(row.name);
    return out;
}

TEST(Family_Property_Tables, SharedMembersOnceInEveryFamily) {
    // The position here is the table number in the failure messages: 0 is AWG and 5 is FHM.
    const std::vector<std::vector<std::string>> tables = {
        names_of<AWG::AWG_API>(), names_of<DSM::DSMX>(),  names_of<DSM2::DSMX2>(),
        names_of<SYN::SYN>(),     names_of<WM::WM_API>(), names_of<FHM::FHM_API>(),
    };
    const char* shared[] = {"module_name_string", "firmware_name",      "memory_dump",
                            "loop_count",         "marker1_enabled",    "Clock",
                            "over_sampling_rate", "fw_writing_progress"};
    for (size_t t = 0; t < tables.size(); ++t) {
        for (const char* name : shared)
            EXPECT_EQ(std::count(tables[t].begin(), tables[t].end(), name), 1)
                << "table " << t << ": " << name;
        // The count above covers just the shared names. Sorting a copy puts equal names side by
        // side, so adjacent_find reports a repeat of any name in the table.
        std::vector<std::string> sorted = tables[t];
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "table " << t;
    }
}

}  // namespace
