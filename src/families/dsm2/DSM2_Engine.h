// The DSM2 family engine: the chirp engine of a DSM2 module lives in its
// FPGA, so the host writes the chirp words, reset timings, data length and
// marker window into FPGA special-function registers and switches the engine
// with control bits. Nothing is downloaded; the registers are the state.
//
// Every operation goes through Module_FPGA, so on a module without an FPGA
// nothing is sent and every getter returns 0.
#pragma once

#include <cstdint>

#include "interpreter/MOL_Common_Parser.h"
#include "waveform/DDS.h"

namespace MOL::DSM2 {

// SFR numbers of the DSM2 register map.
namespace DSM2_REG {
constexpr uint8_t CLOCK = 8;         // 0 on, 1 polarity, 2-4 divider, 5 up marker, 6 down marker
constexpr uint8_t CONTROL = 9;       // 0 acc, 1 free run, 2 arm, 4 abort, 5 DDS reset, 6 triangle
constexpr uint8_t CHIRP1 = 10;       // 10..13
constexpr uint8_t CHIRP2 = 14;       // 14..17
constexpr uint8_t CHIRP3 = 18;       // 18..21
constexpr uint8_t FREQ_STROBE = 22;  // bit 0
constexpr uint8_t MARKER = 23;       // bit 0
constexpr uint8_t DATALENGTH = 24;   // 24..27
constexpr uint8_t MARKER_START = 28;
constexpr uint8_t MARKER_WIDTH = 29;
constexpr uint8_t RESET_T1 = 30;
constexpr uint8_t RESET_T2 = 31;
constexpr uint8_t RESET_T3 = 32;           // also bits 0-1: level-control chirp
constexpr uint8_t MARKER_START_FULL = 34;  // 34..37
constexpr uint8_t MARKER_WIDTH_FULL = 38;  // 38..41
constexpr uint8_t HSR_CLOCK_FREQ = 9;
}  // namespace DSM2_REG

class DSM2_Engine : public MOL_Common_Parser {
  public:
    DSM2_Engine();

    // ---- device slots: nothing to download in this family (the device
    // core's do-nothing bodies)

    // The generator's sample code: this family has none.
    uint32_t fc(uint32_t) const { return 0; }

    void phase_reset(uint32_t on) { dds.phase_reset(on); }

    // ---- SFR 8
    void clock(bool on);
    void clock_pol_set(bool on);
    void clock_div_set(uint8_t d);
    uint8_t clock_div_get();
    void marker_upward_set(bool on);
    void marker_downward_set(bool on);
    // ---- SFR 9
    void acc(bool on);
    void free_run(bool on);
    void arm(bool on);
    void abort(bool on);
    void ddsrst(bool on);
    void triangle_chirp(bool on);
    // ---- SFR 32 bits 0-1
    void level_control_chirp(bool on);
    // ---- 32-bit values
    void chirp1_set(uint32_t v) { write_u32(DSM2_REG::CHIRP1, v); }
    void chirp2_set(uint32_t v) { write_u32(DSM2_REG::CHIRP2, v); }
    void chirp3_set(uint32_t v) { write_u32(DSM2_REG::CHIRP3, v); }
    void datalength_set(uint32_t v) { write_u32(DSM2_REG::DATALENGTH, v); }
    uint32_t chirp1_get() { return read_u32(DSM2_REG::CHIRP1); }
    uint32_t chirp2_get() { return read_u32(DSM2_REG::CHIRP2); }
    uint32_t chirp3_get() { return read_u32(DSM2_REG::CHIRP3); }
    uint32_t datalength_get() { return read_u32(DSM2_REG::DATALENGTH); }
    // ---- one-byte values
    void reset_t1_set(uint32_t v) { fpga.fpga_sfr_write(DSM2_REG::RESET_T1, v & 0xFF); }
    void reset_t2_set(uint32_t v) { fpga.fpga_sfr_write(DSM2_REG::RESET_T2, v & 0xFF); }
    void reset_t3_set(uint32_t v) { fpga.fpga_sfr_write(DSM2_REG::RESET_T3, v & 0xFF); }
    uint32_t reset_t1_get() { return fpga.fpga_sfr_read(DSM2_REG::RESET_T1); }
    uint32_t reset_t2_get() { return fpga.fpga_sfr_read(DSM2_REG::RESET_T2); }
    uint32_t reset_t3_get() { return fpga.fpga_sfr_read(DSM2_REG::RESET_T3); }
    // ---- marker window
    void marker_start_set(uint32_t v);
    void marker_width_set(uint32_t v);
    // The short-form registers, whichever form the module takes.
    uint32_t marker_start_get() { return fpga.fpga_sfr_read(DSM2_REG::MARKER_START); }
    uint32_t marker_width_get() { return fpga.fpga_sfr_read(DSM2_REG::MARKER_WIDTH); }
    bool marker_enable_get();
    bool marker_polarity_get();
    // Both work out bit 0 of SFR 23 from the module's value and do not
    // write it back: which bits carry the two settings is not known.
    void marker_enable_set(bool on);
    void marker_polarity_set(bool on);
    // ---- clock measurement: strobe SFR 22 bit 0, read status register 9
    uint8_t clock_freq();

    void debugdump(FILE* f);

    bool with_full_length_marker = false;
    DDS dds{usb};

  private:
    void write_u32(uint8_t reg, uint32_t v);
    uint32_t read_u32(uint8_t reg);
    void copy_bits(uint8_t reg, uint32_t mask, uint32_t bits);
    void module_bit(uint8_t reg, int bit, bool on);
};

}  // namespace MOL::DSM2
