/*
 * Loads frequency and phase codes by walking step tables that mix register writes with reset,
 * sync-in and strobe pulses. The public load methods pick a table, a start register and a code
 * width, and run carries the steps out in order. Pulses change only their own bits, starting from
 * the host's copy of the register, so that copy has to stay in step with the module.
 */
#include "families/syn/SYN_Engine.h"

#include "log/Debug_Dump.h"

namespace MOL::SYN {

namespace {

using S = SYN_Engine::Step;

// A frequency code goes in before the reset and sync pulses, a phase code
// between the sync pulse and the strobe.
constexpr S RESET_STROBE_SYNC[] = {S::RESET_ON,  S::RESET_OFF,  S::SYNCI_ON, S::SYNCI_OFF,
                                   S::STROBE_ON, S::STROBE_OFF, S::SYNCI_ON, S::SYNCI_OFF};
// The same eight steps as RESET_STROBE_SYNC with the code in front, so all four bytes are in place
// before the first pulse.
constexpr S FREQUENCY_LOAD[] = {S::CODE,       S::RESET_ON,  S::RESET_OFF,
                                S::SYNCI_ON,   S::SYNCI_OFF, S::STROBE_ON,
                                S::STROBE_OFF, S::SYNCI_ON,  S::SYNCI_OFF};
constexpr S PHASE_A_LOAD[] = {S::RESET_ON,  S::RESET_OFF,  S::SYNCI_ON, S::SYNCI_OFF, S::CODE,
                              S::STROBE_ON, S::STROBE_OFF, S::SYNCI_ON, S::SYNCI_OFF};
// Channel B's phase load ends with the strobe: no closing sync-in pulse.
constexpr S PHASE_B_LOAD[] = {S::RESET_ON, S::RESET_OFF, S::SYNCI_ON,  S::SYNCI_OFF,
                              S::CODE,     S::STROBE_ON, S::STROBE_OFF};

}  // namespace

SYN_Engine::SYN_Engine() {
    common.dump_directory = ".";
    module.status = 0;
    wave.Clock = 2000000000.0;
    module_0.module_id = MODULE_ID_DEFAULT;
    log.log_on();
    log.log_report("SYN_Engine INI\n");
}

// Sets or clears two neighbouring bits together and keeps the rest. With shift 2 the mask is 0x0C,
// so 0xA3 becomes 0xAF when on and returns to 0xA3 when off.
void SYN_Engine::pair_bits(uint8_t reg, uint32_t shift, bool on) {
    const uint32_t mask = 3u << shift;
    fpga.fpga_sfr_write(reg, (fpga.fpga_sfr_get(reg) & ~mask) | (on ? mask : 0u));
}

void SYN_Engine::reset(bool on) {
    pair_bits(SYN_REG::CONTROL, 0, on);
}
void SYN_Engine::rz(bool on) {
    pair_bits(SYN_REG::CONTROL, 2, on);
}
void SYN_Engine::strobe(bool on) {
    pair_bits(SYN_REG::STROBE, 0, on);
}

// Sync-in uses opposite patterns in bits 4-7, 5 for on and A for off, so pair_bits cannot serve
// here. The low four bits, reset and rz, are kept: 0x53 turned off becomes 0xA3.
void SYN_Engine::synci(bool on) {
    fpga.fpga_sfr_write(SYN_REG::CONTROL,
                        (fpga.fpga_sfr_get(SYN_REG::CONTROL) & 0x0Fu) | (on ? 0x50u : 0xA0u));
}

// Writes the least significant byte to the lowest register. Frequency 0x12345678 at 30 puts 78,
// 56, 34, 12 in 30 to 33. A phase keeps 12 bits: 0x1ABC at 34 puts BC in 34 and 0A in 35, and the
// leading 1 is dropped.
void SYN_Engine::code(uint8_t reg, uint32_t v, bool phase) {
    if (phase) {
        fpga.fpga_sfr_write(reg, v & 0xFF);
        fpga.fpga_sfr_write(reg + 1u, (v >> 8) & 0x0F);
        return;
    }
    for (uint32_t k = 0; k < 4; ++k) fpga.fpga_sfr_write(reg + k, (v >> (8 * k)) & 0xFF);
}

// The register, value and width matter only at a CODE step; a table without one can be run with
// zeros.
template <size_t N>
void SYN_Engine::run(const Step (&steps)[N], uint8_t reg, uint32_t v, bool phase) {
    for (Step s : steps) {
        switch (s) {
            case S::RESET_ON:
                reset(true);
                break;
            case S::RESET_OFF:
                reset(false);
                break;
            case S::SYNCI_ON:
                synci(true);
                break;
            case S::SYNCI_OFF:
                synci(false);
                break;
            case S::STROBE_ON:
                strobe(true);
                break;
            case S::STROBE_OFF:
                strobe(false);
                break;
            case S::CODE:
                code(reg, v, phase);
                break;
        }
    }
}

void SYN_Engine::reset_strobe_sync() {
    run(RESET_STROBE_SYNC, 0, 0, false);
}
// With SFR 10 at 0xA0 and SFR 11 at 0, the writes after the code are A3, A0, 50, A0 to SFR 10,
// then 03, 00 to SFR 11, then 50, A0 to SFR 10.
void SYN_Engine::vina_set(uint32_t v) {
    run(FREQUENCY_LOAD, SYN_REG::FREQ_A, v, false);
}
void SYN_Engine::vinb_set(uint32_t v) {
    run(FREQUENCY_LOAD, SYN_REG::FREQ_B, v, false);
}
void SYN_Engine::pina_set(uint32_t v) {
    run(PHASE_A_LOAD, SYN_REG::PHASE_A, v, true);
}
void SYN_Engine::pinb_set(uint32_t v) {
    run(PHASE_B_LOAD, SYN_REG::PHASE_B, v, true);
}

void SYN_Engine::debugdump(FILE* f) {
    debugdump_title(f, "SYN_Engine");
    dds.debugdump(f);
    MOL_Common_Parser::debugdump(f);
    debugdump_end(f, "SYN_Engine");
}

}  // namespace MOL::SYN
