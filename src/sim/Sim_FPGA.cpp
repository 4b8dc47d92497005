// FPGA register files of the virtual module.
#include "sim/Sim_FPGA.h"

#include <cstring>

#include "sim/Sim_Handlers.h"

namespace Sim {

namespace {

constexpr uint8_t UPAGE_INDEX = 49, UPAGE_PARAM = 50, UPAGE_CONTROL = 31, UPAGE_READBACK = 58;
// Bit positions, not masks: select is 0x02 and strobe is 0x04 in the control register.
constexpr uint8_t UPAGE_SELECT_BIT = 1, UPAGE_STROBE_BIT = 2;

Sim_FPGA& fpga(Virtual_Module& m) {
    return m.state<Sim_FPGA>();
}
uint8_t arg(const uint8_t* p, size_t n, size_t i) {
    return i < n ? p[i] : 0;
}

// Plain register store, plus the user-page table behind it. The page index and the parameter must
// be in their registers before the control write that raises the strobe, because the table entry
// is filled from what they hold at that moment.
void sfr_store(Sim_FPGA& f, uint32_t reg, uint8_t value) {
    if (reg >= Sim_FPGA::REGS) return;
    uint8_t before = f.sfr[reg];
    f.sfr[reg] = value;
    // Only a change of the strobe bit from 0 to 1 counts. Writing the control register again with
    // the bit still set stores nothing in the table; it has to be cleared first.
    bool strobe_rise = reg == UPAGE_CONTROL && !(before & (1u << UPAGE_STROBE_BIT)) &&
                       (value & (1u << UPAGE_STROBE_BIT));
    if (strobe_rise) {
        // The select bit comes from the value being written, so select and strobe may arrive
        // together. With SFR 49 = 5, SFR 50 = 12 and SFR 31 going from 0 to 0x06, sel is 1 and
        // upage_param[5][1] becomes 12.
        int sel = (value >> UPAGE_SELECT_BIT) & 1;
        f.upage_param[f.sfr[UPAGE_INDEX]][sel] = f.sfr[UPAGE_PARAM];
    }
}

// Gives a pointer into one bank, or null when the bank or the register is out of range, so callers
// must test it. With register 0 the pointer is the start of the whole bank, REGS bytes long, which
// the map reads rely on.
uint8_t* bank_regs(uint8_t (&banks)[Sim_FPGA::BANKS][Sim_FPGA::REGS], uint8_t bank, uint8_t reg) {
    if (bank >= Sim_FPGA::BANKS || reg >= Sim_FPGA::REGS) return nullptr;
    return &banks[bank][reg];
}

void sfr_write(Virtual_Module& m, const uint8_t* p, size_t n) {
    sfr_store(fpga(m), arg(p, n, 2), arg(p, n, 3));
}

void sfr_read(Virtual_Module& m, const uint8_t* p, size_t n) {
    uint8_t reg = arg(p, n, 2);
    // A register past the file reads as 0.
    m.reply()[0] = reg < Sim_FPGA::REGS ? fpga(m).sfr[reg] : 0;
}

void hsr_read(Virtual_Module& m, const uint8_t* p, size_t n) {
    m.reply()[0] = fpga(m).hsr_value(arg(p, n, 2));
}
void status_read(Virtual_Module& m, const uint8_t*, size_t) {
    m.reply()[0] = fpga(m).status;
}

void hsr_map(Virtual_Module& m, const uint8_t*, size_t) {
    uint8_t* r = m.reply();
    // Goes through hsr_value for each register instead of copying hsr, because register 58 is
    // computed and the array does not hold its value.
    for (int i = 0; i < Sim_FPGA::REGS; ++i) r[i] = fpga(m).hsr_value(i);
}

void sfr_map(Virtual_Module& m, const uint8_t*, size_t) {
    m.reply(fpga(m).sfr, Sim_FPGA::REGS);
}
void cpu_sfr_map(Virtual_Module& m, const uint8_t*, size_t) {
    m.reply(fpga(m).cpu_sfr, Sim_FPGA::REGS);
}

void ssh_sfr_write(Virtual_Module& m, const uint8_t* p, size_t n) {
    // A bank or register out of range drops the write without any sign to the sender.
    if (uint8_t* r = bank_regs(fpga(m).sfr2, arg(p, n, 2), arg(p, n, 3))) *r = arg(p, n, 4);
}

void ssh_sfr_read(Virtual_Module& m, const uint8_t* p, size_t n) {
    uint8_t* r = bank_regs(fpga(m).sfr2, arg(p, n, 2), arg(p, n, 3));
    m.reply()[0] = r ? *r : 0;
}

void ssh_hsr_read(Virtual_Module& m, const uint8_t* p, size_t n) {
    uint8_t* r = bank_regs(fpga(m).hsr2, arg(p, n, 2), arg(p, n, 3));
    m.reply()[0] = r ? *r : 0;
}

void ssh_hsr_map(Virtual_Module& m, const uint8_t* p, size_t n) {
    uint8_t* r = bank_regs(fpga(m).hsr2, arg(p, n, 2), 0);
    // Null can only mean a bad bank here, since register 0 is in range. The request is answered
    // even then.
    if (r)
        m.reply(r, Sim_FPGA::REGS);
    else
        m.reply();
}

void ssh_sfr_map(Virtual_Module& m, const uint8_t* p, size_t n) {
    uint8_t* r = bank_regs(fpga(m).sfr2, arg(p, n, 2), 0);
    if (r)
        m.reply(r, Sim_FPGA::REGS);
    else
        m.reply();
}

void bus_attention(Virtual_Module& m, const uint8_t*, size_t) {
    ++fpga(m).bus_attentions;
}

// CA 1F alone (CA 1F 00) reads the bus status; with a value (CA 1F v 00) it is
// the multiplexer clock-output enable of a module without FPGA.
void bus_status_or_ckoe(Virtual_Module& m, const uint8_t* p, size_t n) {
    // The length decides, not the value, so a four-byte packet with v = 0 is still stored as a
    // line value.
    if (n >= 4)
        fpga(m).cpu_lines[0x1F] = p[2];
    else
        m.reply()[0] = fpga(m).bus_status;
}

// Any other CA sub-command: keep its argument byte.
void cpu_line(Virtual_Module& m, const uint8_t* p, size_t n) {
    // A packet without a sub-command byte is ignored; one without an argument stores 0.
    if (n >= 2) fpga(m).cpu_lines[p[1]] = arg(p, n, 2);
}

void clock_readback(Virtual_Module& m, const uint8_t*, size_t) {
    m.reply()[0] = fpga(m).clock_code;
}
void clock_detect(Virtual_Module& m, const uint8_t* p, size_t n) {
    fpga(m).clock_detect = arg(p, n, 2);
}
void auto_sgn_set(Virtual_Module& m, const uint8_t* p, size_t n) {
    // Any nonzero argument switches it on, and the read then gives 1 rather than the byte sent.
    fpga(m).auto_sgn = arg(p, n, 2) != 0;
}
void auto_sgn_get(Virtual_Module& m, const uint8_t*, size_t) {
    m.reply()[0] = fpga(m).auto_sgn ? 1 : 0;
}
void freq_change_ack(Virtual_Module& m, const uint8_t*, size_t) {
    ++fpga(m).freq_change_acks;
}
void restart_request(Virtual_Module& m, const uint8_t*, size_t) {
    ++fpga(m).restart_requests;
}

}  // namespace

uint8_t Sim_FPGA::hsr_value(uint32_t reg) const {
    // The readback follows the page and select bit as they stand now and needs no strobe. The
    // index is a byte and the select is masked to 0 or 1, so neither can leave the table.
    if (reg == UPAGE_READBACK)
        return upage_param[sfr[UPAGE_INDEX]][(sfr[UPAGE_CONTROL] >> UPAGE_SELECT_BIT) & 1];
    return reg < REGS ? hsr[reg] : 0;
}

ZEVRA_SIM_EXTENDED("FPGA access", cpu_line);
ZEVRA_SIM_COMMAND("FPGA register write", sfr_write);
ZEVRA_SIM_COMMAND("FPGA register read", sfr_read);
ZEVRA_SIM_COMMAND("FPGA HSR read", hsr_read);
ZEVRA_SIM_COMMAND("FPGA status", status_read);
ZEVRA_SIM_COMMAND("FPGA HSR map", hsr_map);
ZEVRA_SIM_COMMAND("FPGA SFR map", sfr_map);
ZEVRA_SIM_COMMAND("CPU SFR map", cpu_sfr_map);
ZEVRA_SIM_COMMAND("second bank SFR write / multiplexer 2 select", ssh_sfr_write);
ZEVRA_SIM_COMMAND("second bank SFR read / multiplexer 3 select", ssh_sfr_read);
ZEVRA_SIM_COMMAND("second bank HSR read", ssh_hsr_read);
ZEVRA_SIM_COMMAND("second bank HSR map", ssh_hsr_map);
ZEVRA_SIM_COMMAND("second bank SFR map", ssh_sfr_map);
ZEVRA_SIM_COMMAND("bus attention", bus_attention);
ZEVRA_SIM_COMMAND("bus status / multiplexer clock output enable", bus_status_or_ckoe);
ZEVRA_SIM_COMMAND("clock readback", clock_readback);
ZEVRA_SIM_COMMAND("clock-frequency detect enable", clock_detect);
ZEVRA_SIM_COMMAND("automatic signature", auto_sgn_set);
ZEVRA_SIM_COMMAND("automatic signature read", auto_sgn_get);
ZEVRA_SIM_COMMAND("clock-frequency change ack", freq_change_ack);
ZEVRA_SIM_COMMAND("need to restart", restart_request);

}  // namespace Sim
