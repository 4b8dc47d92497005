// The FPGA, EEPROM, USB-CPU and debug components of one module seen as one
// aggregate: its debug dump and the combined debug readout.
#pragma once

#include <cstdio>

namespace MOL {

class Module_FPGA;
class Module_EPROM;
class Module_USB_CPU;
class Module_Debug;
class Common_ENV;

class Module_FPGA_USB {
  public:
    Module_FPGA_USB(Module_FPGA& fpga, Module_EPROM& eprom, Module_USB_CPU& usb_cpu,
                    Module_Debug& debug, Common_ENV& env);

    // "Module_FPGA_USB" section holding the EEPROM and debug dumps.
    void debugdump(FILE* f) const;
    // The debug component's report, then the USB-CPU message report.
    void module_debug();

    Module_FPGA& fpga;
    Module_EPROM& eprom;
    Module_USB_CPU& usb_cpu;
    Module_Debug& debug;
    Common_ENV& env;
};

}  // namespace MOL
