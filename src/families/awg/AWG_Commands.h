// The operations behind the AWG family keywords, one per keyword action, and
// the common interpreter every line is handed on to. The AWG device object
// forwards each to the component that owns the line or setting; tests stand
// in a recording double.
#pragma once

#include <cstdint>

namespace MOL::AWG {

class AWG_Commands {
  public:
    virtual ~AWG_Commands() = default;

    // multiplexer and logic-analyser lines
    virtual void module_mux_sel(uint32_t n, uint32_t v) = 0;
    virtual void module_mux_sel(uint32_t v) = 0;
    virtual void module_mux_rst(uint32_t n, uint32_t on) = 0;
    virtual void module_mux_rst(uint32_t on) = 0;
    virtual void module_mux_ckoe(uint32_t on) = 0;
    virtual void module_muxdac_ckoe(uint32_t on) = 0;
    virtual void module_la_oe(uint32_t n, uint32_t on) = 0;
    virtual void module_la_oe(uint32_t on) = 0;
    virtual void module_la_pol(uint32_t n, uint32_t on) = 0;
    virtual void module_la_pol(uint32_t on) = 0;
    // generator settings
    virtual void set_filter_on(bool on) = 0;
    virtual void filter_isinc_ini(int32_t taps) = 0;
    virtual void set_full_scale(uint32_t v) = 0;
    virtual void set_sinc_xscale(double x) = 0;
    // run-control lines
    virtual void set_kc1(uint32_t v) = 0;
    virtual void set_doff(uint32_t on) = 0;
    virtual void set_bws1(uint32_t v) = 0;
    virtual void set_bws0(uint32_t v) = 0;
    // DAC controls
    virtual void DAC_reset(uint32_t on) = 0;
    virtual void DAC_select(uint32_t sel) = 0;
    virtual bool is_fpga_exist() = 0;
    // ASIC lines
    virtual void asic_ke(bool on) = 0;
    virtual void asic_wr(bool on) = 0;

    // The common interpreter's entry.
    virtual int32_t common_parser(const char* line) = 0;
};

}  // namespace MOL::AWG
