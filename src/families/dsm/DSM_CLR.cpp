/*
 * Opens, sets up and closes the USB module, and frames each command line: the reset comes before
 * the parser so that the report sent afterwards belongs to that line.
 */
#include "families/dsm/DSM_CLR.h"

namespace MOL::DSM {

DSM_CLR::DSM_CLR() {
    log.log_report("DSM_CLR ini done\n");
}

DSM_CLR::~DSM_CLR() {
    if (usb.is_device_exist()) usb.kill();
}

void DSM_CLR::device_ini(uint32_t sn) {
    device_ini(DEFAULT_PID, sn);
}

void DSM_CLR::device_ini(uint32_t pid_, uint32_t sn) {
    usb.ini_sn(pid_, sn);
    module_0.sn = sn;
    asic.div(2);
    asic.set_reg2(0);
    phase_reset(0);
}

void DSM_CLR::parser(const char* line) {
    front_reset();
    DSM_Parser::parser(line);
    update_usb_message();
}

}  // namespace MOL::DSM
