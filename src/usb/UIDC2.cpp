#include "usb/UIDC2.h"

namespace USB {

namespace {
inline uint8_t lo(uint32_t v) {
    return static_cast<uint8_t>(v & 0xFF);
}
}  // namespace

// Every command packet ends with a zero byte, which is always sent.
void UIDC2::cpu_command0(uint32_t op_code) {
    const uint8_t p[2] = {lo(op_code), 0};
    write_EP1(p, 2);
}

void UIDC2::cpu_command1(uint32_t op_code, bool flag) {
    const uint8_t p[3] = {lo(op_code), static_cast<uint8_t>(flag ? 1 : 0), 0};
    write_EP1(p, 3);
}

void UIDC2::cpu_command1(uint32_t op_code, uint32_t value) {
    const uint8_t p[3] = {lo(op_code), lo(value), 0};
    write_EP1(p, 3);
}

void UIDC2::cpu_command2(uint32_t op_code, uint32_t a, uint32_t b) {
    const uint8_t p[4] = {lo(op_code), lo(a), lo(b), 0};
    write_EP1(p, 4);
}

void UIDC2::cpu_command3(uint32_t op_code, uint32_t a, uint32_t b, uint32_t c) {
    const uint8_t p[5] = {lo(op_code), lo(a), lo(b), lo(c), 0};
    write_EP1(p, 5);
}

void UIDC2::debugdump(FILE* f) {
    USB_IDC::debugdump(f);
}

}  // namespace USB
