// What the front functions of the DDS-based families share: the cleaned
// working copy of a command line and the front function of the
// register-based families (DSM2, SYN), which offer a "!" line to their own
// keyword table and then always hand it on to the common interpreter.
#pragma once

#include <cstddef>
#include <cstdint>

#include "interpreter/Command_Table.h"
#include "interpreter/MOL_Common_Parser.h"

namespace MOL::DSM {

// The working copy of a command line: at most LINE_SIZE - 1 characters of
// line (a longer line is cut), ended at its first CR or LF.
char* clean_line_copy(char (&copy)[LINE_SIZE], const char* line);

// The log lines one family front function writes.
struct Front_Lines {
    const char* entry;  // with the line as received
    const char* catches;
};

// Clears the message centre, the USB report and the progress, logs the
// entry line, offers a line that begins with "!" to table, always hands the
// cleaned copy to the common interpreter, then logs the catch line when the
// family recognised the line, or "Null Command: ( %s )\n" when neither knew
// it. Returns whether the family recognised the line.
template <class Owner, size_t N>
bool register_family_front(Owner& dev, const Keyword<Owner> (&table)[N], const char* line,
                           const Front_Lines& lines) {
    const char* received = line ? line : "";
    dev.front_reset();
    dev.log.log_report(received, lines.entry);
    char copy[LINE_SIZE];
    clean_line_copy(copy, received);
    const bool caught = copy[0] == '!' && dispatch_keyword(table, dev, copy);
    const int32_t common = dev.MOL_Common_Parser::parser(copy);
    if (caught)
        dev.log.log_report(received, lines.catches);
    else if (common == 0)
        dev.log.log_report(received, "Null Command: ( %s )\n");
    return caught;
}

}  // namespace MOL::DSM
