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
#include "api/detail/Shell_Session.h"
#include "api/detail/Shell_Targets.h"
#include "interpreter/MOL_Common_Parser.h"

namespace zevra_cli {
namespace {

// One row per family the shell can drive: the API object, bound to sn, and
// its shell target.
struct Shell_Family {
    const char* name;
    std::shared_ptr<void> (*bind)(int32_t sn, MOL::Shell_Target& target, std::string& banner);
};

constexpr Shell_Family FAMILIES[] = {
    {"awg", MOL::shell_bind_awg},   {"dsm", MOL::shell_bind_dsm}, {"dst", MOL::shell_bind_dst},
    {"dsm2", MOL::shell_bind_dsm2}, {"syn", MOL::shell_bind_syn}, {"wm", MOL::shell_bind_wm},
    {"fhm", MOL::shell_bind_fhm},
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
