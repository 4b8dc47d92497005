/*
 * Matches a "%" line against a constant keyword table and runs the action of the row found, which
 * forwards to the EEPROM model or the log. Lookup and run are two steps here, and the result 1 or
 * 0 tells the caller whether the line was caught. The table also feeds eprom_keywords(), so a new
 * row shows up in both places.
 */
#include "interpreter/Parser_EPROM.h"

#include "files/Utilities.h"
#include "hardware/Module_EPROM.h"
#include "interpreter/Command_Keywords.h"
#include "interpreter/Command_Table.h"
#include "log/MY_LOG.h"

namespace MOL {

namespace {

using P = Parser_EPROM;
using K = Keyword<P>;

constexpr K TABLE[] = {
    {"%eprom_id_set", FORM::NONE, "write the identity record into the module's EEPROM",
     [](P& p, const Args&) { p.eprom.eprom_id_set(); }},
    {"%eprom_exist", FORM::NONE, "log whether the module has an EEPROM",
     [](P& p, const Args&) { p.log.log_report(p.eprom.eprom_does_exist(), "EPROM Eixst: %s\n"); }},
    {"%eprom_id_get", FORM::NONE, "read the identity record from the EEPROM",
     [](P& p, const Args&) { p.eprom.eprom_id_get(); }},
    {"%eprom_id_file", FORM::TEXT, "load the identity fields from the identity file TEXT",
     [](P& p, const Args& a) { p.eprom.eprom_id_file(a.text); }},
    {"%eprom_id_model", FORM::TEXT, "identity model text := TEXT",
     [](P& p, const Args& a) { p.eprom.set_eprom_id_model(a.text); }},
    {"%eprom_id_company", FORM::TEXT, "identity company text := TEXT",
     [](P& p, const Args& a) { p.eprom.set_eprom_id_company(a.text); }},
    {"%file_to_eprom", FORM::NAME, "write file NAME into the USB controller's ROM from 0x9000",
     [](P& p, const Args& a) {
         char name[P::BOOT_FILE_NAME_SIZE];
         // The name passes through a 128-byte buffer, which leaves room for 127 characters and the
         // terminator.
         bounded_copy(name, a.name);
         p.eprom.file_to_eprom(P::BOOT_FILE_ADDRESS, name);
     }},
};

}  // namespace

Keyword_List eprom_keywords() {
    return keyword_list(TABLE);
}

int32_t Parser_EPROM::parser_eprom(const char* line) {
    // A null or non-"%" line leaves before the lookup, without a log entry.
    if (!line || line[0] != '%') return 0;
    const K* k = find_keyword(TABLE, line);
    if (!k) return 0;
    run_keyword(*k, *this, line);
    // Logged after the action, as the USB-CPU sub-parser does.
    log.log_report(line + 1, "Parser_EPROM::parser_eprom( %s )\n");
    return 1;
}

}  // namespace MOL
