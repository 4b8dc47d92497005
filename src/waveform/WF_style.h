// The waveform style table: display name and parameter descriptions of every
// waveform code that clients build parameter forms from.
#pragma once

#include <cstdint>

namespace MOL {
namespace AWG {

enum WAVEFORM_CODE : uint32_t {
    SINE = 1,
    SIN_AB = 2,
    TWO_TONE = 3,
    N_TONE = 4,
    SIN_AB_PHASED = 5,
    CHIRP_PCH = 21,
    CHIRP_PCT = 22,
    RAMP = 31,
    SINC = 32,
    PULSE = 50,
    PNS = 100,
    CONSTANT = 101,
    USER_DEFINED = 256,
    USER_DEFINED_STREAM = 257,
};

enum class Waveform_Parameter_Type : uint8_t { u = 0, d = 1, h = 2, i = 3 };

enum Waveform_Windowing : uint8_t { RECTANGLE = 0, BLACKMAN = 1, HANNING = 2, HAMMING = 3 };

}  // namespace AWG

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
