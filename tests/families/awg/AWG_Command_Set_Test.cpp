// The family keyword table and the family parser step, against a recording
// stand-in for the operations and the common interpreter.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "families/awg/AWG_Command_Set.h"
#include "log/MY_LOG.h"
#include "support/Test_Support.h"

using namespace MOL;
using namespace MOL::AWG;
using zevra_test::read_file;
using zevra_test::Scratch_Dir;

namespace {

// Turns each recorded call into text ending in ";", so one string comparison checks which
// operations ran, with what arguments and in what order. The overloads without an index record
// "all" in its place, which tells them apart from the indexed ones.
class Recording_Commands : public AWG_Commands {
  public:
    std::string calls;
    // Lines handed to the common interpreter, each ended by "|", so an empty line still leaves a
    // trace.
    std::string common_lines;
    // What common_parser returns; a test sets it to tell the common result from the family
    // parser's own.
    int32_t common_result = 0;
    bool fpga = true;

    // Arguments travel as doubles, so one %g format serves integers, flags and fractions: 2048
    // prints as "2048" and 0.25 as "0.25". A format with fewer conversions ignores the spare
    // arguments. %g keeps six significant digits, so 1000000 would be recorded as "1e+06".
    void add(const char* fmt, double a = 0, double b = 0) {
        char buf[64];
        std::snprintf(buf, sizeof buf, fmt, a, b);
        calls += buf;
        calls += ';';
    }
    void module_mux_sel(uint32_t n, uint32_t v) override { add("mux_sel %g %g", n, v); }
    void module_mux_sel(uint32_t v) override { add("mux_sel all %g", v); }
    void module_mux_rst(uint32_t n, uint32_t on) override { add("mux_rst %g %g", n, on); }
    void module_mux_rst(uint32_t on) override { add("mux_rst all %g", on); }
    void module_mux_ckoe(uint32_t on) override { add("mux_ckoe %g", on); }
    void module_muxdac_ckoe(uint32_t on) override { add("muxdac_ckoe %g", on); }
    void module_la_oe(uint32_t n, uint32_t on) override { add("la_oe %g %g", n, on); }
    void module_la_oe(uint32_t on) override { add("la_oe all %g", on); }
    void module_la_pol(uint32_t n, uint32_t on) override { add("la_pol %g %g", n, on); }
    void module_la_pol(uint32_t on) override { add("la_pol all %g", on); }
    void set_filter_on(bool on) override { add("filter_on %g", on); }
    void filter_isinc_ini(int32_t taps) override { add("filter_n %g", taps); }
    void set_full_scale(uint32_t v) override { add("full_scale %g", v); }
    void set_sinc_xscale(double x) override { add("xscale %g", x); }
    void set_kc1(uint32_t v) override { add("kc1 %g", v); }
    void set_doff(uint32_t on) override { add("doff %g", on); }
    void set_bws1(uint32_t v) override { add("bws1 %g", v); }
    void set_bws0(uint32_t v) override { add("bws0 %g", v); }
    void DAC_reset(uint32_t on) override { add("dac_reset %g", on); }
    void DAC_select(uint32_t sel) override { add("dac_select %g", sel); }
    // A query rather than an action, so it leaves no entry in calls.
    bool is_fpga_exist() override { return fpga; }
    void asic_ke(bool on) override { add("ke %g", on); }
    void asic_wr(bool on) override { add("wr %g", on); }
    int32_t common_parser(const char* line) override {
        common_lines += line;
        common_lines += '|';
        return common_result;
    }
};

class AWG_Command_Set : public ::testing::Test {
  protected:
    void SetUp() override { log.ini("awg_cmd"); }
    // Copies the text into a writable buffer because the parser cuts the line in place, which a
    // string literal does not allow. Text beyond 255 characters is dropped.
    int32_t run(const char* text) {
        char line[256];
        std::snprintf(line, sizeof line, "%s", text);
        return awg_family_parser(cmd, log, line);
    }
    // Declared before the log, so the directory exists before the log object is built and goes
    // away only after it is destroyed.
    Scratch_Dir dir;
    MY_LOG log;
    Recording_Commands cmd;
};

// The digits after WF are read as hexadecimal, so 800 becomes 2048, and the blank after WF or s is
// optional. The m0 line expects three calls in a fixed order: ke off, wr on, ke on.
TEST_F(AWG_Command_Set, EveryFamilyKeywordRunsItsActionAndReachesTheCommonInterpreter) {
    struct Case {
        const char* line;
        const char* calls;
    } cases[] = {
        {"!mux_selx 1 2", "mux_sel 1 2;"},
        {"!mux_sel 2", "mux_sel all 2;"},
        {"!mux_rstx 3 1", "mux_rst 3 1;"},
        {"!mux_rst 1", "mux_rst all 1;"},
        {"!mux_ckoe 1", "mux_ckoe 1;"},
        {"!muxdac_ckoe 1", "muxdac_ckoe 1;"},
        {"!la_oex 3 1", "la_oe 3 1;"},
        {"!la_oe 1", "la_oe all 1;"},
        {"!la_polx 2 1", "la_pol 2 1;"},
        {"!la_pol 1", "la_pol all 1;"},
        {"!filter_on 1", "filter_on 1;"},
        {"!filter_n 32", "filter_n 32;"},
        {"@kc1 1", "kc1 1;"},
        {"@doff 1", "doff 1;"},
        {"@dac_reset 1", "dac_reset 1;"},
        {"@bws1 1", "bws1 1;"},
        {"@bws0 1", "bws0 1;"},
        {"@bws0", "bws0 0;"},  // a missing argument acts with 0
        {"WF800", "full_scale 2048;"},
        {"WF 800", "full_scale 2048;"},
        {"WS0.25", "xscale 0.25;"},
        {"m0", "ke 0;wr 1;ke 1;"},
        {"m1", "ke 0;wr 0;"},
        {"s3", "dac_select 3;"},
        {"s 2", "dac_select 2;"},
    };
    for (const Case& c : cases) {
        cmd.calls.clear();
        cmd.common_lines.clear();
        // With the common interpreter answering 0, a return of 1 can come only from the family
        // match. The line must still reach the common interpreter once, unchanged.
        cmd.common_result = 0;
        EXPECT_EQ(run(c.line), 1) << c.line;
        EXPECT_EQ(cmd.calls, c.calls) << c.line;
        EXPECT_EQ(cmd.common_lines, std::string(c.line) + "|") << c.line;
    }
}

// Includes near misses of real keywords, such as "m2" beside m0 and m1, and "!mux", which is only
// the beginning of several.
TEST_F(AWG_Command_Set, UnknownLinesReturnTheCommonResultAndRunNothing) {
    const char* lines[] = {"!arm", "!download", "@xyz 1", "Wq", "W",
                           "m2",   "mx",        "r2 1F",  "",   "!mux"};
    for (const char* l : lines) {
        cmd.calls.clear();
        cmd.common_lines.clear();
        // Each line runs with both common results, so a fixed return value would fail one of the
        // two. The common interpreter therefore sees it twice: "!arm" leaves "!arm|!arm|" and the
        // empty line leaves "||".
        for (int32_t result : {0, 1}) {
            cmd.common_result = result;
            EXPECT_EQ(run(l), result) << l;
        }
        EXPECT_EQ(cmd.calls, "") << l;
        EXPECT_EQ(cmd.common_lines, std::string(l) + "|" + l + "|") << l;
        EXPECT_FALSE(awg_family_keyword(l)) << l;
    }
}

// The cut falls at the carriage return, so the WF text behind it sets no full scale, and the
// caller's own array is shortened. A null line returns 0.
TEST_F(AWG_Command_Set, LineIsCutAtItsFirstLineEndInPlace) {
    char line[] = "!mux_sel 2\r\nWF 123";
    EXPECT_EQ(awg_family_parser(cmd, log, line), 1);
    EXPECT_STREQ(line, "!mux_sel 2");
    EXPECT_EQ(cmd.calls, "mux_sel all 2;");
    EXPECT_EQ(cmd.common_lines, "!mux_sel 2|");
    EXPECT_EQ(awg_family_parser(cmd, log, nullptr), 0);
}

// The whole file is compared, so an extra log line fails too. The second command's newline is gone
// from its entries, and "!arm", which is no family keyword, logs its entry but no catch line.
TEST_F(AWG_Command_Set, LogsEntryCatchAndTheDacResetFpgaFlag) {
    run("@dac_reset 1");
    cmd.fpga = false;
    run("@dac_reset 0\n");
    run("!arm");
    EXPECT_EQ(read_file("awg_cmd.log"),
              "AWG_Parser::parser( @dac_reset 1 )\n"
              "AWG_CLR::DAC Reset::is_fpga_exist: true\n"
              "AWG_Parser catches: ( @dac_reset 1 )\n"
              "AWG_Parser::parser( @dac_reset 0 )\n"
              "AWG_CLR::DAC Reset::is_fpga_exist: false\n"
              "AWG_Parser catches: ( @dac_reset 0 )\n"
              "AWG_Parser::parser( !arm )\n");
}

// A missing or unreadable number keeps the earlier factor of 2.5. WF and WS still return 1 as
// recognised lines but call no operation, unlike "@bws0", which acts with 0 when its argument is
// missing.
TEST_F(AWG_Command_Set, ValueLinesWithoutAValueLeaveTheSettingAlone) {
    run("!aaa 2.5");
    EXPECT_DOUBLE_EQ(awg_aliasing_factor(), 2.5);
    run("!aaa");
    run("!aaa x");
    EXPECT_DOUBLE_EQ(awg_aliasing_factor(), 2.5);
    cmd.calls.clear();
    EXPECT_EQ(run("WF"), 1);
    EXPECT_EQ(run("WS zz"), 1);
    EXPECT_EQ(cmd.calls, "");
}

}  // namespace
