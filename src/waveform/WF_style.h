// The waveform style table: display name and parameter descriptions of every
// waveform code that clients build parameter forms from.
#pragma once

#include <cstdint>

#include "files/MODULE_CODES.h"

namespace MOL {

// style_op bits
constexpr uint32_t STYLE_NEED_LIST = 0x1;    // parameters come from the grid
constexpr uint32_t STYLE_NEED_DOUBLE = 0x2;  // reported by get_need_double

struct WF_style_para {
    const char* label;
    AWG::Waveform_Parameter_Type type;
    uint32_t width;
};

struct WF_style {
    uint32_t code;
    const char* name;
    uint32_t style_op;
    uint32_t para_n;
    WF_style_para para[6];
};

constexpr uint32_t STYLE_CODES = 512;

// The styles of the listed codes; every other code 0..511 is "Unknown" with
// no parameters. Returns nullptr for such codes.
const WF_style* style_find(uint32_t code);
const WF_style* style_table(uint32_t* count);

}  // namespace MOL
