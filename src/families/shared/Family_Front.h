// The front function the WM and FHM device classes share: reset the
// message channels, log the entry line, work on a bounded copy cut at the
// first CR or LF, try the family's own "!" keywords, always hand the copy on
// to the common interpreter, then log the catch line or the null command.
#pragma once

#include <cstddef>
#include <cstdint>

#include "interpreter/Command_Table.h"
#include "interpreter/MOL_Common_Parser.h"

namespace MOL {

// The logs a WM or FHM device object opens when it is built: the command log
// in the working folder with its first line, and the named function log,
// switched on and opened at once with its own first line.
inline void family_logs_open(MOL_Common_Parser& d, const char* command_log,
                             const char* command_first, const char* function_log,
                             const char* function_first) {
    d.command_log_open(command_log, command_first);
    d.log.set_name(function_log);
    d.log.log_on();
    d.log.ini();
    d.log.log_report(function_first);
}

template <class Device, size_t N>
void family_front(Device& d, const Keyword<Device> (&table)[N], const char* line,
                  const char* entry_format, const char* catch_format) {
    const char* received = line ? line : "";
    d.front_reset();
    d.log.log_report(received, entry_format);

    char copy[LINE_SIZE];
    copy_line(copy, sizeof copy, received);
    for (char* c = copy; *c; ++c)
        if (*c == '\r' || *c == '\n') *c = '\0';

    const bool recognised = copy[0] == '!' && dispatch_keyword(table, d, copy);
    const int32_t result = d.MOL_Common_Parser::parser(copy);
    if (recognised)
        d.log.log_report(received, catch_format);
    else if (result == 0)
        d.log.log_report(received, "Null Command: ( %s )\n");
}

}  // namespace MOL
