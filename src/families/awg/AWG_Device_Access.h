// What AWG_API needs of its device object beyond the common device core:
// the DAC multiplexer controls, the family front parser and the engine's
// stream output.
// The AWG device class supplies one; tests supply a recording one over a
// test device. Internal to the library.
#pragma once

#include <cstdint>

namespace MOL {

class AWG_Device_Access {
  public:
    virtual ~AWG_Device_Access() = default;
    virtual void dac_reset(bool on) = 0;
    virtual void dac_select(uint8_t v) = 0;
    virtual void dac_select_offset(uint8_t v) = 0;
    // The family front function: family keywords first, then the common
    // interpreter.
    virtual void parser(const char* line) = 0;
    virtual void dump_stream() = 0;
};

}  // namespace MOL
