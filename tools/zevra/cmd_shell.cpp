// zevra shell FAMILY SN: drive one module by hand. Lines from standard input
// until its end: ":name value" sets a property, ":name" prints it, ":help"
// lists them; every other line goes to the family parser as a front-end
// sends it. Talk and Talk2 follow each line when they hold something new.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "Cli_Command.h"
#include "api/AWG_API.h"
#include "api/FHM_API.h"
#include "api/WM_API.h"
#include "api/detail/Shell_Session.h"
#include "interpreter/MOL_Common_Parser.h"

namespace zevra_cli {
namespace {

// One row per family the shell can drive: the API object, bound to sn, and
// its shell target.
struct Shell_Family {
    const char* name;
    std::shared_ptr<void> (*bind)(int32_t sn, MOL::Shell_Target& target, std::string& banner);
};

// The shell target of a bound API object: its property table, its family
// command entry and its two message texts (each shown once: what is printed
// is cleared).
template <class API>
void shell_target(API* a, MOL::Shell_Target& target) {
    target.properties = API::property_table().bind(*a);
    target.parser = [a](const std::string& line) { a->parser(line); };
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
}

template <class API>
std::string shell_banner(API& a, const char* family, int32_t sn) {
    if (!a.device || !a.device->usb.is_device_exist())
        return std::string(family) + ": no module with serial number " + std::to_string(sn) +
               " (the object stays unbound)";
    return std::string(family) + ": " + a.get_module_name_string() + " SN " + std::to_string(a.get_device_sn()) +
           ", " + a.get_firmware_name();
}

std::shared_ptr<void> bind_awg(int32_t sn, MOL::Shell_Target& target, std::string& banner) {
    auto api = std::make_shared<MOL::AWG::AWG_API>();
    api->ini(sn);
    shell_target(api.get(), target);
    if (api->get_firmware_name() == "No Zevra Firmware")
        banner = "awg: no module with serial number " + std::to_string(sn) + " (the object stays unbound)";
    else
        banner = shell_banner(*api, "awg", sn);
    return api;
}

std::shared_ptr<void> bind_wm(int32_t sn, MOL::Shell_Target& target, std::string& banner) {
    auto api = std::make_shared<MOL::WM::WM_API>();
    api->ini(static_cast<uint32_t>(sn));
    shell_target(api.get(), target);
    banner = shell_banner(*api, "wm", sn);
    return api;
}

// FHM objects bind to the module they found when built; the shell asks for
// the serial number it was given instead.
std::shared_ptr<void> bind_fhm(int32_t sn, MOL::Shell_Target& target, std::string& banner) {
    auto api = std::make_shared<MOL::FHM::FHM_API>();
    api->my_series_number = static_cast<uint32_t>(sn);
    api->ini();
    shell_target(api.get(), target);
    banner = shell_banner(*api, "fhm", sn);
    return api;
}

constexpr Shell_Family FAMILIES[] = {
    {"awg", bind_awg},
    {"wm", bind_wm},
    {"fhm", bind_fhm},
};

bool parse_sn(const std::string& text, int32_t& sn) {
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 0);
    if (text.empty() || *end != '\0' || v < 0 || v > 0xFFFF) return false;
    sn = static_cast<int32_t>(v);
    return true;
}

int cmd_shell(const std::vector<std::string>& args) {
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: zevra shell FAMILY SN\n");
        return 2;
    }
    const Shell_Family* family = nullptr;
    for (const Shell_Family& f : FAMILIES)
        if (args[0] == f.name) family = &f;
    if (!family) {
        std::string names;
        for (const Shell_Family& f : FAMILIES) names += std::string(names.empty() ? "" : ", ") + f.name;
        std::fprintf(stderr, "unknown family '%s' (known: %s)\n", args[0].c_str(), names.c_str());
        return 2;
    }
    int32_t sn = 0;
    if (!parse_sn(args[1], sn)) {
        std::fprintf(stderr, "bad serial number '%s'\n", args[1].c_str());
        return 2;
    }
    MOL::Shell_Target target;
    std::string banner;
    std::shared_ptr<void> api = family->bind(sn, target, banner);
    std::printf("%s\n", banner.c_str());
    std::fflush(stdout);
    MOL::Shell_Session session(std::move(target), std::cout, std::cerr);
    session.run(std::cin);
    return 0;
}

ZEVRA_CLI_COMMAND("shell", "FAMILY SN", "drive a module by hand (lines from standard input)", cmd_shell);

}  // namespace
}  // namespace zevra_cli
