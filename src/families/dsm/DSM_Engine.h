// The DSM family engine. A DSM module loads, for every sample clock, a
// 32-bit DDS frequency word from its single waveform RAM together with the
// DDS reset, INTNP pulse and marker bits. The engine computes the frequency
// words of a chirp (or takes them from user data), splits each into two
// 18-bit half-words and writes both halves into RAM 0 in two passes, through
// the user-page manager (page path) or its direct stream writer.
//
// Half-word layout of sample i (f its frequency word):
//   high (control stream): bits 0-13 = f bits 18-31, bit 14 DDS reset
//        (dds_reset_bit, so 0x6000 also sets bit 13), bit 15 INTNP pulse,
//        bit 17 marker; user data with control words: bit 17 = control
//        bit 0, bit 14 = control bit 1
//   low: f bits 0-17
#pragma once

#include <cstdint>
#include <cstdio>

#include "files/MODULE_CODES.h"
#include "interpreter/MOL_Common_Parser.h"
#include "waveform/DDS.h"
#include "usb/EP1_Commands.h"

namespace MOL::DSM {

class DSM_Engine : public MOL_Common_Parser {
  public:
    static constexpr uint32_t MODULE_ID_DSM_ENGINE = 0x3000;
    static constexpr uint32_t CODE_USER_DATA = AWG::USER_DEFINED;
    static constexpr uint32_t DDS_RESET_BIT = 0x4000;
    static constexpr uint32_t INTNP_PULSE = 0x8000;
    static constexpr uint32_t MARKER_BIT = 0x20000;
    static constexpr uint32_t USER_DDS_RESET = 0x4000;
    static constexpr uint32_t STATUS_POLLS = 10000;
    static constexpr uint8_t MIXED_GUARD_COMMAND =
        USB::ep1_byte("module-specific 3 (LDDDUTY, mixed-mode guard)");
    static constexpr uint8_t DDS_RESET_MEMORY_COMMAND = USB::ep1_byte("DDS memory reset");

    DSM_Engine();

    // ---- device slots
    void dump_data() override;                                     // 0
    void dump_data_aux() override;                                 // 2
    void dump_data_aux(uint32_t delay, uint32_t length) override;  // 3
    void fw_data() override;                                       // 6

    // The download for user data (1) or a generated chirp (0), and its two
    // paths.
    void dump_data(uint32_t user);
    void dump_data_ASIC_KA(uint32_t user);
    void dump_data_to_upage(uint32_t user);
    void dump_data_prelude();
    void dump_data_finale();

    // Text dump of the words ("<dump_directory>/DSM_<name>.dat").
    void write_data(uint32_t user);

    // Frequency word of sample i, after the per-model shift (8 bits right on
    // DSM_KD and DST_KA). The chirp generator must be called for i = 0, 1,
    // 2, ... in order; sample 0 restarts it.
    uint32_t wave_function(uint32_t user, uint32_t i);
    uint32_t wave_function1(uint32_t user, uint32_t i);
    // The generator's code for sample i (the API's memory_data).
    uint32_t fc(uint32_t i);

    // ---- control bits and packing of sample i
    uint32_t marker(uint32_t i) const;
    static uint32_t INT1(uint32_t i) { return (i < 16 || i > 4096) ? INTNP_PULSE : 0u; }
    uint32_t bit_dds_reset(uint32_t i) const;
    static uint32_t pack(uint32_t w);
    // The two half-words of sample i with frequency word f.
    uint32_t high_half_word(uint32_t user, uint32_t i, uint32_t f) const;
    static uint32_t low_half_word(uint32_t f) { return f & 0x3FFFFu; }

    void phase_reset(uint32_t on) { dds.phase_reset(on); }
    void dds_reset_memory(uint32_t on);
    void aux_upage_write();

    void debugdump(FILE* f);

    uint32_t page_size = 0x80000;
    uint32_t dds_reset_bit = DDS_RESET_BIT;
    uint32_t chirp_word = 0;
    uint32_t chirp_down = 0;
    uint8_t saved_pe = 0, saved_ck2s = 0, saved_rsel = 0, saved_ate = 0;
    uint32_t saved_vref = 0, saved_datan = 0;
    DDS dds{usb};

  private:
    const Waveform::WF& record() const { return *wave.wf; }
    // The user-data channel of the current record has control words.
    bool user_control() const;
    void set_pass_progress(uint32_t pass, uint32_t i, uint32_t n);
    void poll_usb_status();
};

}  // namespace MOL::DSM
