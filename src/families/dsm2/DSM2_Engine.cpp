#include "families/dsm2/DSM2_Engine.h"

#include "files/MODULE_ID.h"
#include "files/Utilities.h"
#include "log/Debug_Dump.h"

namespace MOL::DSM2 {

DSM2_Engine::DSM2_Engine() {
    common.dump_directory = ".";
    module.status = 0;
    wave.Clock = 2000000000.0;
    module_0.module_id = DSM_KC;
    with_full_length_marker = false;
    log.log_on();
    log.log_report("DSM2_Engine INI\n");
}

// Least significant byte to the lowest register.
void DSM2_Engine::write_u32(uint8_t reg, uint32_t v) {
    // For v = 0x12345678 at register 10, the bytes 0x78, 0x56, 0x34 and 0x12 go to registers 10,
    // 11, 12 and 13. These are four separate writes, so the registers hold a mix of old and new
    // bytes until the last one.
    for (uint32_t k = 0; k < 4; ++k) fpga.fpga_sfr_write(reg + k, (v >> (8 * k)) & 0xFF);
}

// Highest register first; it is the most significant byte.
uint32_t DSM2_Engine::read_u32(uint8_t reg) {
    uint32_t v = 0;
    // k is signed so that the loop can end after register offset 0.
    for (int k = 3; k >= 0; --k) v = (v << 8) | fpga.fpga_sfr_read(reg + static_cast<uint32_t>(k));
    return v;
}

// Bits of mask in the host copy of reg replaced by bits, then written.
void DSM2_Engine::copy_bits(uint8_t reg, uint32_t mask, uint32_t bits) {
    // No read from the module takes place: bits outside mask are written back as the host copy has
    // them.
    const uint32_t v = (fpga.fpga_sfr_get(reg) & ~mask) | (bits & mask);
    fpga.fpga_sfr_write(reg, v);
}

// Bit of the module's value of reg (read first), then written.
void DSM2_Engine::module_bit(uint8_t reg, int b, bool on) {
    uint32_t v = fpga.fpga_sfr_read(reg);
    set_bit(&v, b, on ? 1 : 0);
    fpga.fpga_sfr_write(reg, v);
}

void DSM2_Engine::clock(bool on) {
    copy_bits(DSM2_REG::CLOCK, 0x01, on ? 0x01 : 0);
}
void DSM2_Engine::clock_pol_set(bool on) {
    copy_bits(DSM2_REG::CLOCK, 0x02, on ? 0x02 : 0);
}
void DSM2_Engine::clock_div_set(uint8_t d) {
    copy_bits(DSM2_REG::CLOCK, 0x1C, static_cast<uint32_t>(d & 7) << 2);
}
uint8_t DSM2_Engine::clock_div_get() {
    return static_cast<uint8_t>((fpga.fpga_sfr_read(DSM2_REG::CLOCK) & 0x1C) >> 2);
}
void DSM2_Engine::marker_upward_set(bool on) {
    fpga.fpga_sfr_set_bit(DSM2_REG::CLOCK, 5, on ? 1 : 0);
}
void DSM2_Engine::marker_downward_set(bool on) {
    fpga.fpga_sfr_set_bit(DSM2_REG::CLOCK, 6, on ? 1 : 0);
}

void DSM2_Engine::acc(bool on) {
    copy_bits(DSM2_REG::CONTROL, 0x01, on ? 0x01 : 0);
}
void DSM2_Engine::free_run(bool on) {
    module_bit(DSM2_REG::CONTROL, 1, on);
}
void DSM2_Engine::arm(bool on) {
    module_bit(DSM2_REG::CONTROL, 2, on);
}
void DSM2_Engine::abort(bool on) {
    module_bit(DSM2_REG::CONTROL, 4, on);
}
void DSM2_Engine::ddsrst(bool on) {
    module_bit(DSM2_REG::CONTROL, 5, on);
}
void DSM2_Engine::triangle_chirp(bool on) {
    module_bit(DSM2_REG::CONTROL, 6, on);
}

void DSM2_Engine::level_control_chirp(bool on) {
    uint32_t v = fpga.fpga_sfr_read(DSM2_REG::RESET_T3);
    // Both low bits switch together and the rest is kept: 0x40 becomes 0x43 when on. reset_t3_set
    // writes this whole register, so a later call to it replaces these two bits.
    v = (v & ~3u) | (on ? 3u : 0u);
    fpga.fpga_sfr_write(DSM2_REG::RESET_T3, v);
}

void DSM2_Engine::marker_start_set(uint32_t v) {
    // The short form keeps only the low byte, so 0x123 is written as 0x23; the full form fills
    // four registers.
    if (with_full_length_marker)
        write_u32(DSM2_REG::MARKER_START_FULL, v);
    else
        fpga.fpga_sfr_write(DSM2_REG::MARKER_START, v & 0xFF);
}

void DSM2_Engine::marker_width_set(uint32_t v) {
    if (with_full_length_marker)
        write_u32(DSM2_REG::MARKER_WIDTH_FULL, v);
    else
        fpga.fpga_sfr_write(DSM2_REG::MARKER_WIDTH, v & 0xFF);
}

bool DSM2_Engine::marker_enable_get() {
    return (fpga.fpga_sfr_read(DSM2_REG::MARKER) & 1) != 0;
}
bool DSM2_Engine::marker_polarity_get() {
    return (fpga.fpga_sfr_read(DSM2_REG::MARKER) & 1) != 0;
}

void DSM2_Engine::marker_enable_set(bool on) {
    uint32_t v = fpga.fpga_sfr_read(DSM2_REG::MARKER);
    set_bit(&v, 0, on ? 1 : 0);
    (void)v;
}

void DSM2_Engine::marker_polarity_set(bool on) {
    uint32_t v = fpga.fpga_sfr_read(DSM2_REG::MARKER);
    set_bit(&v, 0, on ? 1 : 0);
    (void)v;
}

uint8_t DSM2_Engine::clock_freq() {
    const uint32_t v = fpga.fpga_sfr_get(DSM2_REG::FREQ_STROBE);
    // The strobe bit goes up and then down before the result is read. The result comes from a
    // status register, a separate space from the SFR that is strobed, and is returned as the raw
    // byte.
    fpga.fpga_sfr_write(DSM2_REG::FREQ_STROBE, v | 1u);
    fpga.fpga_sfr_write(DSM2_REG::FREQ_STROBE, v & ~1u);
    return fpga.fpga_hsr_read(DSM2_REG::HSR_CLOCK_FREQ);
}

void DSM2_Engine::debugdump(FILE* f) {
    debugdump_title(f, "DSM2_Engine");
    debugdump_content(f, "with_full_length_marker", with_full_length_marker);
    dds.debugdump(f);
    MOL_Common_Parser::debugdump(f);
    debugdump_end(f, "DSM2_Engine");
}

}  // namespace MOL::DSM2
