// Sub-parser of the debug, log and USB-CPU port keywords ("@cpu", "!test",
// "!debug...", "!log...", "!usb_purge").
#pragma once

#include <cstdint>

namespace MOL {

class MY_LOG;
class Module_USB_CPU;
class Module_Debug;

class Parser_USB_CPU {
  public:
    Parser_USB_CPU(MY_LOG& log, Module_USB_CPU& usb_cpu, Module_Debug& debug)
        : log(log), usb_cpu(usb_cpu), debug(debug) {}

    // 1 when the line is one of this parser's keywords (it then ran), else 0.
    int32_t parser_usb_cpu(const char* line);

    MY_LOG& log;
    Module_USB_CPU& usb_cpu;
    Module_Debug& debug;
};

}  // namespace MOL
