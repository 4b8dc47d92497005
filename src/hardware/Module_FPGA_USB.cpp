/*
 * Passes dump and debug requests on to components it holds by reference and does not own, so they
 * must outlive this object.
 */
#include "hardware/Module_FPGA_USB.h"

#include "hardware/Module_Debug.h"
#include "hardware/Module_EPROM.h"
#include "hardware/Module_USB_CPU.h"
#include "log/Debug_Dump.h"

namespace MOL {

Module_FPGA_USB::Module_FPGA_USB(Module_FPGA& fpga_, Module_EPROM& eprom_, Module_USB_CPU& usb_cpu_,
                                 Module_Debug& debug_, Common_ENV& env_)
    : fpga(fpga_), eprom(eprom_), usb_cpu(usb_cpu_), debug(debug_), env(env_) {}

void Module_FPGA_USB::debugdump(FILE* f) const {
    if (!f) return;
    debugdump_title(f, "Module_FPGA_USB");
    // The dump nests just these two components' sections; the FPGA and USB-CPU state is not
    // written here.
    eprom.debugdump(f);
    debug.debugdump(f);
    debugdump_end(f, "Module_FPGA_USB");
}

void Module_FPGA_USB::module_debug() {
    debug.module_debug();
    usb_cpu.module_message();
}

}  // namespace MOL
