// The handler tables of the virtual module and their dispatch.
#include "sim/Sim_Handlers.h"

#include <cstdio>
#include <map>
#include <utility>

#include "sim/Sim_Backend.h"

namespace Sim {

namespace {

struct Tables {
    // ANY_SUB is -1, so it cannot collide with a real second byte (0 to 255).
    std::map<std::pair<int, int>, EP1_Handler> ep1;  // (command, sub or ANY_SUB)
    std::vector<EP2_Handler> ep2;
    std::vector<EP1_Handler> ep1_observers;
    std::map<int, Control_Handler> control;
    std::vector<Module_Hook> on_create;
    std::vector<Module_Hook> on_reenumerate;
    std::vector<Module_Hook> on_enumerate;
    std::map<std::string, Entry_Key_Check> entry_keys;
    std::vector<std::string> conflicts;
};

// Built on first use, so registrations from any translation unit's static
// initialisers find it ready.
Tables& tables() {
    static Tables* t = new Tables;  // never destroyed, like the bus
    return *t;
}

// A negative sub leaves out the second number: command 0xCA with sub 1 reads "ep1 CA/01 in ...",
// control request 0xA9 reads "control A9 in ...". Text beyond the buffer is cut.
std::string conflict_text(const char* kind, int key, int sub, const char* where) {
    char buf[256];
    if (sub >= 0)
        std::snprintf(buf, sizeof buf, "%s %02X/%02X in %s", kind, key, sub, where ? where : "?");
    else
        std::snprintf(buf, sizeof buf, "%s %02X in %s", kind, key, where ? where : "?");
    return buf;
}

}  // namespace

void register_ep1(uint8_t command, int sub, EP1_Handler fn, const char* where) {
    if (!fn) return;
    // Any negative sub becomes ANY_SUB, and others keep their low byte, so each key is one that a
    // packet can match.
    auto key = std::make_pair(static_cast<int>(command), sub < 0 ? ANY_SUB : (sub & 0xFF));
    // emplace leaves an existing entry in place, so the first registration wins and the later one
    // is only noted as a conflict.
    if (!tables().ep1.emplace(key, fn).second)
        tables().conflicts.push_back(conflict_text("ep1", command, key.second, where));
}

// Observers have no key, so several may coexist and none can conflict.
void register_ep1_observer(EP1_Handler fn, const char*) {
    if (fn) tables().ep1_observers.push_back(fn);
}

void register_ep2(EP2_Handler fn, const char*) {
    if (fn) tables().ep2.push_back(fn);
}

void register_control(uint8_t request, Control_Handler fn, const char* where) {
    if (!fn) return;
    if (!tables().control.emplace(request, fn).second)
        tables().conflicts.push_back(conflict_text("control", request, -1, where));
}

void register_on_create(Module_Hook fn, const char*) {
    if (fn) tables().on_create.push_back(fn);
}

void register_on_reenumerate(Module_Hook fn, const char*) {
    if (fn) tables().on_reenumerate.push_back(fn);
}

void register_on_enumerate(Module_Hook fn, const char*) {
    if (fn) tables().on_enumerate.push_back(fn);
}

void register_entry_key(const char* key, Entry_Key_Check check, const char* where) {
    if (!key || !check) return;
    if (!tables().entry_keys.emplace(key, check).second)
        tables().conflicts.push_back(std::string("entry key ") + key + " in " +
                                     (where ? where : "?"));
}

Entry_Key_Check find_entry_key(const std::string& key) {
    auto it = tables().entry_keys.find(key);
    return it == tables().entry_keys.end() ? nullptr : it->second;
}

const std::vector<std::string>& registration_conflicts() {
    return tables().conflicts;
}

namespace {
// Packets claimed as data by claim_ep1.
struct EP1_Claim {
    unsigned count = 0;
    EP1_Handler fn = nullptr;
};
}  // namespace

// Kept per module. A null fn cancels the claim, since the count then becomes 0.
void claim_ep1(Virtual_Module& m, unsigned count, EP1_Handler fn) {
    EP1_Claim& c = m.state<EP1_Claim>();
    c.count = fn ? count : 0;
    c.fn = fn;
}

namespace {
void run_ep1_handler(Virtual_Module& m, const uint8_t* packet, size_t n) {
    const auto& t = tables().ep1;
    // A one-byte packet has no second byte to look up, so only a handler for the command alone can
    // take it. A packet CA 01 tries (0xCA, 0x01) first and then (0xCA, ANY_SUB).
    if (n >= 2) {
        auto it = t.find({packet[0], packet[1]});
        if (it != t.end()) {
            it->second(m, packet, n);
            return;
        }
    }
    auto it = t.find({packet[0], ANY_SUB});
    if (it != t.end()) it->second(m, packet, n);
    // Unknown commands are accepted silently.
}
}  // namespace

void dispatch_ep1(Virtual_Module& m, const uint8_t* packet, size_t n) {
    if (n == 0) return;
    // Checked first so that modules that never had a claim do not gain an empty one.
    if (m.has_state<EP1_Claim>()) {
        EP1_Claim& c = m.state<EP1_Claim>();
        if (c.count > 0 && c.fn) {
            // Lowered before the call, so a handler that makes a new claim from inside keeps its
            // full count.
            --c.count;
            c.fn(m, packet, n);
            return;
        }
    }
    // Handlers come before observers, because an observer may replace the reply the handler
    // prepared.
    run_ep1_handler(m, packet, n);
    for (EP1_Handler fn : tables().ep1_observers) fn(m, packet, n);
}

void dispatch_ep2(Virtual_Module& m, const uint8_t* data, size_t n) {
    for (EP2_Handler fn : tables().ep2) fn(m, data, n);
}

int dispatch_control(Virtual_Module& m, const USB::Control_Setup& setup, uint8_t* data) {
    // Keyed by the request byte alone; a handler that serves both directions must look at
    // request_type itself.
    auto it = tables().control.find(setup.request);
    if (it != tables().control.end()) return it->second(m, setup, data);
    // Reports the full length without touching data; wire_control has zeroed the buffer for an IN
    // by then.
    return setup.length;
}

void run_on_create(Virtual_Module& m) {
    // Hooks run in registration order. Between source files that order follows static
    // initialisation, which C++ does not fix, so no hook may rely on one from another file having
    // run.
    for (Module_Hook fn : tables().on_create) fn(m);
}

void run_on_reenumerate(Virtual_Module& m) {
    for (Module_Hook fn : tables().on_reenumerate) fn(m);
}

void run_on_enumerate(Virtual_Module& m) {
    for (Module_Hook fn : tables().on_enumerate) fn(m);
}

}  // namespace Sim
