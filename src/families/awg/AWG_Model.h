// The AWG models as the download engine sees them: the memory geometry each
// model is categorised with, and the per-model rules of the download (fixed
// progress step, channel sharing, byte-write strobes per pass). One table,
// looked up by module id; a model missing from it downloads with the generic
// rules.
#pragma once

#include <cstdint>

#include "files/MODULE_ID.h"

namespace MOL::AWG {

struct AWG_Model {
    uint32_t module_id;
    const char* name;
    // Geometry the categorisation sets on the run-control component.
    uint8_t mux_factor;              // samples per address
    uint16_t ram_number;             // RAMs
    uint16_t ram_word_loop;          // passes
    uint16_t ram_control;            // RAM carrying the control bits
    uint16_t ram_control_half_word;  // pass carrying the control bits
    uint8_t intnp_bit;               // INTNP marker bit in that RAM's words
    // Download rules.
    double fixed_step;  // progress step per RAM; 0: 90 / RAMs / passes
    bool two_channel;   // channels A and B share the RAMs
    bool bws_per_pass;  // bws0 before pass 0, bws1 before later passes
};

// Geometry of model 2 beyond mux_factor and intnp_bit is the run-control
// component's default (one RAM, one pass, control RAM 2 of pass 0).
inline constexpr AWG_Model AWG_MODELS[] = {
    {AWG_KA, "AWG_KA", 4, 3, 1, 2, 0, 15, 0.0, false, false},
    {0x0001, "AWG", 4, 3, 1, 2, 0, 15, 0.0, false, false},
    {0x0002, "AWG model 2", 4, 1, 1, 2, 0, 15, 0.0, false, false},
    {AWG_KB, "AWG_KB", 8, 6, 1, 5, 0, 2, 16.666666666666668, false, false},
    {AWG_KC, "AWG_KC", 8, 6, 2, 2, 1, 0, 0.0, true, true},
    {AWG_KD, "AWG_KD", 4, 6, 1, 5, 0, 2, 0.0, true, false},
    {AWG_KE, "AWG_KE", 16, 6, 2, 2, 1, 0, 8.333333333333334, false, true},
    {DWG_KB_T, "DWG_KB_T", 16, 6, 2, 2, 1, 0, 8.333333333333334, false, true},
};

// The row of module_id, or nullptr for a module the table does not name.
constexpr const AWG_Model* awg_model(uint32_t module_id) {
    for (const AWG_Model& m : AWG_MODELS)
        if (m.module_id == module_id) return &m;
    return nullptr;
}

// On the two-channel models a channel-A download leaves RAMs 2 and 5 alone
// and a channel-B download RAMs 0 and 3.
constexpr bool awg_ram_skipped(const AWG_Model* m, uint8_t channel_select, uint32_t ram) {
    if (m == nullptr || !m->two_channel) return false;
    return channel_select == 0 ? (ram == 2 || ram == 5) : (ram == 0 || ram == 3);
}

}  // namespace MOL::AWG
