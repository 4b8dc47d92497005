/*
 * Binds the AWG engine and parser to one USB module, and wraps each text command in a message
 * reset before it and a USB report after it.
 */
#include "families/awg/AWG_CLR.h"

#include "files/Utilities.h"
#include "interpreter/Command_Table.h"

namespace MOL::AWG {

AWG_CLR::AWG_CLR() {
    command_log_open(COMMAND_LOG, "AWG Generic API Log File initiated!!\n");
    op = 0;
    progress = 100;
}

AWG_CLR::~AWG_CLR() {
    if (usb.is_device_exist()) usb.kill();
}

void AWG_CLR::device_ini(uint32_t sn) {
    device_ini(DEFAULT_PID, sn);
}

void AWG_CLR::device_ini(uint32_t pid_, uint32_t sn) {
    usb.ini_sn(pid_, sn);
    // Only this product id sets the internal id here; with other ids module_0 keeps the value it
    // already had.
    if (pid_ == PID_MODEL_2) module_0.module_id = 2;
    module_0.sn = sn;
    char line[64];
    bounded_printf(line, sizeof line, "Module PID: %04X\n", pid_);
    usb.report(line);
    bounded_printf(line, sizeof line, "Module S/N: %04d\n", static_cast<int>(sn));
    usb.report(line);
    bounded_printf(line, sizeof line, "Internal Module ID: %04X\n", module_0.module_id);
    usb.report(line);
}

void AWG_CLR::parser(const char* line) {
    front_reset();
    char buf[LINE_SIZE];
    copy_line(buf, sizeof buf, line);
    log.log_report(buf, "AWG_CLR::parser( %s )\n");
    AWG_Parser::parser(buf);
    update_usb_message();
}

}  // namespace MOL::AWG
