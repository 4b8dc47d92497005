#include "api/detail/DDS_Shell_Targets.h"

#include "api/DSMX.h"
#include "api/DSMX2.h"
#include "api/SYN.h"
#include "interpreter/MOL_Common_Parser.h"

namespace MOL {

namespace {

// Binds a new API object of class A and fills the target; family names the
// family in the banner.
template <class A>
std::shared_ptr<void> bind_family(const char* family, int32_t sn, Shell_Target& target, std::string& banner) {
    auto api = std::make_shared<A>();
    api->ini(static_cast<uint32_t>(sn));
    A* a = api.get();
    target.properties = A::property_table().bind(*a);
    target.parser = [a](const std::string& line) { a->parser(line); };
    // Each text is shown once: what is printed is cleared.
    target.talk = [a] {
        std::string t = a->Talk;
        a->Talk.clear();
        return t;
    };
    target.talk2 = [a] {
        std::string t = a->Talk2;
        a->Talk2.clear();
        return t;
    };
    if (!a->device->usb.is_device_exist())
        banner = std::string(family) + ": no module with serial number " + std::to_string(sn) +
                 " (the object stays unbound)";
    else
        banner = std::string(family) + ": " + a->get_module_name_string() + " SN " +
                 std::to_string(a->get_device_sn()) + ", " + a->get_firmware_name();
    return api;
}

}  // namespace

std::shared_ptr<void> shell_bind_dsm(int32_t sn, Shell_Target& target, std::string& banner) {
    return bind_family<DSM::DSMX>("dsm", sn, target, banner);
}
std::shared_ptr<void> shell_bind_dst(int32_t sn, Shell_Target& target, std::string& banner) {
    return bind_family<DSM::DSMX>("dst", sn, target, banner);
}
std::shared_ptr<void> shell_bind_dsm2(int32_t sn, Shell_Target& target, std::string& banner) {
    return bind_family<DSM2::DSMX2>("dsm2", sn, target, banner);
}
std::shared_ptr<void> shell_bind_syn(int32_t sn, Shell_Target& target, std::string& banner) {
    return bind_family<SYN::SYN>("syn", sn, target, banner);
}

}  // namespace MOL
