// How one endpoint-1 command of the hardware model goes on the wire: command
// byte, optional sub-command, argument bytes (low byte of each argument), an
// optional trailing zero, and whether one 64-byte reply follows. The command
// tables of the components are arrays of these, sent by send_command.
#pragma once

#include <cstddef>
#include <cstdint>

#include "usb/EP1_Commands.h"

namespace USB {
class UIDC2;
}

namespace MOL {

struct Command_Form {
    uint8_t cmd;
    bool has_sub;
    uint8_t sub;
    uint8_t nargs;  // at most 4
    bool trailer;
    bool answers;
};

// True when the wire-protocol table lists every form's command (and
// sub-command); the components' command tables are checked with it.
template <size_t N>
constexpr bool forms_listed(const Command_Form (&forms)[N]) {
    for (const Command_Form& f : forms)
        if (!USB::ep1_listed(f.cmd, f.has_sub, f.sub)) return false;
    return true;
}
// The same for rows that hold a form (form_of(row) gives it).
template <class Row, size_t N, class Form_Of>
constexpr bool forms_listed(const Row (&rows)[N], Form_Of form_of) {
    for (const Row& r : rows) {
        const Command_Form f = form_of(r);
        if (!USB::ep1_listed(f.cmd, f.has_sub, f.sub)) return false;
    }
    return true;
}

// Sends the command with args[0..nargs-1]; when it answers, reads the one
// reply into reply (64 bytes; may be null to drop it).
void send_command(USB::UIDC2& usb, const Command_Form& form, const uint32_t* args, uint8_t* reply);

// The count a real value puts on the wire: truncated toward zero; negative
// values and NaN give 0, values beyond the 32-bit range give 0xFFFFFFFF.
uint32_t wire_u32(double value);

}  // namespace MOL
