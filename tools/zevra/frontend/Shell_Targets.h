// Shell targets of the family API classes: each builds the API object, binds
// it to sn and fills a Shell_Target (property table, family command entry,
// Talk texts) and a one-line banner. `zevra shell` holds one row per family;
// the templates serve any family class the same way.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frontend/Bus_List.h"
#include "frontend/Cli_Steps.h"
#include "frontend/Shell_Session.h"
#include "frontend/Shell_Terminal.h"

namespace MOL {

class MOL_Common_Parser;

// True while the device object holds an open connection to its module.
bool shell_connected(const MOL_Common_Parser* device);
// The status bits the device object last read from its module, as text
// ("-" when none; no transfer).
std::string shell_state(const MOL_Common_Parser* device);
// Transfers the device object issued so far (every endpoint, also those that
// went nowhere); 0 with no device object.
uint64_t shell_transfers(const MOL_Common_Parser* device);

// The shell target of a bound API object: its property table, its family
// command entry and its two message texts (each shown once: what is printed
// is cleared).
template <class A>
void shell_target(A* a, const char* family, int32_t sn, Shell_Target& target) {
    target.family = family;
    target.identity = (shell_connected(a->device) ? a->get_module_name_string() + " " : "") +
                      "SN " + std::to_string(sn);
    target.has_asic = [a] { return a->get_version_asic() != 0; };
    target.state = [a] { return shell_state(a->device); };
    // Ctrl-C while a line runs on a terminal stops a download after the
    // current transfer; the next line goes through again.
    a->set_transfer_watch([] { return !shell_interrupted(); });
    target.resume = [a] {
        if (a->get_transfers_stopped()) a->resume_transfers();
    };
    target.properties = A::property_table().bind(*a);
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
    target.connected = [a] { return shell_connected(a->device); };
    target.transfer_failures = [a] { return a->get_transfer_failures(); };
    target.last_transfer_error = [a] { return a->get_last_transfer_error(); };
    target.transfers = [a] { return shell_transfers(a->device); };
    target.api = a;
}

template <class A>
std::string shell_banner(A& a, const char* family, int32_t sn) {
    if (!shell_connected(a.device)) {
        const std::string busy = busy_note();
        return std::string(family) + ": no module with serial number " + std::to_string(sn) + " (" +
               (busy.empty() ? "" : busy + "; ") + "the object stays unbound)";
    }
    return std::string(family) + ": " + a.get_module_name_string() + " SN " +
           std::to_string(a.get_device_sn()) + ", " + a.get_firmware_name();
}

// The folder that is the working directory while a shell binding builds its
// API object (the family command log it opens lands there); "" (the
// default): the working directory as it is. Binding itself runs in the
// working directory.
void shell_build_folder(const std::string& folder);
const std::string& shell_build_folder();

// A new API object of class A, built in the shell build folder.
template <class A>
std::shared_ptr<A> shell_make() {
    In_Folder here(shell_build_folder());
    return std::make_shared<A>();
}

// Binds a new API object of class A (any family class with ini(sn),
// property_table() and parser); family names the family in the banner.
template <class A, class SN>
std::shared_ptr<void> shell_bind(const char* family, SN sn, Shell_Target& target,
                                 std::string& banner) {
    auto api = shell_make<A>();
    api->ini(sn);
    shell_target(api.get(), family, static_cast<int32_t>(sn), target);
    banner = shell_banner(*api, family, static_cast<int32_t>(sn));
    return api;
}

std::shared_ptr<void> shell_bind_awg(int32_t sn, Shell_Target& target, std::string& banner);
std::shared_ptr<void> shell_bind_wm(int32_t sn, Shell_Target& target, std::string& banner);
std::shared_ptr<void> shell_bind_fhm(int32_t sn, Shell_Target& target, std::string& banner);
std::shared_ptr<void> shell_bind_dsm(int32_t sn, Shell_Target& target, std::string& banner);
// DST modules are driven through the DSM class; the banner says "dst".
std::shared_ptr<void> shell_bind_dst(int32_t sn, Shell_Target& target, std::string& banner);
std::shared_ptr<void> shell_bind_dsm2(int32_t sn, Shell_Target& target, std::string& banner);
std::shared_ptr<void> shell_bind_syn(int32_t sn, Shell_Target& target, std::string& banner);

// One row per family a front-end can drive (`zevra shell FAMILY`, the
// network server's workers): the name and the binding of its API object.
struct Shell_Family {
    const char* name;
    std::shared_ptr<void> (*bind)(int32_t sn, Shell_Target& target, std::string& banner);
};
// Every family, in the order `zevra shell --help` lists them.
const std::vector<Shell_Family>& shell_families();
// The row of the family called name; nullptr for none.
const Shell_Family* shell_family(const std::string& name);

}  // namespace MOL
