/*
 * Turns one line of text into calls on the device operations. The line is cut at its first line
 * break, matched against one ordered keyword table, and a matching entry's handler calls the
 * target with the arguments read from the text. The common interpreter then sees the same line
 * whether or not a keyword matched. The only state kept between lines is a single file-level
 * number, shared by all devices in the process.
 */
#include "families/awg/AWG_Command_Set.h"

#include <cstring>

#include "interpreter/Command_Keywords.h"
#include "interpreter/Command_Table.h"
#include "log/MY_LOG.h"

namespace MOL::AWG {

namespace {

// Has internal linkage, so code outside reads it through awg_aliasing_factor() and changes it
// through the "!aaa" keyword.
double aliasing_factor = 0.0;

// What a keyword handler acts on: the family operations and the function log.
struct Line_Target {
    AWG_Commands& c;
    MY_LOG& log;
};
using K = Keyword<Line_Target>;
using C = Line_Target;

// Matching order: where one keyword begins another, the longer stands first.
// "W" keywords read their value right after the second character, "s" right
// after the "s".
const K AWG_KEYWORDS[] = {
    {"!mux_selx", FORM::DEC_DEC, "multiplexer N select := N",
     [](C& t, const Args& a) { t.c.module_mux_sel(a.u(0), a.u(1)); }},
    {"!mux_sel", FORM::DEC, "every multiplexer select := N",
     [](C& t, const Args& a) { t.c.module_mux_sel(a.u(0)); }},
    {"!mux_rstx", FORM::DEC_DEC, "multiplexer N reset line := N",
     [](C& t, const Args& a) { t.c.module_mux_rst(a.u(0), a.u(1)); }},
    {"!mux_rst", FORM::DEC, "multiplexer reset line := N",
     [](C& t, const Args& a) { t.c.module_mux_rst(a.u(0)); }},
    {"!mux_ckoe", FORM::DEC, "multiplexer clock output enable := N",
     [](C& t, const Args& a) { t.c.module_mux_ckoe(a.u(0)); }},
    {"!muxdac_ckoe", FORM::DEC, "mux-DAC clock output enable := N",
     [](C& t, const Args& a) { t.c.module_muxdac_ckoe(a.u(0)); }},
    {"!la_oex", FORM::DEC_DEC, "logic-analyser output N enable := N",
     [](C& t, const Args& a) { t.c.module_la_oe(a.u(0), a.u(1)); }},
    {"!la_oe", FORM::DEC, "logic-analyser output enable := N",
     [](C& t, const Args& a) { t.c.module_la_oe(a.u(0)); }},
    {"!la_polx", FORM::DEC_DEC, "logic-analyser output N polarity := N",
     [](C& t, const Args& a) { t.c.module_la_pol(a.u(0), a.u(1)); }},
    {"!la_pol", FORM::DEC, "logic-analyser polarity := N",
     [](C& t, const Args& a) { t.c.module_la_pol(a.u(0)); }},
    {"!aaa", FORM::OPT_REAL, "aliasing factor := REAL (nothing else reads it)",
     [](C&, const Args& a) {
         // The value is optional: without a number in the line the earlier factor stays, rather
         // than falling to zero.
         if (a.present[0]) aliasing_factor = a.d[0];
     }},
    {"!filter_on", FORM::DEC, "generator output filter on (1) or off (0)",
     [](C& t, const Args& a) { t.c.set_filter_on(a.i[0] != 0); }},
    {"!filter_n", FORM::DEC, "inverse-sinc filter with N taps",
     [](C& t, const Args& a) { t.c.filter_isinc_ini(static_cast<int32_t>(a.i[0])); }},
    {"@kc1", FORM::DEC, "KC1 line := N", [](C& t, const Args& a) { t.c.set_kc1(a.u(0)); }},
    {"@doff", FORM::DEC, "DAC output off := N", [](C& t, const Args& a) { t.c.set_doff(a.u(0)); }},
    {"@dac_reset", FORM::DEC, "DAC reset := N",
     [](C& t, const Args& a) {
         t.c.DAC_reset(a.u(0));
         t.log.log_report(t.c.is_fpga_exist(), "AWG_CLR::DAC Reset::is_fpga_exist: %s\n");
     }},
    {"@bws1", FORM::DEC, "BWS1 line := N", [](C& t, const Args& a) { t.c.set_bws1(a.u(0)); }},
    {"@bws0", FORM::DEC, "BWS0 line := N", [](C& t, const Args& a) { t.c.set_bws0(a.u(0)); }},
    {"WF", FORM::OPT_HEX, "generator full scale := HEX (\"WF800\", \"WF 800\")",
     [](C& t, const Args& a) {
         // A bare "WF" with no number changes nothing here, and the line still counts as caught.
         if (a.present[0]) t.c.set_full_scale(a.u(0));
     }},
    {"WS", FORM::OPT_REAL, "sinc x-scale := REAL",
     [](C& t, const Args& a) {
         if (a.present[0]) t.c.set_sinc_xscale(a.d[0]);
     }},
    {"m0", FORM::NONE, "ASIC KE off, WR on, KE on",
     [](C& t, const Args&) {
         // KE is dropped before WR changes and raised again after it, so WR moves only while KE is
         // off.
         t.c.asic_ke(false);
         t.c.asic_wr(true);
         t.c.asic_ke(true);
     }},
    {"m1", FORM::NONE, "ASIC KE off, WR off",
     [](C& t, const Args&) {
         // KE stays off afterwards, unlike "m0", which ends with it on.
         t.c.asic_ke(false);
         t.c.asic_wr(false);
     }},
    {"s", FORM::DEC, "select DAC N (\"s3\")", [](C& t, const Args& a) { t.c.DAC_select(a.u(0)); }},
};
ZEVRA_FAMILY_KEYWORDS("awg", AWG_KEYWORDS);

}  // namespace

double awg_aliasing_factor() {
    return aliasing_factor;
}

bool awg_family_keyword(const char* line) {
    return line != nullptr && find_keyword(AWG_KEYWORDS, line) != nullptr;
}

int32_t awg_family_parser(AWG_Commands& target, MY_LOG& log, char* line) {
    char empty[1] = {0};
    if (line == nullptr) line = empty;
    // strcspn gives the length of the text when no break is found, so the zero then lands on the
    // existing terminator. With "s3\r\n" it returns 2 and leaves "s3".
    line[std::strcspn(line, "\n\r")] = 0;
    log.log_report(line, "AWG_Parser::parser( %s )\n");

    Line_Target t{target, log};
    const bool caught = dispatch_keyword(AWG_KEYWORDS, t, line);
    // Runs after the family handler, so a caught line has already acted on the device by now. For
    // such a line the result held here is dropped and 1 is returned.
    const int32_t common = target.common_parser(line);
    if (!caught) return common;
    log.log_report(line, "AWG_Parser catches: ( %s )\n");
    return 1;
}

}  // namespace MOL::AWG
