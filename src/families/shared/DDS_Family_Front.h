// The cleaned working copy of a DSM command line. (The register-based
// families DSM2 and SYN use the shared family front, families/wm/Family_Front.h.)
#pragma once

#include "interpreter/Command_Table.h"

namespace MOL::DSM {

// The working copy of a command line: at most LINE_SIZE - 1 characters of
// line (a longer line is cut), ended at its first CR or LF.
char* clean_line_copy(char (&copy)[LINE_SIZE], const char* line);

}  // namespace MOL::DSM
