/*
 * Remembers the phase reset bit it sends over USB, so debugdump can show it.
 */
#include "waveform/DDS.h"

#include "log/Debug_Dump.h"
#include "usb/UIDC2.h"

namespace MOL {

void DDS::phase_reset(uint32_t on) {
    // 3 gives 1, 2 gives 0.
    phase_reset_bit = on & 1u;
    usb_.cpu_command2(PHASE_RESET_COMMAND, phase_reset_bit, 0);
}

void DDS::debugdump(FILE* f) const {
    if (!f) return;
    debugdump_title(f, "DDS");
    debugdump_content(f, "phase_reset", phase_reset_bit);
    debugdump_end(f, "DDS");
}

}  // namespace MOL
