// AWG_CLR: the device class of the AWG family, the one object an AWG API
// object creates and owns. It is the AWG engine and parser plus the binding
// to a module by product id and serial number, and the family command entry.
//
// What the API reaches besides the device core: muxdac (DAC select, offset
// and reset), module (the 4-MUX lines), upages, parser(text) and
// dump_stream().
#pragma once

#include <cstdint>

#include "families/awg/AWG_Parser.h"

namespace MOL::AWG {

class AWG_CLR : public AWG_Parser {
  public:
    static constexpr uint32_t DEFAULT_PID = 0x100;
    static constexpr uint32_t PID_MODEL_2 = 0x102;
    static constexpr const char* COMMAND_LOG = "AWG_module_API.log";

    AWG_CLR();
    ~AWG_CLR() override;

    void device_ini(uint32_t sn) override;
    void device_ini(uint32_t pid, uint32_t sn) override;

    // The family command entry: empties the message centre, clears the USB
    // report, progress 0, logs the line, runs the family parser on a copy
    // (at most LINE_SIZE - 1 characters), then passes the USB report to the
    // message centre. A null line is taken as empty.
    void parser(const char* line);
};

}  // namespace MOL::AWG
