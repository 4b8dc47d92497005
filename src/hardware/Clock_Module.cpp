/*
 * Turns frequencies in hertz and a channel number into eight-byte endpoint-1 packets, with every
 * setter going through set_IDC, which uses the address held at that moment, so set_addr affects
 * later packets only.
 */
#include "hardware/Clock_Module.h"

#include "hardware/Command_Form.h"
#include "usb/UIDC2.h"
#include "usb/EP1_Commands.h"

namespace MOL {

namespace {
constexpr uint8_t CLOCK_CMD = USB::ep1_byte("clock synthesizer setting"), CLOCK_LENGTH = 0x04;
enum Kind : uint32_t { CHANNEL = 0, START = 1, STOP = 2, STEP = 3 };
}  // namespace

Clock_Module::Clock_Module() {
    set_start(2000000000.0);
    set_stop(2100000000.0);
    set_step(1000000.0);
    set_channel(0);
}

void Clock_Module::assign_usb(USB::UIDC2& usb) {
    usb_ = &usb;
}

void Clock_Module::set_IDC(uint32_t kind, double hz) {
    // Fractions of a kHz are dropped and 24 bits travel: 2 GHz is 2000000 kHz, sent as 1E 84 80.
    uint32_t khz = wire_u32(hz / 1000.0);
    const uint8_t packet[8] = {
        CLOCK_CMD,
        static_cast<uint8_t>(address & 0xFF),
        CLOCK_LENGTH,
        static_cast<uint8_t>((kind & 15) * 16 + 3),
        static_cast<uint8_t>((khz >> 16) & 0xFF),
        static_cast<uint8_t>((khz >> 8) & 0xFF),
        static_cast<uint8_t>(khz & 0xFF),
        0,
    };
    if (usb_) usb_->write_EP1(packet, sizeof(packet));
}

void Clock_Module::set_start(double hz) {
    set_IDC(START, hz);
}
void Clock_Module::set_stop(double hz) {
    set_IDC(STOP, hz);
}
void Clock_Module::set_step(double hz) {
    set_IDC(STEP, hz);
}
void Clock_Module::set_channel(uint32_t c) {
    // The channel is no frequency; multiplying by 1000 cancels set_IDC's division, so channel 3
    // arrives as 3.
    set_IDC(CHANNEL, c * 1000.0);
}
void Clock_Module::set_addr(uint32_t a) {
    address = a;
}

}  // namespace MOL
