/*
 * Builds an endpoint-1 packet from a Command_Form, sends it and collects the reply if the form has
 * one.
 */
#include "hardware/Command_Form.h"

#include <cstring>

#include "usb/UIDC2.h"

namespace MOL {

void send_command(USB::UIDC2& usb, const Command_Form& form, const uint32_t* args, uint8_t* reply) {
    uint8_t packet[8] = {0};
    uint32_t n = 0;
    packet[n++] = form.cmd;
    if (form.has_sub) packet[n++] = form.sub;
    // Capping at 4 bounds the packet at 1 + 1 + 4 + 1 = 7 bytes, inside the 8-byte buffer.
    uint8_t nargs = form.nargs > 4 ? 4 : form.nargs;
    for (uint8_t i = 0; i < nargs; ++i)
        packet[n++] = args ? static_cast<uint8_t>(args[i] & 0xFF) : 0;
    if (form.trailer) packet[n++] = 0;
    usb.write_EP1(packet, n);
    if (form.answers) {
        uint8_t buf[64] = {0};
        usb.read_EP1(buf);
        if (reply) std::memcpy(reply, buf, sizeof(buf));
    }
}

uint32_t wire_u32(double value) {
    // Written as a negated comparison so that NaN also lands here.
    if (!(value > 0.0)) return 0;
    if (value >= 4294967295.0) return 0xFFFFFFFFu;
    return static_cast<uint32_t>(value);
}

}  // namespace MOL
