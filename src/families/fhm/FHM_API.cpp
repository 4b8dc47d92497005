/*
 * Finds an FHM module on the bus, binds it and passes gain, DDS and text commands to its device
 * object. Construction only scans and keeps a serial number; ini() must run before the setters can
 * reach that module. Disposal clears fhm, and the forwarding members then do nothing.
 */
#include "families/fhm/FHM_API.h"

#include <memory>

#include "files/MODULE_ID.h"
#include "families/shared/Plane_Family_API.h"
#include "api/detail/Family_Entry.h"
#include "families/fhm/FHM_CLR.h"
#include "usb/USB_Group.h"

namespace MOL {
namespace FHM {

namespace {
constexpr Category_Row FHM_CATEGORIES[] = {
    {7, -1, true, FHM_KA, "FHM_KA"},
    {-1, -1, false, 0, "Unknown Device"},
};
}  // namespace

FHM_API::FHM_API() : FHM_API(new FHM_CLR) {}

// Both members get the same pointer: the base owns the object, while fhm borrows it under its full
// type.
FHM_API::FHM_API(FHM_CLR* device_object)
    : Common_API(std::unique_ptr<MOL_Common_Parser>(device_object)), fhm(device_object) {
    {
        // The USB group lives only while the constructor scans.
        USB::USB_Group ug;
        ug.ini(FHM_CLR::PID);
        __is_device_exist = ug.get_count() > 0;
        // With no module found the number is 0, and ini() still passes that 0 to device_ini().
        my_series_number = __is_device_exist ? ug.get_sn(0) : 0;
        ug.kill();
    }
    fhm->log.log_report("FHM::FHM API ini done!!\n");
    ini_file_name = "FHM_win0.ini";
}

FHM_API::~FHM_API() {
    // Virtual calls made from here still reach FHM_API::dispose_family(); from the base destructor
    // they would not.
    Dispose();
}

void FHM_API::dispose_family() {
    Common_API::dispose_family();
    __is_device_exist = false;
    fhm = nullptr;
}

void FHM_API::ini() {
    if (!fhm) return;
    fhm->device_ini(my_series_number);
    module_steps();
    module_ini();
    // Comes after device_ini() because the defaults are written to the module selected there.
    ini_default_value();
    check_binding(my_series_number);
}

void FHM_API::module_steps() {
    categorize_module(*this, *fhm, FHM_CATEGORIES);
}

void FHM_API::ini_default_value() {
    if (!fhm) return;
    set_datan(DATAN_MV);
    fhm->fpga.fpga_sfr_write(SFR_RUN, SFR_RUN_VALUE);
    fhm->fpga.fpga_sfr_write(SFR_42, SFR_42_VALUE);
}

void FHM_API::parser(const std::string& text) {
    if (!fhm) return;
    API_Family::command_entry(*device, text, "FHM CMD: %s\n",
                              [this](const char* line) { fhm->parser(line); });
    update();
}

void FHM_API::set_gain_i(uint8_t v) {
    if (fhm) fhm->gain_i(v);
}
void FHM_API::set_gain_q(uint8_t v) {
    if (fhm) fhm->gain_q(v);
}
void FHM_API::dds_reset(bool on) {
    if (fhm) fhm->dds_reset(on);
}
void FHM_API::dds_iq(uint8_t channel, bool on) {
    if (fhm) fhm->dds_iq(channel, on);
}
void FHM_API::dds_rz(uint8_t channel, bool on) {
    if (fhm) fhm->dds_rz(channel, on);
}
void FHM_API::dds_sync(bool on) {
    if (fhm) fhm->dds_sync(on);
}

}  // namespace FHM
}  // namespace MOL
