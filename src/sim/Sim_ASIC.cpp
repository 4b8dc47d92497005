// The waveform ASIC of the virtual module.
#include "sim/Sim_ASIC.h"

#include "sim/Sim_Handlers.h"

namespace Sim {

namespace {

constexpr uint8_t LINE_RESET = USB::ep1_byte("ASIC reset line");

Sim_ASIC& asic(Virtual_Module& m) {
    return m.state<Sim_ASIC>();
}
// Bytes beyond the end of a short packet read as 0, so the handlers need no length checks of their
// own for operands.
uint8_t arg(const uint8_t* p, size_t n, size_t i) {
    return i < n ? p[i] : 0;
}

// Operand of a control-word packet: bytes 1, 2 and bits 6-7 of byte 3.
uint32_t operand(const uint8_t* p, size_t n) {
    // Example: bytes 1 to 3 of 34 12 C0 give 0x34 + 0x1200 + (3 << 16) = 0x31234. The low six bits
    // of byte 3 are ignored.
    return arg(p, n, 1) | arg(p, n, 2) << 8 | static_cast<uint32_t>((arg(p, n, 3) >> 6) & 3) << 16;
}

void go_k(Virtual_Module& m, const uint8_t* p, size_t n) {
    asic(m).k = operand(p, n) & 1;
}
void go_conf(Virtual_Module& m, const uint8_t* p, size_t n) {
    asic(m).conf = operand(p, n) & 1;
}
void go_di(Virtual_Module& m, const uint8_t* p, size_t n) {
    asic(m).di = operand(p, n);
}

void go_reg(Virtual_Module& m, const uint8_t* p, size_t n) {
    uint32_t v = operand(p, n);
    uint32_t r = (v >> 8) & 0xFF;
    // Operand 0x0105 stores 5 in reg[1]. Register numbers from 3 up are dropped, which keeps the
    // index inside the array.
    if (r < 3) asic(m).reg[r] = v & 0xFF;
}

void go_cycle_k(Virtual_Module& m, const uint8_t* p, size_t n) {
    asic(m).k_pulses += operand(p, n);
}
void kbus(Virtual_Module& m, const uint8_t* p, size_t n) {
    asic(m).kbus = arg(p, n, 1);
}

void line(Virtual_Module& m, const uint8_t* p, size_t n) {
    Sim_ASIC& a = asic(m);
    uint8_t v = arg(p, n, 1);
    // Must run before the store below, because it compares the old level with the new one: 1 then
    // 0 counts a pulse, 0 then 0 does not.
    if (p[0] == LINE_RESET && a.line[LINE_RESET] && !v) ++a.reset_pulses;
    a.line[p[0]] = v;
}

void status(Virtual_Module& m, const uint8_t*, size_t) {
    m.reply()[1] = asic(m).status;
}
// Only counts the request; the status byte itself keeps its value.
void reset_status(Virtual_Module& m, const uint8_t*, size_t) {
    ++asic(m).status_resets;
}
void reset_into(Virtual_Module& m, const uint8_t*, size_t) {
    ++asic(m).into_resets;
}

// Reads back what go_reg stored. The register number is in byte 2, and numbers from 3 up answer 0.
void reg_status(Virtual_Module& m, const uint8_t* p, size_t n) {
    uint8_t r = arg(p, n, 2);
    m.reply()[1] = r < 3 ? asic(m).reg[r] : 0;
}

}  // namespace

ZEVRA_SIM_COMMAND("ASIC K write", go_k);
ZEVRA_SIM_COMMAND("ASIC CONF write", go_conf);
ZEVRA_SIM_COMMAND("ASIC DI write", go_di);
ZEVRA_SIM_COMMAND("ASIC REG write", go_reg);
ZEVRA_SIM_COMMAND("ASIC K cycling", go_cycle_k);
ZEVRA_SIM_COMMAND("ASIC K bus enable", kbus);
// The commands from here to the initial page share one handler, which tells them apart by the
// command byte and takes the level from byte 1.
ZEVRA_SIM_COMMAND("ASIC IE line", line);
ZEVRA_SIM_COMMAND("ASIC reset line", line);
ZEVRA_SIM_COMMAND("ASIC stop line", line);
ZEVRA_SIM_COMMAND("ASIC write line", line);
ZEVRA_SIM_COMMAND("ASIC ATE line", line);
ZEVRA_SIM_COMMAND("ASIC KE line", line);
ZEVRA_SIM_COMMAND("ASIC divider line", line);
ZEVRA_SIM_COMMAND("ASIC KS line", line);
ZEVRA_SIM_COMMAND("ASIC HSPC line", line);
ZEVRA_SIM_COMMAND("ASIC HSTC line", line);
ZEVRA_SIM_COMMAND("ASIC RPSS line", line);
ZEVRA_SIM_COMMAND("ASIC CK2S line", line);
ZEVRA_SIM_COMMAND("ASIC CKIE line", line);
ZEVRA_SIM_COMMAND("ASIC PE line", line);
ZEVRA_SIM_COMMAND("ASIC null line", line);
ZEVRA_SIM_COMMAND("ASIC initial page", line);
ZEVRA_SIM_COMMAND("ASIC status", status);
ZEVRA_SIM_COMMAND("ASIC reset status", reset_status);
ZEVRA_SIM_COMMAND("ASIC reset into", reset_into);
ZEVRA_SIM_COMMAND("ASIC register status", reg_status);

}  // namespace Sim
