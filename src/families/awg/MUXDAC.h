// DAC selection and DAC reset of the AWG modules. With an FPGA both live in
// FPGA registers (46, 47 and 25), changed read-modify-write on their bits
// only; without one they are endpoint-1 messages, and the host keeps a copy
// of what it last sent.
#pragma once

#include <cstdint>

namespace USB {
class UIDC2;
}

namespace MOL {
class Module_FPGA;
}

namespace MOL::AWG {

class MUXDAC {
  public:
    // module_id is the device's module id, read at every call (AWG_KD also
    // mirrors the selection into register 47).
    MUXDAC(USB::UIDC2& usb, Module_FPGA& fpga, const uint32_t& module_id);

    void DAC_select(uint32_t sel);
    void DAC_select_offset(uint32_t offset);
    void DAC_reset(uint32_t on);

    uint32_t dac_sel = 0;    // without FPGA: selected DAC, 0 to 3
    uint32_t dac_reset = 0;  // without FPGA: reset line as last sent

  private:
    void message(uint32_t opcode, uint32_t value);

    USB::UIDC2& usb_;
    Module_FPGA& fpga_;
    const uint32_t& module_id_;
};

}  // namespace MOL::AWG
