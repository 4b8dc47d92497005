/*
 * Builds a constant table of waveform codes with their parameter labels, types and widths, and
 * hands out pointers into it. Display names are pulled from the code table while compiling, and a
 * static check stops the build if a listed code has no usable name. Lookups therefore need no
 * setup call, share no mutable state, and return pointers that stay valid for the whole run.
 */
#include "waveform/WF_style.h"

namespace MOL {

namespace {
constexpr auto d = AWG::Waveform_Parameter_Type::d;
constexpr auto h = AWG::Waveform_Parameter_Type::h;
constexpr auto u = AWG::Waveform_Parameter_Type::u;

// The display name of a code is the one of the public code table.
constexpr const char* style_of(uint32_t code) {
    const AWG::Waveform_Code_Entry* e = AWG::waveform_code_entry(code);
    // A code without a table entry gives null here, which every_style_named then turns into a
    // build error.
    return e ? e->style : nullptr;
}
// Fills the first two members of WF_style, code and name, from one identifier so they cannot drift
// apart; it depends on those members staying first and in that order.
#define CODE(name) AWG::name, style_of(AWG::name)

// The number before the braces is para_n, kept by hand equal to the parameters listed; the
// remaining slots of the six have a null label.
constexpr WF_style STYLES[] = {
    {CODE(USER_DEFINED), 0, 0, {}},
    {CODE(USER_DEFINED_STREAM), 0, 0, {}},
    {CODE(CONSTANT), 0, 1, {{"Value (Hex)", h, 35}}},
    {CODE(SINE), 0, 1, {{"Freq. (Hz) (Dec)", d, 35}}},
    {CODE(SIN_AB), 0, 2, {{"DIV A (Hex)", h, 35}, {"DIV B (Hex)", h, 35}}},
    {CODE(SIN_AB_PHASED),
     0,
     3,
     {{"DIV A (Hex)", h, 35}, {"DIV B (Hex)", h, 35}, {"Ini Phase (Deg) (Dec)", d, 35}}},
    {CODE(TWO_TONE),
     0,
     4,
     {{"DIV A (Hex)", h, 35},
      {"DIV B (Hex)", h, 35},
      {"DIV C (Hex)", h, 35},
      {"DIV D (Hex)", h, 35}}},
    {CODE(CHIRP_PCH),
     STYLE_NEED_DOUBLE,
     4,
     {{"Fstart (ck) (Dec)", d, 45},
      {"Fstop (ck) (Dec)", d, 45},
      {"T1 (n) (Int)", u, 45},
      {"T2 (n) (Int)", u, 45}}},
    {CODE(CHIRP_PCT),
     STYLE_NEED_DOUBLE,
     4,
     {{"Fstart (ck) (Dec)", d, 45},
      {"Fstop (ck) (Dec)", d, 45},
      {"T1 (n) (Int)", u, 45},
      {"T2 (n) (Int)", u, 45}}},
    {CODE(N_TONE),
     STYLE_NEED_LIST,
     3,
     {{"Freq (Hz)", u, 85}, {"Att. (dB)", u, 45}, {"Phase (deg)", u, 45}}},
    {CODE(PNS),
     0,
     6,
     {{"Order (Int)", u, 35},
      {"Seed (Hex)", h, 35},
      {"Tr, Fraction of To (Dec)", d, 35},
      {"Tf, Fraction of To (Dec)", d, 35},
      {"To (samples) (Int)", u, 35},
      {"Amp (full scale) (Dec)", d, 35}}},
    {CODE(PULSE),
     0,
     5,
     {{"Tini (samples) (Int)", u, 35},
      {"Tr (samples) (Int)", u, 35},
      {"Tw (samples) (Int)", u, 35},
      {"Tf (samples) (Int)", u, 35},
      {"Amp (full scale) (Dec)", d, 35}}},
    {CODE(RAMP), 0, 2, {{"DIV A (Hex)", h, 55}, {"DIV B (Hex)", h, 55}}},
    {CODE(SINC),
     STYLE_NEED_DOUBLE,
     3,
     {{"Amp (Dec)", d, 55}, {"Offset (Dec)", d, 55}, {"X Scaling Factor (Dec)", d, 55}}},
    {CODE(QPSK),
     STYLE_NEED_DOUBLE,
     2,
     {{"Data Oversampling (Int)", u, 55}, {"Carrier Freq. (1/fck)", d, 55}}},
};
#undef CODE

// Every style belongs to a code whose table entry names it.
constexpr bool same_text(const char* a, const char* b) {
    while (*a && *a == *b) ++a, ++b;
    return *a == *b;
}
constexpr bool every_style_named() {
    // The null test has to come first, because same_text dereferences both pointers.
    for (const WF_style& s : STYLES)
        if (!s.name || same_text(s.name, "Unknown")) return false;
    return true;
}
static_assert(every_style_named(), "a style of a code whose table entry has no display name");
}  // namespace

const WF_style* style_find(uint32_t code) {
    // The first match wins, so a code should be listed once.
    for (const WF_style& s : STYLES)
        if (s.code == code) return &s;
    return nullptr;
}

const WF_style* style_table(uint32_t* count) {
    if (count) *count = sizeof STYLES / sizeof STYLES[0];
    return STYLES;
}

}  // namespace MOL
