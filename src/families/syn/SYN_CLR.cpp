/*
 * Binds a SYN module by serial number and turns text commands into engine load sequences. A line
 * goes through the shared front function, which tries the four keywords here and then hands the
 * line to the common interpreter.
 */
#include "families/syn/SYN_CLR.h"

#include "families/shared/Family_Front.h"
#include "interpreter/Command_Keywords.h"
#include "interpreter/Command_Table.h"

namespace MOL::SYN {

namespace {

using K = Keyword<SYN_Engine>;
constexpr K SYN_KEYWORDS[] = {
    {"!freqa", FORM::HEX, "frequency A := HEX",
     [](SYN_Engine& e, const Args& a) { e.vina_set(a.u(0)); }},
    {"!freqb", FORM::HEX, "frequency B := HEX",
     [](SYN_Engine& e, const Args& a) { e.vinb_set(a.u(0)); }},
    {"!phasea", FORM::HEX, "phase A := HEX",
     [](SYN_Engine& e, const Args& a) { e.pina_set(a.u(0)); }},
    {"!phaseb", FORM::HEX, "phase B := HEX",
     [](SYN_Engine& e, const Args& a) { e.pinb_set(a.u(0)); }},
};
ZEVRA_FAMILY_KEYWORDS("syn", SYN_KEYWORDS);

}  // namespace

SYN_CLR::SYN_CLR() {
    command_log_open("SYN_Engine.log", "SYN Default Log File initiated!!\n");
    log.log_report("SYN_CLR ini done\n");
}

// Closes the command log first, then drops the USB connection only if a module was bound.
SYN_CLR::~SYN_CLR() {
    command_log_close();
    if (usb.is_device_exist()) usb.kill();
}

void SYN_CLR::device_ini(uint32_t sn) {
    device_ini(DEFAULT_PID, sn);
}

// Binding comes first because reset writes a module register; it clears only the reset pair of SFR
// 10.
void SYN_CLR::device_ini(uint32_t pid_, uint32_t sn) {
    usb.ini_sn(pid_, sn);
    reset(false);
}

void SYN_CLR::parser(const char* line) {
    // The front function deduces one Device type from both the object and the keyword table. The
    // table is typed on SYN_Engine, so passing *this directly would deduce two different types and
    // not compile.
    SYN_Engine& engine = *this;
    family_front(engine, SYN_KEYWORDS, line, "SYN_Parser::parser( %s )\n",
                 "SYN_CLR::parser catches: ( %s )\n");
}

}  // namespace MOL::SYN
