// The connection every hardware-model component embeds (by reference): the
// USB_IDC connection plus the endpoint-1 command packets.
//
//   cpu_command0(op)          op 00
//   cpu_command1(op, flag)    op 01|00 00
//   cpu_command1(op, value)   op value&FF 00
//   cpu_command2(op, a, b)    op a b 00
//   cpu_command3(op, a, b, c) op a b c 00
//
// A command that answers is followed by exactly one 64-byte read (read_EP1,
// read, cpu_response) before the next command that answers.
#pragma once

#include <cstdint>

#include "usb/USB_IDC.h"

namespace USB {

class UIDC2 : public USB_IDC {
  public:
    UIDC2() = default;
    UIDC2(uint32_t pid, int32_t cat, int32_t aux) : USB_IDC(pid, cat, aux) {}

    void cpu_command0(uint32_t op);
    void cpu_command1(uint32_t op, bool flag);
    void cpu_command1(uint32_t op, uint32_t value);
    void cpu_command1(uint32_t op, int value) { cpu_command1(op, static_cast<uint32_t>(value)); }
    void cpu_command2(uint32_t op, uint32_t a, uint32_t b);
    void cpu_command3(uint32_t op, uint32_t a, uint32_t b, uint32_t c);

    void debugdump(FILE* f) override;
};

}  // namespace USB
