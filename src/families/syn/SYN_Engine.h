// The SYN family engine: a two-channel synthesizer whose frequency and phase
// codes sit in FPGA special-function registers and are taken over through a
// fixed sequence of reset, sync-in and strobe pulses. The load sequences are
// step tables walked by one function.
//
// SFR 10 and 11 are changed from the host's copy (nothing else writes them),
// so the copy always holds what the module holds.
#pragma once

#include <cstdint>

#include "interpreter/MOL_Common_Parser.h"
#include "files/MODULE_ID.h"
#include "waveform/DDS.h"

namespace MOL::SYN {

namespace SYN_REG {
constexpr uint8_t CONTROL = 10;  // 0-1 reset, 2-3 rz, 4-7 sync-in
constexpr uint8_t STROBE = 11;   // 0-1 strobe
constexpr uint8_t FREQ_A = 30;   // 30..33
constexpr uint8_t PHASE_A = 34;  // 34, 35 (bits 8-11)
constexpr uint8_t FREQ_B = 40;   // 40..43
constexpr uint8_t PHASE_B = 44;  // 44, 45 (bits 8-11)
}  // namespace SYN_REG

class SYN_Engine : public MOL_Common_Parser {
  public:
    static constexpr uint32_t MODULE_ID_DEFAULT = DSM_KC;

    // One step of a load sequence.
    enum class Step : uint8_t {
        RESET_ON,
        RESET_OFF,
        SYNCI_ON,
        SYNCI_OFF,
        STROBE_ON,
        STROBE_OFF,
        CODE
    };

    SYN_Engine();

    // Device slots: nothing to download in this family (the device core's
    // do-nothing bodies).

    uint32_t fc(uint32_t) const { return 0; }

    // ---- register operations
    void reset(bool on);
    void rz(bool on);
    void synci(bool on);
    void strobe(bool on);
    void vina(uint32_t v) { code(SYN_REG::FREQ_A, v, false); }
    void vinb(uint32_t v) { code(SYN_REG::FREQ_B, v, false); }
    void pina(uint32_t v) { code(SYN_REG::PHASE_A, v, true); }
    void pinb(uint32_t v) { code(SYN_REG::PHASE_B, v, true); }

    // ---- load sequences
    void reset_strobe_sync();
    void vina_set(uint32_t v);
    void vinb_set(uint32_t v);
    void pina_set(uint32_t v);
    void pinb_set(uint32_t v);

    void debugdump(FILE* f);

    DDS dds{usb};

  private:
    void pair_bits(uint8_t reg, uint32_t shift, bool on);
    // A frequency code (four bytes) or a phase code (low byte, then bits
    // 8-11) from reg on.
    void code(uint8_t reg, uint32_t v, bool phase);
    template <size_t N>
    void run(const Step (&steps)[N], uint8_t reg, uint32_t v, bool phase);
};

}  // namespace MOL::SYN
