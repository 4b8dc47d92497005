// The device class of the WM modules. A WM module plays 12-bit samples from
// 48 one-bit plane memories; the host computes the samples (sine, ramp or
// constant, with the index scaled by freq_A / freq_B), splits them by sample
// phase and bit into the planes and sends each plane as its own endpoint-2
// packet stream. The PLLs, DAC and timing controls are bits of FPGA
// special-function registers; HSR 8 tells the plane layout and HSR 12 the
// measured clock phases.
#pragma once

#include <cstdint>
#include <cstdio>

#include "families/shared/Plane_Stream.h"
#include "interpreter/MOL_Common_Parser.h"

namespace MOL {
namespace WM {

// Register fields of the WM module (SFR number, lowest bit, width).
namespace WM_REG {
constexpr uint8_t DOWNLOAD_GATE = 11;  // bit 0 run, bit 2 download
constexpr Fpga_Field SEL{12, 0, 2};
constexpr Fpga_Field DAC_RESET_N{12, 5, 1};  // active low
constexpr Fpga_Field RZ{12, 7, 1};
constexpr uint8_t TIMING_CONTROL = 14;  // bit n: flag n
constexpr Fpga_Field PLL_D4R_RESET{14, 1, 1};
constexpr Fpga_Field TSEL2{14, 2, 2};
constexpr Fpga_Field TSEL0{14, 4, 2};
constexpr Fpga_Field TSEL1{14, 6, 2};
constexpr Fpga_Field DDR_RESET{15, 0, 1};
constexpr Fpga_Field INDEX_RESET{15, 1, 1};
constexpr Fpga_Field PLL_D1_RESET{15, 2, 1};
constexpr Fpga_Field PLL_D4SYNC_RESET{15, 3, 1};
constexpr Fpga_Field PLL_D4L_RESET{15, 5, 1};
constexpr Fpga_Field TSEL3{16, 0, 2};
constexpr uint8_t HSR_LAYOUT = 8;   // 1: eight-phase layout
constexpr uint8_t HSR_PHASES = 12;  // bits 4-7 tsel0, 0-3 tsel2
}  // namespace WM_REG

// How the samples are spread over the 48 planes: plane phases * r + b holds
// bit (low_bit + r) of every sample whose index leaves b when divided by
// phases, eight samples to a byte, lowest bit first.
struct Plane_Layout {
    uint32_t phases;
    uint32_t bits;     // planes per phase
    uint32_t low_bit;  // sample bit carried by r = 0
    uint32_t bytes;    // bytes per plane
};
constexpr Plane_Layout FOUR_PHASE{4, 12, 0, 128};  // all bits of samples 0..4095
constexpr Plane_Layout EIGHT_PHASE{8, 6, 6, 32};   // bits 6..11 of samples 0..2047

enum Wave_Kind : uint32_t { SINE = 0, RAMP = 1, CONSTANT = 2 };

class WM_CLR : public MOL_Common_Parser {
  public:
    static constexpr uint32_t PID = 2;

    WM_CLR();
    ~WM_CLR() override = default;

    // ---- device slots: the download and the binding (the other slots
    // keep the device core's do-nothing bodies)
    void dump_data() override;
    void device_ini(uint32_t sn) override { device_ini(PID, sn); }
    void device_ini(uint32_t pid, uint32_t sn) override;

    // Sample i of the selected waveform.
    uint32_t fc(uint32_t i) const;

    // The family's front function: own keywords, then the common interpreter.
    void parser(const char* line);

    // ---- register operations
    void dac_reset(bool on);
    void rz(bool on);
    void sel(uint8_t v);
    void tc(uint8_t n, bool on);
    void tsel0(uint8_t v);
    void tsel1(uint8_t v);
    void tsel2(uint8_t v);
    void tsel3(uint8_t v);
    uint8_t tsel0_get();
    uint8_t tsel2_get();
    void index_reset(bool on);
    void ddrrst();
    void PLL_D1_reset();
    void PLL_D4SYNC_reset();
    void PLL_D4L_reset();
    void PLL_D4R_reset();
    uint8_t tsel0_phase_get();
    uint8_t tsel2_phase_get();
    void tsel0_phase_set(uint8_t p);
    void tsel2_phase_set(uint8_t p);
    void reset_master();

    // ---- the packet stream of one plane
    void dump_ini(uint32_t p);
    void dump_stream(uint32_t v);
    void dump_finale();

    // The index scale. A denominator of 0 is refused (logged; the value stays).
    uint32_t get_freq_A() const { return freq_A; }
    void set_freq_A(uint32_t v) { freq_A = v; }
    uint32_t get_freq_B() const { return freq_B; }
    bool set_freq_B(uint32_t v);

    void debugdump(FILE* f);

    uint32_t wave_kind = SINE;
    uint32_t constant_value = 0;

    Plane_Stream stream;

  private:
    uint32_t freq_A = 1;
    uint32_t freq_B = 32;
};

}  // namespace WM
}  // namespace MOL
