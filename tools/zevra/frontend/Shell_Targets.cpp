/*
 * Connects a family name to a live API object for the shell. A caller looks up a row with
 * shell_family() and calls its bind function, which builds the object, binds it to the serial
 * number and fills the target and the banner. The returned shared_ptr<void> owns the object, while
 * the target's callbacks hold only a raw pointer to it, so it must be kept as long as the target
 * is used. The build folder is process-wide and read whenever an object is built, so it has to be
 * set before binding.
 */
#include "frontend/Shell_Targets.h"

#include "families/awg/AWG_API.h"
#include "interpreter/MOL_Common_Parser.h"
#include "families/dsm/DSMX.h"
#include "families/dsm2/DSMX2.h"
#include "families/fhm/FHM_API.h"
#include "families/syn/SYN.h"
#include "families/wm/WM_API.h"

namespace MOL {

namespace {
// Function-local, so the string is constructed on first use, whatever the order of static
// initialisation.
std::string& build_folder() {
    static std::string folder;
    return folder;
}
}  // namespace

bool shell_connected(const MOL_Common_Parser* device) {
    return device && device->usb.is_device_exist();
}

std::string shell_state(const MOL_Common_Parser* device) {
    return device ? status_text(device->module.status) : "-";
}

uint64_t shell_transfers(const MOL_Common_Parser* device) {
    if (!device) return 0;
    const auto& u = device->usb;
    // The first counter is widened before the additions, so the sum is formed in 64 bits.
    return uint64_t(u.EP1OUT_batch_count) + u.EP1IN_batch_count + u.EP2_batch_count +
           u.EP4_batch_count + u.EP6_batch_count + u.EP8_batch_count;
}

void shell_build_folder(const std::string& folder) {
    build_folder() = folder;
}
const std::string& shell_build_folder() {
    return build_folder();
}

std::shared_ptr<void> shell_bind_awg(int32_t sn, Shell_Target& target, std::string& banner) {
    return shell_bind<AWG::AWG_API>("awg", sn, target, banner);
}
std::shared_ptr<void> shell_bind_wm(int32_t sn, Shell_Target& target, std::string& banner) {
    return shell_bind<WM::WM_API>("wm", static_cast<uint32_t>(sn), target, banner);
}
// FHM objects bind to the module they found when built; the shell asks for
// the serial number it was given instead.
std::shared_ptr<void> shell_bind_fhm(int32_t sn, Shell_Target& target, std::string& banner) {
    auto api = shell_make<FHM::FHM_API>();
    // This ini() takes no serial number, so it has to be stored before the call.
    api->my_series_number = static_cast<uint32_t>(sn);
    api->ini();
    shell_target(api.get(), "fhm", sn, target);
    banner = shell_banner(*api, "fhm", sn);
    return api;
}
std::shared_ptr<void> shell_bind_dsm(int32_t sn, Shell_Target& target, std::string& banner) {
    return shell_bind<DSM::DSMX>("dsm", sn, target, banner);
}
std::shared_ptr<void> shell_bind_dst(int32_t sn, Shell_Target& target, std::string& banner) {
    return shell_bind<DSM::DSMX>("dst", sn, target, banner);
}
std::shared_ptr<void> shell_bind_dsm2(int32_t sn, Shell_Target& target, std::string& banner) {
    return shell_bind<DSM2::DSMX2>("dsm2", sn, target, banner);
}
std::shared_ptr<void> shell_bind_syn(int32_t sn, Shell_Target& target, std::string& banner) {
    return shell_bind<SYN::SYN>("syn", sn, target, banner);
}

const std::vector<Shell_Family>& shell_families() {
    static const std::vector<Shell_Family> rows = {
        {"awg", shell_bind_awg},   {"dsm", shell_bind_dsm}, {"dst", shell_bind_dst},
        {"dsm2", shell_bind_dsm2}, {"syn", shell_bind_syn}, {"wm", shell_bind_wm},
        {"fhm", shell_bind_fhm},
    };
    return rows;
}

const Shell_Family* shell_family(const std::string& name) {
    // Exact, case-sensitive match. The pointer stays valid because the table is static and const.
    for (const Shell_Family& f : shell_families())
        if (name == f.name) return &f;
    return nullptr;
}

}  // namespace MOL
