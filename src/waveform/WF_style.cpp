#include "waveform/WF_style.h"

namespace MOL {

namespace {
constexpr auto d = AWG::Waveform_Parameter_Type::d;
constexpr auto h = AWG::Waveform_Parameter_Type::h;
constexpr auto u = AWG::Waveform_Parameter_Type::u;

constexpr WF_style STYLES[] = {
    {256, "User Defined", 0, 0, {}},
    {257, "User Defined Stream", 0, 0, {}},
    {101, "Constant", 0, 1, {{"Value (Hex)", h, 35}}},
    {1, "Sine", 0, 1, {{"Freq. (Hz) (Dec)", d, 35}}},
    {2, "Sine A/B", 0, 2, {{"DIV A (Hex)", h, 35}, {"DIV B (Hex)", h, 35}}},
    {5,
     "Sine A/B phased",
     0,
     3,
     {{"DIV A (Hex)", h, 35}, {"DIV B (Hex)", h, 35}, {"Ini Phase (Deg) (Dec)", d, 35}}},
    {3,
     "Two Tones A/B + C/D",
     0,
     4,
     {{"DIV A (Hex)", h, 35},
      {"DIV B (Hex)", h, 35},
      {"DIV C (Hex)", h, 35},
      {"DIV D (Hex)", h, 35}}},
    {21,
     "Chirp Phase Coherent",
     STYLE_NEED_DOUBLE,
     4,
     {{"Fstart (ck) (Dec)", d, 45},
      {"Fstop (ck) (Dec)", d, 45},
      {"T1 (n) (Int)", u, 45},
      {"T2 (n) (Int)", u, 45}}},
    {22,
     "Chirp Phase Continuous",
     STYLE_NEED_DOUBLE,
     4,
     {{"Fstart (ck) (Dec)", d, 45},
      {"Fstop (ck) (Dec)", d, 45},
      {"T1 (n) (Int)", u, 45},
      {"T2 (n) (Int)", u, 45}}},
    {4,
     "N Tones",
     STYLE_NEED_LIST,
     3,
     {{"Freq (Hz)", u, 85}, {"Att. (dB)", u, 45}, {"Phase (deg)", u, 45}}},
    {100,
     "PNS",
     0,
     6,
     {{"Order (Int)", u, 35},
      {"Seed (Hex)", h, 35},
      {"Tr, Fraction of To (Dec)", d, 35},
      {"Tf, Fraction of To (Dec)", d, 35},
      {"To (samples) (Int)", u, 35},
      {"Amp (full scale) (Dec)", d, 35}}},
    {50,
     "Pulse",
     0,
     5,
     {{"Tini (samples) (Int)", u, 35},
      {"Tr (samples) (Int)", u, 35},
      {"Tw (samples) (Int)", u, 35},
      {"Tf (samples) (Int)", u, 35},
      {"Amp (full scale) (Dec)", d, 35}}},
    {31, "RAMP", 0, 2, {{"DIV A (Hex)", h, 55}, {"DIV B (Hex)", h, 55}}},
    {32,
     "SINC",
     STYLE_NEED_DOUBLE,
     3,
     {{"Amp (Dec)", d, 55}, {"Offset (Dec)", d, 55}, {"X Scaling Factor (Dec)", d, 55}}},
    {110,
     "QPSK",
     STYLE_NEED_DOUBLE,
     2,
     {{"Data Oversampling (Int)", u, 55}, {"Carrier Freq. (1/fck)", d, 55}}},
};
}  // namespace

const WF_style* style_find(uint32_t code) {
    for (const WF_style& s : STYLES)
        if (s.code == code) return &s;
    return nullptr;
}

const WF_style* style_table(uint32_t* count) {
    if (count) *count = sizeof STYLES / sizeof STYLES[0];
    return STYLES;
}

}  // namespace MOL
