// External clock synthesizer programmed through the module's microcontroller
// (command 0xFB). It reaches a module only once assign_usb has attached the
// device's connection; before that its packets go nowhere.
//
// Packet: FB, synthesizer address, 04, (kind & 15) * 16 + 3, value in kHz
// bits 16-23, 8-15, 0-7, 00. Kinds: 0 channel, 1 start, 2 stop, 3 step.
#pragma once

#include <cstdint>

namespace USB {
class UIDC2;
}

namespace MOL {

class Clock_Module {
  public:
    static constexpr uint32_t DEFAULT_ADDRESS = 96;

    // Address 96; sends start 2 GHz, stop 2.1 GHz, step 1 MHz and channel 0
    // over the (not yet attached) connection, so nothing reaches a module.
    Clock_Module();

    void assign_usb(USB::UIDC2& usb);
    bool is_attached() const { return usb_ != nullptr; }

    void set_IDC(uint32_t kind, double hz);
    void set_start(double hz);
    void set_stop(double hz);
    void set_step(double hz);
    void set_channel(uint32_t c);
    void set_addr(uint32_t a);
    uint32_t get_addr() const { return address; }

    uint32_t address = DEFAULT_ADDRESS;

  private:
    USB::UIDC2* usb_ = nullptr;
};

}  // namespace MOL
