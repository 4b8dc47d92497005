/*
 * Puts a connection object on one virtual module so that a test can drive hardware code and then
 * look at what arrived. The constructor configures the bus, binds, and empties the module's record
 * of transfers; the endpoint queries later filter that same record by kind, keeping its order.
 */
#include "support/Module_Rig.h"

#include <cstdio>
#include <stdexcept>

#include "sim/Sim.h"

namespace zevra_test {

std::string hex(const uint8_t* p, size_t n) {
    std::string s;
    // Exactly fits the longest piece: a blank, two digits and the terminating NUL.
    char b[4];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, i ? " %02X" : "%02X", p[i]);
        s += b;
    }
    return s;
}

std::string hex(const Packet& p) {
    return hex(p.data(), p.size());
}

Module_Rig::Module_Rig(const char* entry, uint32_t pid, uint32_t sn) {
    std::string error;
    if (!Sim::configure(entry, &error)) throw std::runtime_error("virtual module: " + error);
    usb.ini_sn(pid, sn);
    module_ = Sim::find(static_cast<uint16_t>(pid), sn);
    if (!module_ || !usb.is_device_exist()) throw std::runtime_error("virtual module not bound");
    module_->clear_received();
    log.ini("hardware_function");
}

Module_Rig::~Module_Rig() {
    // The log file lies in dir, which is declared first and so destroyed last: the directory goes
    // only after this close.
    log.close();
    usb.kill();
    Sim::reset();
}

static std::vector<Packet> of_kind(const Sim::Virtual_Module& m, Sim::Received::Kind k) {
    std::vector<Packet> out;
    for (const Sim::Received& r : m.received())
        if (r.kind == k) out.push_back(r.data);
    return out;
}

std::vector<Packet> Module_Rig::ep1() const {
    return of_kind(*module_, Sim::Received::EP1);
}
std::vector<Packet> Module_Rig::ep2() const {
    return of_kind(*module_, Sim::Received::EP2);
}

std::vector<std::string> Module_Rig::ep1_hex() const {
    std::vector<std::string> out;
    for (const Packet& p : ep1()) out.push_back(hex(p));
    return out;
}

std::string Module_Rig::log_text() const {
    return read_file(dir.file("hardware_function.log"));
}

}  // namespace zevra_test
