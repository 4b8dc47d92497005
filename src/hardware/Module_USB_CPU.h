// Microcontroller commands of the module: port access, USB status, the module
// message and the USB purge.
#pragma once

#include <cstdint>
#include <cstdio>

namespace USB {
class UIDC2;
}

namespace MOL {

class MY_LOG;
class Module_FPGA;

class Module_USB_CPU {
  public:
    static constexpr uint8_t PORT_COUNT = 5;  // ports A to E

    Module_USB_CPU(USB::UIDC2& usb, MY_LOG& log, Module_FPGA& fpga);

    void cpu_port_set(uint32_t port, uint32_t value);
    uint8_t cpu_port_get(uint32_t port);
    uint32_t usb_status();
    // Sends the purge, then closes the connection.
    void usb_purge();
    // Logs the module's 64-byte message text and its bytes.
    void module_message();

    void debugdump(FILE* f) const;

  private:
    USB::UIDC2& usb_;
    MY_LOG& log_;
    Module_FPGA& fpga_;
};

}  // namespace MOL
