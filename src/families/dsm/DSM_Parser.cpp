#include "families/dsm/DSM_Parser.h"

#include <cstring>

#include "families/shared/DDS_Family_Front.h"
#include "interpreter/Command_Keywords.h"
#include "interpreter/Command_Table.h"
#include "usb/EP1_Commands.h"

namespace MOL::DSM {

namespace {

constexpr uint8_t IQ_COMMAND = USB::ep1_byte("DSM IQ sync");
// Used by both the table and the handler, so the offset computed from its length follows any
// change of the keyword.
constexpr const char* DDS_RESET_MEMORY = "!dds_reset_memory";

void iq(DSM_Engine& e, uint32_t line, const Args& a) {
    e.usb.cpu_command2(IQ_COMMAND, line, a.u(0));
}

// The flag of "!dds_reset_memory" is read from one character after the
// keyword, whatever that character is.
void dds_reset_memory_line(DSM_Engine& e, const Args& a) {
    const size_t k = std::strlen(DDS_RESET_MEMORY);
    // The keyword has 17 characters, so in "!dds_reset_memory 1" the number is read from offset
    // 18. A line that ends with the keyword gets an empty string, since offset 18 would lie beyond
    // its terminator.
    const char* text = std::strlen(a.line) > k ? a.line + k + 1 : "";
    e.dds_reset_memory(static_cast<uint32_t>(Arg_Scanner(text).dec()));
}

using K = Keyword<DSM_Engine>;
// First character first; ".." stands before ".".
constexpr K DSM_KEYWORDS[] = {
    {"..", FORM::NONE, "ASIC reset off", [](DSM_Engine& e, const Args&) { e.asic.reset(false); }},
    {".", FORM::NONE, "ready for restart",
     [](DSM_Engine& e, const Args&) { e.module.ready_for_restart(); }},
    {"R", FORM::DEC, "phase reset := N",
     [](DSM_Engine& e, const Args& a) { e.phase_reset(a.u(0)); }},
    {"xdlen", FORM::HEX, "waveform data length := HEX",
     [](DSM_Engine& e, const Args& a) { e.wave.wf->data_length = a.u(0); }},
    {"xmdep", FORM::HEX, "waveform memory depth := HEX",
     [](DSM_Engine& e, const Args& a) { e.wave.wf->memory_depth = a.u(0); }},
    {DDS_RESET_MEMORY, FORM::DEC, "DDS memory reset := N", dds_reset_memory_line},
    {"!ddssel", FORM::DEC, "DDS select := N",
     [](DSM_Engine& e, const Args& a) { e.module.ddssel(a.u(0)); }},
    {"!iqsync", FORM::DEC, "IQ sync := N", [](DSM_Engine& e, const Args& a) { iq(e, 0x00, a); }},
    {"!iqsela", FORM::DEC, "IQ select A := N",
     [](DSM_Engine& e, const Args& a) { iq(e, 0x01, a); }},
    {"!iqselb", FORM::DEC, "IQ select B := N",
     [](DSM_Engine& e, const Args& a) { iq(e, 0x02, a); }},
    {"!iqsel1a", FORM::DEC, "IQ select 1A := N",
     [](DSM_Engine& e, const Args& a) { iq(e, 0x03, a); }},
    {"!iqsel1b", FORM::DEC, "IQ select 1B := N",
     [](DSM_Engine& e, const Args& a) { iq(e, 0x04, a); }},
};
ZEVRA_FAMILY_KEYWORDS("dsm", DSM_KEYWORDS);
// DST modules are driven through the DSM device class.
ZEVRA_FAMILY_KEYWORDS("dst", DSM_KEYWORDS);

}  // namespace

DSM_Parser::DSM_Parser() {
    command_log_open("DSM_module_API.log", "DSM generic API log file initiated\n");
    log.log_report("DSM_Parser ini done\n");
}

int32_t DSM_Parser::parser(const char* line) {
    const char* received = line ? line : "";
    log.log_report(received, "DSM_Parser::parser( %s )\n");
    char copy[LINE_SIZE];
    // A null line is an empty string by now. Both parsers work on the cleaned copy, while the log
    // shows the text as received.
    clean_line_copy(copy, received);
    DSM_Engine& engine = *this;
    const bool caught = dispatch_keyword(DSM_KEYWORDS, engine, copy);
    // Runs even after a match; its result is then dropped in favour of 1.
    const int32_t common_result = MOL_Common_Parser::parser(copy);
    if (!caught) return common_result;
    log.log_report(received, "DSM_Parser catches: ( %s )\n");
    return 1;
}

}  // namespace MOL::DSM
