// The AWG family command set: the family keyword table (one ordered table
// over every prefix, walked by the interpreter's shared matcher) and the
// family parser step that runs before the common interpreter.
#pragma once

#include <cstdint>

#include "families/awg/AWG_Commands.h"

namespace MOL {
class MY_LOG;
}

namespace MOL::AWG {

// Cuts line at its first LF or CR (in place), logs the entry line, runs the
// family keyword that matches, hands the line to the common interpreter in
// every case, and returns 1 when the family recognised the line (logging its
// catch line), otherwise the common interpreter's result. A null line is
// taken as empty.
int32_t awg_family_parser(AWG_Commands& target, MY_LOG& log, char* line);

// True when the family table recognises line (no action is run).
bool awg_family_keyword(const char* line);

// The aliasing factor last set with "!aaa" (process-wide; nothing else reads
// it). 0 until set.
double awg_aliasing_factor();

}  // namespace MOL::AWG
