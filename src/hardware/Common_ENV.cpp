/*
 * Takes a snapshot of the system record at construction, refreshing its time before copying the
 * folder, and can print that folder to a dump.
 */
#include "hardware/Common_ENV.h"

#include "files/Utilities.h"
#include "log/Debug_Dump.h"

namespace MOL {

Common_ENV::Common_ENV() {
    sys.update_time();
    bounded_copy(program_folder, sys.program_folder);
}

void Common_ENV::debugdump(FILE* f) const {
    if (!f) return;
    debugdump_title(f, "Common_ENV");
    debugdump_content(f, "program_folder", program_folder);
    debugdump_end(f, "Common_ENV");
}

}  // namespace MOL
