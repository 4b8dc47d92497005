#include "families/dsm2/DSM2_CLR.h"

#include "files/MODULE_ID.h"
#include "families/shared/Family_Front.h"
#include "interpreter/Command_Keywords.h"
#include "interpreter/Command_Table.h"

namespace MOL::DSM2 {

namespace {

using K = Keyword<DSM2_Engine>;

// In this order: a keyword that begins a longer one stands after it.
constexpr K DSM2_KEYWORDS[] = {
    {"!chirp1", FORM::DEC, "chirp 1 := N",
     [](DSM2_Engine& e, const Args& a) { e.chirp1_set(a.u(0)); }},
    {"!chirp2", FORM::DEC, "chirp 2 := N",
     [](DSM2_Engine& e, const Args& a) { e.chirp2_set(a.u(0)); }},
    {"!chirp3", FORM::DEC, "chirp 3 := N",
     [](DSM2_Engine& e, const Args& a) { e.chirp3_set(a.u(0)); }},
    {"!chirp", FORM::HEX_HEX_HEX, "chirps 1, 2 and 3 := HEX HEX HEX",
     [](DSM2_Engine& e, const Args& a) {
         e.chirp1_set(a.u(0));
         e.chirp2_set(a.u(1));
         e.chirp3_set(a.u(2));
     }},
    {"!acc", FORM::DEC, "accumulator on (1) or off (0)",
     [](DSM2_Engine& e, const Args& a) { e.acc(a.i[0] != 0); }},
    {"!clock_div", FORM::DEC, "clock divider := N",
     [](DSM2_Engine& e, const Args& a) { e.clock_div_set(a.byte(0)); }},
    {"!clock_pol", FORM::DEC, "clock polarity := N",
     [](DSM2_Engine& e, const Args& a) { e.clock_pol_set(a.i[0] != 0); }},
    {"!clock", FORM::DEC, "clock on (1) or off (0)",
     [](DSM2_Engine& e, const Args& a) { e.clock(a.i[0] != 0); }},
    {"!freq", FORM::NONE, "log the detected clock frequency",
     [](DSM2_Engine& e, const Args&) {
         e.log.log_report(static_cast<int32_t>(e.clock_freq()), "Detected Clock Freq: %d\n");
     }},
    {"!datan", FORM::DEC, "data count := N (not on SYN_KA)",
     [](DSM2_Engine& e, const Args& a) {
         if (e.module_0.module_id != SYN_KA) e.module.module_datan(a.u(0));
     }},
    {"!triangle", FORM::DEC, "triangle chirp on (1) or off (0)",
     [](DSM2_Engine& e, const Args& a) { e.triangle_chirp(a.i[0] != 0); }},
};
ZEVRA_FAMILY_KEYWORDS("dsm2", DSM2_KEYWORDS);

}  // namespace

DSM2_CLR::DSM2_CLR() {
    command_log_open("DSM2_Engine.log", "DSM Default Log File initiated!!\n", true);
    log.log_report("DSM_Parser ini done\n");
    log.log_report("DSM2_CLR ini done\n");
}

DSM2_CLR::~DSM2_CLR() {
    // The usb member belongs to a base class and is still alive here, so the device can be closed
    // before the bases are destroyed.
    if (usb.is_device_exist()) usb.kill();
}

void DSM2_CLR::device_ini(uint32_t sn) {
    device_ini(DEFAULT_PID, sn);
    // Only this overload stores the serial number in module_0 itself; the one taking a product id
    // just binds and resets the phase.
    module_0.sn = sn;
}

void DSM2_CLR::device_ini(uint32_t pid_, uint32_t sn) {
    usb.ini_sn(pid_, sn);
    // The DDS object works through usb, so the device must be bound first.
    phase_reset(0);
}

void DSM2_CLR::parser(const char* line) {
    DSM2_Engine& engine = *this;
    family_front(engine, DSM2_KEYWORDS, line, "DSM_Parser::parser( %s )\n",
                 "DSM2_CLR::parser catches: ( %s )\n");
}

}  // namespace MOL::DSM2
