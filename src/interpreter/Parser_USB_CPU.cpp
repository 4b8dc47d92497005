/*
 * Handles the "@" and "!" lines that concern the log itself, the debug readouts and the USB-CPU
 * ports. parser_usb_cpu() filters by first character, lets the table find and run the action, and
 * then logs the line. The actions use the log, USB-CPU and debug objects held by reference, so
 * those must outlive the parser.
 */
#include "interpreter/Parser_USB_CPU.h"

#include <cstdio>

#include "hardware/Module_Debug.h"
#include "hardware/Module_USB_CPU.h"
#include "interpreter/Command_Keywords.h"
#include "interpreter/Command_Table.h"
#include "log/MY_LOG.h"
#include "log/Output_Check.h"

namespace MOL {

namespace {

using P = Parser_USB_CPU;
using K = Keyword<P>;

// Matching order: the three longer debug keywords stand before "!debug".
constexpr K TABLE[] = {
    {"@cpu", FORM::HEX_HEX, "USB-CPU port HEX := HEX",
     [](P& p, const Args& a) { p.usb_cpu.cpu_port_set(a.byte(0), a.byte(1)); }},
    {"!test", FORM::NONE, "write a test line into the function log",
     [](P& p, const Args&) {
         // This call goes first because it can open the log file on demand; the file() test below
         // then sees the stream.
         p.log.log_report("Parser_USB_CPU -- Tset\n");
         // The log may have no file, for instance after a failed open, and then the second line is
         // skipped.
         if (FILE* f = p.log.file()) {
             std::fputs("MOL_Common_Parser -- Test\n", f);
             // The direct fputs bypasses log_report(), which flushes by itself, so the flush is
             // done here.
             output_flush(f);
         }
     }},
    {"!debug_dump_ram", FORM::HEX_HEX, "log USB-CPU RAM: address HEX, length HEX",
     [](P& p, const Args& a) {
         // Written before the readout so that it stands as its heading.
         p.log.log_report("Parser_USB_CPU -- Debug Dump RAM\n");
         p.debug.module_debug_dump_ram(a.u(0), a.u(1));
     }},
    {"!debug_map_ram", FORM::HEX_HEX, "write USB-CPU RAM to a file: address HEX, length HEX",
     [](P& p, const Args& a) {
         p.log.log_report("Parser_USB_CPU -- Debug Map RAM\n");
         p.debug.module_debug_map_ram(a.u(0), a.u(1));
     }},
    {"!debug_dump_rom", FORM::HEX_HEX, "log USB-CPU ROM: address HEX, length HEX",
     [](P& p, const Args& a) {
         p.log.log_report("Parser_USB_CPU -- Debug Dump ROM\n");
         p.debug.module_debug_dump_rom(a.u(0), a.u(1));
     }},
    {"!debug", FORM::NONE, "log the full debug readout",
     [](P& p, const Args&) {
         p.log.log_report("Parser_USB_CPU -- Debug\n");
         p.debug.module_debug();
     }},
    {"!logon", FORM::NONE, "switch the function log on", [](P& p, const Args&) { p.log.log_on(); }},
    {"!logpurge", FORM::NONE, "truncate the function log",
     [](P& p, const Args&) { p.log.log_purge(); }},
    {"!logoff", FORM::NONE, "switch the function log off",
     [](P& p, const Args&) { p.log.log_off(); }},
    {"!usb_purge", FORM::NONE, "purge the USB link (closes the connection)",
     [](P& p, const Args&) { p.usb_cpu.usb_purge(); }},
    {"!logcomment", FORM::TEXT, "write TEXT into the function log",
     [](P& p, const Args& a) { p.log.log_report(a.text); }},
};

}  // namespace

Keyword_List usb_cpu_keywords() {
    return keyword_list(TABLE);
}

int32_t Parser_USB_CPU::parser_usb_cpu(const char* line) {
    // Other first characters return 0 at once and leave no log entry.
    if (!line || (line[0] != '@' && line[0] != '!')) return 0;
    if (!dispatch_keyword(TABLE, *this, line)) return 0;
    // Logged after the action, so "!logoff" leaves no entry of its own.
    log.log_report(line + 1, "Parser_USB_CPU::parser_usb_cpu( %s )\n");
    // The entry above drops the first character, so "!logon" is recorded as "logon".
    return 1;
}

}  // namespace MOL
