#include "hardware/Module_USB_CPU.h"

#include <cstring>

#include "log/Debug_Dump.h"
#include "log/MY_LOG.h"
#include "usb/UIDC2.h"
#include "usb/EP1_Commands.h"

namespace MOL {

namespace {
constexpr uint8_t PORT_WRITE = USB::ep1_byte("CPU port A write"),
                  PORT_READ = USB::ep1_byte("CPU port A read"),
                  USB_STATUS = USB::ep1_byte("USB status"), USB_PURGE = USB::ep1_byte("USB purge");
constexpr uint8_t DEBUG_CMD = USB::ep1_byte("module message"),
                  MESSAGE = USB::ep1_sub("module message");
const char* const DASHES = "\n---------------------------------------------------------\n";
}  // namespace

Module_USB_CPU::Module_USB_CPU(USB::UIDC2& usb, MY_LOG& log, Module_FPGA& fpga)
    : usb_(usb), log_(log), fpga_(fpga) {
    (void)fpga_;
}

void Module_USB_CPU::cpu_port_set(uint32_t port, uint32_t value) {
    // The port number is added to the command byte of port A, so port 2 addresses port C; valid
    // numbers are 0 to 4.
    usb_.cpu_command1(static_cast<uint8_t>(PORT_WRITE + port), value);
    log_.log_report(static_cast<int32_t>('A' + port), "Write CPU Port[%c]: ");
    log_.log_report(value & 0xFF, "%02X\n");
}

uint8_t Module_USB_CPU::cpu_port_get(uint32_t port) {
    usb_.cpu_command0(static_cast<uint8_t>(PORT_READ + port));
    uint8_t reply[64] = {0};
    usb_.read_EP1(reply);
    log_.log_report(static_cast<int32_t>('A' + port), "Read CPU Port[%c]: ");
    log_.log_report(static_cast<uint32_t>(reply[0]), "%02X\n");
    return reply[0];
}

uint32_t Module_USB_CPU::usb_status() {
    usb_.cpu_command0(USB_STATUS);
    uint8_t reply[64] = {0};
    usb_.read_EP1(reply);
    // The status is 16 bits, low byte first: reply bytes 0x34, 0x12 give 0x1234.
    return reply[0] + 256u * reply[1];
}

void Module_USB_CPU::usb_purge() {
    // The command must go out before kill() closes the connection it travels on.
    usb_.cpu_command0(USB_PURGE);
    usb_.kill();
}

void Module_USB_CPU::module_message() {
    log_.log_report(DASHES);
    usb_.cpu_command1(DEBUG_CMD, static_cast<uint32_t>(MESSAGE));
    uint8_t reply[64] = {0};
    usb_.read_EP1(reply);
    // One byte longer than the reply, so text that fills all 64 bytes is still terminated. The %s
    // output stops at the first zero byte, while the hex dump below shows the whole reply.
    char text[sizeof(reply) + 1];
    std::memcpy(text, reply, sizeof(reply));
    text[sizeof(reply)] = 0;
    log_.log_report(text, "Module Message: %s\n");
    log_.log_report(DASHES);
    log_.print_hex(reply, sizeof(reply));
    log_.log_report(DASHES);
}

void Module_USB_CPU::debugdump(FILE* f) const {
    if (!f) return;
    debugdump_title(f, "Module_USB_CPU");
    debugdump_end(f, "Module_USB_CPU");
}

}  // namespace MOL
