// Sub-parser of direct FPGA register access: "s r v", "S u r v", the "@"
// bit operations (every other "@" line is accepted and does nothing), the
// "!!" register-map reads and the "!" register keywords. It is the last
// resort of the interpreter and the only one on modules without an ASIC.
#pragma once

#include <cstdint>

namespace MOL {

class MY_LOG;
class Module_FPGA;
class Module_USB_CPU;

class Parser_FPGA {
  public:
    Parser_FPGA(MY_LOG& log, Module_FPGA& fpga, Module_USB_CPU& usb_cpu)
        : log(log), fpga(fpga), usb_cpu(usb_cpu) {}

    int32_t parser_fpga(const char* line);

    // The "!!" reads; selector is the character that picks the maps.
    void map_read(char selector);

    MY_LOG& log;
    Module_FPGA& fpga;
    Module_USB_CPU& usb_cpu;
};

}  // namespace MOL
