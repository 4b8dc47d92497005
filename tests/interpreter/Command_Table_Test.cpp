#include "interpreter/Command_Table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Recorder {
    std::vector<std::string> calls;
    // Overwritten by each handler call, so it holds the arguments of the latest match.
    MOL::Args last;
};

using K = MOL::Keyword<Recorder>;

#define REC(NAME)                         \
    [](Recorder& r, const MOL::Args& a) { \
        r.calls.push_back(NAME);          \
        r.last = a;                       \
    }

const K kTable[] = {
    {"!trigger_auto", MOL::FORM::DEC, "", REC("trigger_auto")},
    {"!trigger", MOL::FORM::DEC, "", REC("trigger")},
    {"!arm", MOL::FORM::NONE, "", REC("arm")},
    {"!hsrmap_read", MOL::FORM::NONE, "", REC("hsrmap_read"), 11},
    {"!mask_bank", MOL::FORM::DEC_HEX, "", REC("mask_bank")},
    {"!user_file", MOL::FORM::NAME_REAL, "", REC("user_file")},
    {"!logcomment", MOL::FORM::TEXT, "", REC("logcomment")},
    {"k1", MOL::FORM::NONE, "", REC("k1")},
    {"k", MOL::FORM::HEX, "", REC("k")},
    {"S", MOL::FORM::DEC_DEC_HEX, "", REC("S")},
};

// A keyword matches as a prefix with no word end required, so "!armed" runs arm and "k10" runs k1.
// A line shorter than the compared length fails, and case counts.
TEST(Command_Table, first_match_in_table_order_over_the_keyword_length) {
    struct Case {
        const char* line;
        const char* handler;  // nullptr: no entry matches
    } cases[] = {
        {"!trigger_auto 1", "trigger_auto"},
        {"!trigger 3", "trigger"},
        {"!trigger", "trigger"},
        {"!armed", "arm"},
        {"!ar", nullptr},
        {"!hsrmap_rea", "hsrmap_read"},
        {"!hsrmap_re", nullptr},
        {"k10", "k1"},
        {"k 10", "k"},
        {"K1", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        Recorder r;
        bool caught = MOL::dispatch_keyword(kTable, r, c.line);
        EXPECT_EQ(caught, c.handler != nullptr) << c.line;
        if (c.handler) {
            // Exactly one handler may run; the check is fatal because calls[0] is read next.
            ASSERT_EQ(r.calls.size(), 1u) << c.line;
            EXPECT_EQ(r.calls[0], c.handler) << c.line;
        } else {
            EXPECT_TRUE(r.calls.empty()) << c.line;
        }
    }
}

// A missing or unreadable number leaves 0 with present false, which lets a handler tell "!trigger"
// from an explicit zero. In "S2 10 1F" the first two are decimal and the third is hex, giving 2,
// 10 and 31.
TEST(Command_Table, arguments_by_form) {
    struct Case {
        const char* line;
        int64_t i0, i1, i2;
        bool p0, p1;
    } cases[] = {
        {"!trigger 3", 3, 0, 0, true, false},
        {"!trigger", 0, 0, 0, false, false},
        {"!trigger x", 0, 0, 0, false, false},
        {"!trigger   -7", -7, 0, 0, true, false},
        {"!mask_bank 2 FFF", 2, 0xFFF, 0, true, true},
        {"!mask_bank 15 0x1a", 15, 0x1A, 0, true, true},
        {"!mask_bank 3", 3, 0, 0, true, false},
        {"S2 10 1F", 2, 10, 0x1F, true, true},
        {"k 10", 0x10, 0, 0, true, false},
        {"kff", 0xFF, 0, 0, true, false},
    };
    for (const Case& c : cases) {
        Recorder r;
        ASSERT_TRUE(MOL::dispatch_keyword(kTable, r, c.line)) << c.line;
        EXPECT_EQ(r.last.i[0], c.i0) << c.line;
        EXPECT_EQ(r.last.i[1], c.i1) << c.line;
        EXPECT_EQ(r.last.i[2], c.i2) << c.line;
        EXPECT_EQ(r.last.present[0], c.p0) << c.line;
        EXPECT_EQ(r.last.present[1], c.p1) << c.line;
    }
}

TEST(Command_Table, names_reals_and_text) {
    Recorder r;
    ASSERT_TRUE(MOL::dispatch_keyword(kTable, r, "!user_file  wave.uda 2.5e9 extra"));
    EXPECT_STREQ(r.last.name, "wave.uda");
    EXPECT_DOUBLE_EQ(r.last.d[1], 2.5e9);

    // The same Recorder is used again, so the 0.0 below also shows that the earlier 2.5e9 does not
    // carry over.
    ASSERT_TRUE(MOL::dispatch_keyword(kTable, r, "!user_file only_name"));
    EXPECT_STREQ(r.last.name, "only_name");
    EXPECT_EQ(r.last.d[1], 0.0);
    EXPECT_FALSE(r.last.present[1]);

    // Only the blank right after the keyword is dropped from a text.
    ASSERT_TRUE(MOL::dispatch_keyword(kTable, r, "!logcomment  two blanks\n"));
    EXPECT_STREQ(r.last.text, " two blanks\n");
    // With nothing after the keyword the text is an empty string, not a null pointer.
    ASSERT_TRUE(MOL::dispatch_keyword(kTable, r, "!logcomment"));
    EXPECT_STREQ(r.last.text, "");
}

TEST(Command_Table, long_words_are_cut_not_overrun) {
    std::string word(5000, 'w');
    std::string line = "!user_file " + word + " 1.5";
    Recorder r;
    ASSERT_TRUE(MOL::dispatch_keyword(kTable, r, line.c_str()));
    // One place is kept for the terminator. The 1.5 is still found, so the scan skips the rest of
    // the cut word.
    EXPECT_EQ(std::string(r.last.name), word.substr(0, MOL::Args::NAME_SIZE - 1));
    EXPECT_DOUBLE_EQ(r.last.d[1], 1.5);

    // A real longer than the scan window still reads its leading digits.
    std::string digits(300, '1');
    ASSERT_TRUE(MOL::dispatch_keyword(kTable, r, ("!user_file a " + digits).c_str()));
    // A run of ones passes 1e60 from 61 digits on; the exact number of digits read is left open.
    EXPECT_GT(r.last.d[1], 1e60);

    char buf[MOL::LINE_SIZE];
    std::string huge(3000, 'x');
    MOL::copy_line(buf, sizeof buf, huge.c_str());
    EXPECT_EQ(std::string(buf).size(), MOL::LINE_SIZE - 1);
    // A null source gives an empty line.
    MOL::copy_line(buf, sizeof buf, nullptr);
    EXPECT_STREQ(buf, "");
}

}  // namespace
