// Construction and binding steps the family API classes share. A family
// names its binding as a list of steps in its own order (the order decides
// which log file a line lands in, and when the module is asked), so the
// steps are written once here and each family reads as its list.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "api/Common_API.h"
#include "interpreter/MOL_Common_Parser.h"

namespace MOL::API_Family {

enum class Bind_Step : uint8_t {
    DEVICE_INI,   // open the module with the serial number (device_ini)
    MODULE_INI,   // the family's module steps (api.module_ini)
    COMMON_TAIL,  // Common_API::module_ini: EEPROM identity, burst mode
    REDIRECT,     // the logs renamed by serial number (redirect_by_sn)
};

// Binds api to the module with serial number sn by the steps in order;
// nothing without a device object; a binding that opened no module, or one
// of another family, is recorded as the object's last error. With log_steps, DEVICE_INI, MODULE_INI
// and REDIRECT are each followed by their "... done" line in the log.
template <class Api>
void bind(Api& api, uint32_t sn, std::initializer_list<Bind_Step> steps, bool log_steps = false) {
    MOL_Common_Parser* device = api.device;
    if (!device) return;
    for (Bind_Step step : steps) {
        const char* done = nullptr;
        switch (step) {
            case Bind_Step::DEVICE_INI:
                device->device_ini(sn);
                done = "device_ini done\n";
                break;
            case Bind_Step::MODULE_INI:
                api.module_ini();
                done = "module_ini done\n";
                break;
            case Bind_Step::COMMON_TAIL:
                api.Common_API::module_ini();
                break;
            case Bind_Step::REDIRECT:
                device->redirect_by_sn();
                done = "redirect_by_sn done\n";
                break;
        }
        if (log_steps && done) device->log.log_report(done);
    }
    for (Bind_Step step : steps)
        if (step == Bind_Step::DEVICE_INI) api.check_binding(sn);
}

// The binding of the DSM2 and SYN classes: open, the module steps, the
// logs renamed, the common tail, then the family defaults.
template <class Api>
void bind_with_defaults(Api& api, uint32_t sn) {
    if (!api.device) return;
    bind(api, sn,
         {Bind_Step::DEVICE_INI, Bind_Step::MODULE_INI, Bind_Step::REDIRECT,
          Bind_Step::COMMON_TAIL});
    api.ini_default_value();
}

// The categorisation the DSM2 and SYN classes share: a present module of
// category cat is the family's one model (its module id and name, an FPGA
// of version 1, ASIC version 0). Returns whether it was.
template <class Api>
bool take_single_model(Api& api, uint32_t cat, uint32_t module_id, const char* name) {
    MOL_Common_Parser& device = *api.device;
    if (!device.usb.is_device_exist() || device.usb.di.cat != cat) return false;
    api.set_module_id(module_id);
    device.fpga.is_fpga_exist = true;
    device.fpga.version_fpga = 1;
    device.module_0.assign_module_name(name);
    api.set_version_asic(0);
    return true;
}

// The construction the DSM, DSM2 and SYN API classes share: the family's
// line in the command log and in the function log, the common defaults,
// the family's own (Family_Base::ini), and the family's INI file name.
template <class Family_Base, class Api>
void construct(Api& api, const char* command_line, const char* log_line, const char* ini_file) {
    api.device->command_log_write(command_line);
    api.device->log.log_report(log_line);
    api.Common_API::ini();
    api.Family_Base::ini();
    api.ini_file_name = ini_file;
}

}  // namespace MOL::API_Family
