/*
 * Passes ownership of the device object up to Common_API and sets what differs by family: the
 * waveform extension at construction, and module settings or a module name in ini().
 */
#include "families/shared/Common_Module_API.h"

#include "interpreter/MOL_Common_Parser.h"

namespace MOL {

Common_Module_API::Common_Module_API(std::unique_ptr<MOL_Common_Parser> device_object)
    : Common_API(std::move(device_object)) {}

Common_API_AWG::Common_API_AWG(std::unique_ptr<MOL_Common_Parser> device_object)
    : Common_Module_API(std::move(device_object)) {
    waveform_ext = "wfa";
}

void Common_API_AWG::ini() {
    // Without a device there is nothing to set, so the call has no effect.
    if (!device) return;
    device->module.intnp_bit = 15;
    device->module.mux_factor = 4;
}

Common_API_DSM::Common_API_DSM(std::unique_ptr<MOL_Common_Parser> device_object)
    : Common_Module_API(std::move(device_object)) {
    waveform_ext = "wf";
}

Common_API_DSM2::Common_API_DSM2(std::unique_ptr<MOL_Common_Parser> device_object)
    : Common_API(std::move(device_object)) {
    waveform_ext = "wf2";
}

// Names module_0, whereas the AWG version sets fields of module.
void Common_API_DSM2::ini() {
    if (device) device->module_0.assign_module_name("DSM2");
}

Common_API_SYN::Common_API_SYN(std::unique_ptr<MOL_Common_Parser> device_object)
    : Common_API(std::move(device_object)) {
    waveform_ext = "???";
}

void Common_API_SYN::ini() {
    if (device) device->module_0.assign_module_name("SYN");
}

}  // namespace MOL
