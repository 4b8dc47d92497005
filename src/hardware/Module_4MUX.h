// Multiplexer and logic-analyser outputs. With an FPGA the settings are SFR
// bits (SFR 47 selects, SFR 43 bits 0-4); without one they are
// microcontroller commands (CA sub-commands).
#pragma once

#include <cstdint>

namespace USB {
class UIDC2;
}

namespace MOL {

class MY_LOG;
class Module_FPGA;

class Module_4MUX {
  public:
    Module_4MUX(USB::UIDC2& usb, MY_LOG& log, Module_FPGA& fpga);

    void module_mux_sel(uint32_t v);
    void module_mux_sel(uint32_t n, uint32_t v);
    void module_mux_rst(bool on);
    void module_mux_ckoe(bool on);
    void module_muxdac_ckoe(bool on);
    void module_la_oe(bool on);
    void module_la_pol(bool on);
    void module_la_oe(uint32_t n, bool on);
    void module_la_pol(uint32_t n, bool on);
    // Per-multiplexer reset: CA (0x0B + n) (1 or 0) 00.
    void module_mux_rst(uint32_t n, bool on);

    // SFR 47 value that gives all four multiplexers the select v.
    static uint8_t mux_select_all(uint32_t v);

  protected:
    USB::UIDC2& mux_usb_;
    MY_LOG& mux_log_;
    Module_FPGA& fpga_;

  private:
    enum class Output : uint8_t;
    void output(Output o, bool on);
    void cpu_mux(uint32_t sub, uint32_t v);
};

}  // namespace MOL
