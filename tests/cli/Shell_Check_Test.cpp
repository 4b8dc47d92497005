// zevra shell checks each command line against the family's keyword tables
// before it is sent: typos are refused, named and send nothing (the wire
// trace shows it); --raw sends them as the language takes them; the shell's
// own lines (help, quit) and --echo.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "Cli_Run.h"
#include "frontend/Shell_Session.h"
#include "support/Test_Support.h"

using namespace zevra_test;

namespace {

// The packets a text trace shows going to the module.
int transfers(const std::string& trace) {
    std::istringstream in(trace);
    int n = 0;
    for (std::string l; std::getline(in, l);)
        if (l.rfind("EP", 0) == 0 && contains(l.substr(0, l.find(' ')), "OUT")) ++n;
    return n;
}

// Transfers of a shell session's lines beyond those of binding alone.
struct Wire {
    int rc;
    int transfers;
    std::string err;
};
Wire session(const std::string& options, const std::string& input) {
    Scratch_Dir dir;
    Cli_Env env;
    env.extra = "ZEVRA_TRACE=bound.txt";
    zevra("shell awg 7 --log-dir .", env);
    const int binding = transfers(read_file("bound.txt"));
    env.extra = "ZEVRA_TRACE=lines.txt";
    env.input = input;
    const Cli_Run r = zevra("shell awg 7 --log-dir . " + options, env);
    return {r.rc, transfers(read_file("lines.txt")) - binding, r.err};
}

TEST(Shell_Check, typos_are_refused_named_and_send_nothing) {
    const struct {
        const char* line;
        const char* named;  // in the refusal
        int raw_transfers;  // what the language sends for it
    } cases[] = {
        {"reset", "did you mean @reset", 5},
        {"status", "!?status", 3},
        {"arm-please", "!arm", 1},
        {"!frobnicate", "unknown command '!frobnicate'", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const Wire checked = session("", std::string(c.line) + "\n");
        EXPECT_EQ(checked.rc, 1);
        EXPECT_EQ(checked.transfers, 0);
        EXPECT_TRUE(contains(checked.err, std::string(c.line) + ": ")) << checked.err;
        EXPECT_TRUE(contains(checked.err, c.named)) << checked.err;
        EXPECT_TRUE(contains(checked.err, "nothing sent")) << checked.err;

        const Wire raw = session("--raw", std::string(c.line) + "\n");
        EXPECT_EQ(raw.rc, 0) << raw.err;
        EXPECT_EQ(raw.transfers, c.raw_transfers);
    }
    // A line that passes goes out as before, with and without --raw.
    EXPECT_EQ(session("", "!arm\n").transfers, session("--raw", "!arm\n").transfers);
    EXPECT_EQ(session("", "!arm\n").rc, 0);
}

TEST(Shell_Check, help_quit_and_echo) {
    Scratch_Dir dir;
    Cli_Env env;
    env.merged = true;
    env.input = "help\n:help marker1_st\n!arm\nquit\n:nosuch\n";
    const Cli_Run r = zevra("shell awg 7 --log-dir . --echo", env);
    EXPECT_EQ(r.rc, 0) << r.out;  // the line after quit never ran
    EXPECT_TRUE(contains(r.out, "\n!  run control, module settings, logging, debug\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "  !mux_selx N N ")) << r.out;
    EXPECT_TRUE(contains(r.out, ":help marker1_st\n  :marker1_start ")) << r.out;
    EXPECT_FALSE(contains(r.out, ":marker2_start")) << r.out;
    EXPECT_TRUE(contains(r.out, "\n!arm\nquit\n")) << r.out;
    EXPECT_FALSE(contains(r.out, ":nosuch")) << r.out;

    env.input = "help\n";
    const Cli_Run raw = zevra("shell awg 7 --log-dir . --raw", env);
    EXPECT_EQ(raw.rc, 0);
    EXPECT_TRUE(contains(raw.out, "NULL command: help")) << raw.out;
}

// The session's completion over the family's keywords and the properties.
TEST(Shell_Check, completion_of_keywords_properties_and_the_shells_lines) {
    MOL::Shell_Target t;
    t.family = "awg";
    t.properties.push_back({"Clock", MOL::Property_Type::F64, MOL::Property_Tier::Public, {}, {}});
    t.properties.push_back(
        {"Clock_Frequency", MOL::Property_Type::F64, MOL::Property_Tier::Public, {}, {}});
    t.properties.push_back(
        {"loop_count", MOL::Property_Type::U32, MOL::Property_Tier::Public, {}, {}});
    std::ostringstream out, err;
    MOL::Shell_Session s(t, out, err);
    size_t start = 99;
    using V = std::vector<std::string>;
    EXPECT_EQ(s.complete(":Clo", start), (V{":Clock", ":Clock_Frequency"}));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(s.complete(":Clock_", start), V{":Clock_Frequency"});
    EXPECT_EQ(s.complete("!trig", start), (V{"!trigger", "!trigger_auto"}));
    EXPECT_EQ(s.complete("!mux_s", start), (V{"!mux_sel", "!mux_selx"}));
    EXPECT_EQ(s.complete("qu", start), V{"quit"});
    EXPECT_EQ(s.complete("help !ar", start), V{"!arm"});
    EXPECT_EQ(start, 5u);
    EXPECT_EQ(s.complete(":help loop", start), V{"loop_count"});
    EXPECT_TRUE(s.complete("!frob", start).empty());
    EXPECT_EQ(s.prompt(), "awg  ready> ");
}

}  // namespace
