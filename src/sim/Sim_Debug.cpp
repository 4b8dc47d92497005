// Diagnostic reads of the virtual module.
#include "sim/Sim_Debug.h"

#include "sim/Sim_ASIC.h"
#include "sim/Sim_CPU.h"
#include "sim/Sim_FX2.h"
#include "sim/Sim_Handlers.h"

namespace Sim {

namespace {

// Every handler here reaches the record through this one lookup, so they all see the same held
// state of a module.
Sim_Debug& debug(Virtual_Module& m) {
    return m.state<Sim_Debug>();
}
uint8_t arg(const uint8_t* p, size_t n, size_t i) {
    return i < n ? p[i] : 0;
}
// The address is little-endian in bytes 2 and 3, so 34 12 means 0x1234. Bytes the packet lacks
// count as 0.
uint32_t address(const uint8_t* p, size_t n) {
    return arg(p, n, 2) | static_cast<uint32_t>(arg(p, n, 3)) << 8;
}

void state(Virtual_Module& m, const uint8_t*, size_t) {
    uint8_t* r = m.reply();
    const Sim_Debug& d = debug(m);
    for (int i = 0; i < 64; ++i) r[i] = d.state[i];
    const Sim_ASIC& a = m.state<Sim_ASIC>();
    // The two overlay loops must come after the copy: the ASIC registers and CPU ports replace
    // whatever d.state keeps in bytes 1-3 and 5-9. Byte 4 lies between them and keeps its held
    // value.
    for (int i = 0; i < 3; ++i) r[1 + i] = a.reg[i];
    const Sim_CPU& c = m.state<Sim_CPU>();
    for (int i = 0; i < 5; ++i) r[5 + i] = c.port[i];
}

void block(Virtual_Module& m, const uint8_t*, size_t) {
    m.reply(debug(m).block, sizeof(debug(m).block));
}

void ram(Virtual_Module& m, const uint8_t* p, size_t n) {
    uint8_t* r = m.reply();
    uint32_t at = address(p, n);
    // The address wraps at RAM_SIZE, so a read from 0xFFFF goes on at 0 and stays inside the
    // array.
    for (uint32_t i = 0; i < Virtual_Module::REPLY_SIZE; ++i)
        r[i] = debug(m).ram[(at + i) % Sim_Debug::RAM_SIZE];
}

void rom(Virtual_Module& m, const uint8_t* p, size_t n) {
    uint8_t* r = m.reply();
    uint32_t at = address(p, n);
    const std::vector<uint8_t>& boot = boot_memory(m);
    // The test for an empty boot memory keeps the modulo from dividing by zero.
    for (uint32_t i = 0; i < Virtual_Module::REPLY_SIZE && !boot.empty(); ++i)
        r[i] = boot[(at + i) % boot.size()];
}

void clock_change(Virtual_Module& m, const uint8_t*, size_t) {
    m.reply(debug(m).clock_change, sizeof(debug(m).clock_change));
}

}  // namespace

ZEVRA_SIM_COMMAND("debug state", state);
ZEVRA_SIM_COMMAND("debug block read", block);
ZEVRA_SIM_COMMAND("debug RAM read", ram);
ZEVRA_SIM_COMMAND("debug ROM read", rom);
ZEVRA_SIM_COMMAND("debug clock", clock_change);

}  // namespace Sim
