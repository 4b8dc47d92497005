#include "families/awg/AWG_Command_Set.h"

#include <cstring>

#include "interpreter/Command_Table.h"
#include "log/MY_LOG.h"

namespace MOL::AWG {

namespace {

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
    {"!mux_selx", FORM::DEC_DEC, [](C& t, const Args& a) { t.c.module_mux_sel(a.u(0), a.u(1)); }},
    {"!mux_sel", FORM::DEC, [](C& t, const Args& a) { t.c.module_mux_sel(a.u(0)); }},
    {"!mux_rstx", FORM::DEC_DEC, [](C& t, const Args& a) { t.c.module_mux_rst(a.u(0), a.u(1)); }},
    {"!mux_rst", FORM::DEC, [](C& t, const Args& a) { t.c.module_mux_rst(a.u(0)); }},
    {"!mux_ckoe", FORM::DEC, [](C& t, const Args& a) { t.c.module_mux_ckoe(a.u(0)); }},
    {"!muxdac_ckoe", FORM::DEC, [](C& t, const Args& a) { t.c.module_muxdac_ckoe(a.u(0)); }},
    {"!la_oex", FORM::DEC_DEC, [](C& t, const Args& a) { t.c.module_la_oe(a.u(0), a.u(1)); }},
    {"!la_oe", FORM::DEC, [](C& t, const Args& a) { t.c.module_la_oe(a.u(0)); }},
    {"!la_polx", FORM::DEC_DEC, [](C& t, const Args& a) { t.c.module_la_pol(a.u(0), a.u(1)); }},
    {"!la_pol", FORM::DEC, [](C& t, const Args& a) { t.c.module_la_pol(a.u(0)); }},
    {"!aaa", FORM::REAL,
     [](C&, const Args& a) {
         if (a.present[0]) aliasing_factor = a.d[0];
     }},
    {"!filter_on", FORM::DEC, [](C& t, const Args& a) { t.c.set_filter_on(a.i[0] != 0); }},
    {"!filter_n", FORM::DEC,
     [](C& t, const Args& a) { t.c.filter_isinc_ini(static_cast<int32_t>(a.i[0])); }},
    {"@kc1", FORM::DEC, [](C& t, const Args& a) { t.c.set_kc1(a.u(0)); }},
    {"@doff", FORM::DEC, [](C& t, const Args& a) { t.c.set_doff(a.u(0)); }},
    {"@dac_reset", FORM::DEC,
     [](C& t, const Args& a) {
         t.c.DAC_reset(a.u(0));
         t.log.log_report(t.c.is_fpga_exist(), "AWG_CLR::DAC Reset::is_fpga_exist: %s\n");
     }},
    {"@bws1", FORM::DEC, [](C& t, const Args& a) { t.c.set_bws1(a.u(0)); }},
    {"@bws0", FORM::DEC, [](C& t, const Args& a) { t.c.set_bws0(a.u(0)); }},
    {"WF", FORM::HEX,
     [](C& t, const Args& a) {
         if (a.present[0]) t.c.set_full_scale(a.u(0));
     }},
    {"WS", FORM::REAL,
     [](C& t, const Args& a) {
         if (a.present[0]) t.c.set_sinc_xscale(a.d[0]);
     }},
    {"m0", FORM::NONE,
     [](C& t, const Args&) {
         t.c.asic_ke(false);
         t.c.asic_wr(true);
         t.c.asic_ke(true);
     }},
    {"m1", FORM::NONE,
     [](C& t, const Args&) {
         t.c.asic_ke(false);
         t.c.asic_wr(false);
     }},
    {"s", FORM::DEC, [](C& t, const Args& a) { t.c.DAC_select(a.u(0)); }},
};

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
    line[std::strcspn(line, "\n\r")] = 0;
    log.log_report(line, "AWG_Parser::parser( %s )\n");

    Line_Target t{target, log};
    const bool caught = dispatch_keyword(AWG_KEYWORDS, t, line);
    const int32_t common = target.common_parser(line);
    if (!caught) return common;
    log.log_report(line, "AWG_Parser catches: ( %s )\n");
    return 1;
}

}  // namespace MOL::AWG
