// Shell targets of the DSM, DST, DSM2 and SYN API classes: each builds the
// API object, binds it to sn and fills a Shell_Target (property table,
// parser, Talk texts) and a one-line banner. They have the form of the
// `zevra shell` family rows, so the shell takes them as they stand; the
// template serves any other family class the same way.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "api/detail/Shell_Session.h"
#include "interpreter/MOL_Common_Parser.h"

namespace MOL {

// Binds a new API object of class A (any family class with ini(sn),
// property_table() and parser) and fills the target; family names the family
// in the banner.
template <class A>
std::shared_ptr<void> shell_bind(const char* family, int32_t sn, Shell_Target& target, std::string& banner) {
    auto api = std::make_shared<A>();
    api->ini(sn);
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

std::shared_ptr<void> shell_bind_dsm(int32_t sn, Shell_Target& target, std::string& banner);
// DST modules are driven through the DSM class; the banner says "dst".
std::shared_ptr<void> shell_bind_dst(int32_t sn, Shell_Target& target, std::string& banner);
std::shared_ptr<void> shell_bind_dsm2(int32_t sn, Shell_Target& target, std::string& banner);
std::shared_ptr<void> shell_bind_syn(int32_t sn, Shell_Target& target, std::string& banner);

}  // namespace MOL
