// The codes a client hands a module and reads back: every waveform code the
// generator knows (with the display name the library's style table gives it),
// the parameter types and windows of a waveform definition, and the bits of
// the module status word. Installed as <zevra/MODULE_CODES.h>.
//
// Each list is written once, as an X-macro, and expands into the enum and a
// constexpr table of the same entries, so a binding or a documentation
// generator can walk the table (WAVEFORM_CODES, MODULE_STATUS_BITS) and
// finds exactly the enumerators and their spellings.
#pragma once

#include <cstddef>
#include <cstdint>

// X(identifier, code, display name, what it generates). The display name is
// the text `waveform_style(code)` returns; "Unknown" for the codes that have
// no entry in the style table.
#define ZEVRA_WAVEFORM_CODES(X)                                                           \
    X(SINE, 1, "Sine", "sine of d0 Hz at the sample clock")                               \
    X(SIN_AB, 2, "Sine A/B", "sine of u0/u1 cycles per sample")                           \
    X(TWO_TONE, 3, "Two Tones A/B + C/D", "two sines (u0/u1, u2/u3) of half amplitude")   \
    X(N_TONE, 4, "N Tones", "sum of the tones of the parameter grid")                     \
    X(SIN_AB_PHASED, 5, "Sine A/B phased", "sine of u0/u1 cycles per sample, d0 degrees") \
    X(CHIRP_PCH, 21, "Chirp Phase Coherent", "chirp d0 to d1, phase coherent")            \
    X(CHIRP_PCT, 22, "Chirp Phase Continuous", "chirp d0 to d1, phase continuous")        \
    X(RAMP, 31, "RAMP", "n * u0 / u1")                                                    \
    X(SINC, 32, "SINC", "sin(x)/x with amplitude d0, offset d1, x scaling d2")            \
    X(PULSE, 50, "Pulse", "trapezoid pulse (Tini, Tr, Tw, Tf, amplitude)")                \
    X(PNS, 100, "PNS", "shaped pseudo-noise sequence")                                    \
    X(CONSTANT, 101, "Constant", "the constant u0")                                       \
    X(PNS_BIT_WORD, 102, "Unknown", "pseudo-noise bit word, one lane per grid row")       \
    X(QPSK, 110, "QPSK", "QPSK symbols of a pseudo-noise sequence")                       \
    X(Quorvex, 201, "Unknown", "stepped-frequency tone, u0 samples a step")               \
    X(ADDRESS_RAMP, 202, "Unknown", "each memory address holds its own index")            \
    X(FREE_RUN_253, 253, "Unknown", "user-page waveform: !restart runs it free")          \
    X(FREE_RUN_254, 254, "Unknown", "user-page waveform: !restart runs it free")          \
    X(FREE_RUN_255, 255, "Unknown", "user-page waveform: !restart runs it free")          \
    X(USER_DEFINED, 256, "User Defined", "user-defined samples of channel ch")            \
    X(USER_DEFINED_STREAM, 257, "User Defined Stream", "user-defined samples, streamed")  \
    X(USER_SAMPLES, 512, "Unknown", "a list of raw user samples (always 0)")

// X(identifier, bit, what it says).
#define ZEVRA_MODULE_STATUS_BITS(X)                                  \
    X(ARMED, 1, "armed")                                             \
    X(BURST_MODE, 2, "burst mode on (FPGA SFR 10 bit 2)")            \
    X(AUTO_SGN, 4, "AUTO_SGN flag of the module")                    \
    X(AUTO_TRIG, 8, "automatic trigger enabled (FPGA SFR 17 bit 1)") \
    X(SLAVE, 16, "started as a slave (!slave)")                      \
    X(WITH_GUARD_PAGE, 32, "with guard page (FPGA SFR 17 bit 2)")    \
    X(INF_LOOP, 64, "infinite loop (FPGA SFR 10 bit 0)")             \
    X(CLOCK_FREQ_CHANGE, 128, "the clock frequency changed")

namespace MOL {

namespace AWG {

#define ZEVRA_ENUMERATOR(name, value, ...) name = value,
enum WAVEFORM_CODE : uint32_t { ZEVRA_WAVEFORM_CODES(ZEVRA_ENUMERATOR) };

enum class Waveform_Parameter_Type : uint8_t { u = 0, d = 1, h = 2, i = 3 };

enum Waveform_Windowing : uint8_t { RECTANGLE = 0, BLACKMAN = 1, HANNING = 2, HAMMING = 3 };

struct Waveform_Code_Entry {
    uint32_t code;
    const char* name;   // the enumerator's spelling ("SINE")
    const char* style;  // what waveform_style(code) returns ("Sine")
    const char* what;
};

#define ZEVRA_WAVEFORM_ENTRY(name, code, style, what) {name, #name, style, what},
constexpr Waveform_Code_Entry WAVEFORM_CODES[] = {ZEVRA_WAVEFORM_CODES(ZEVRA_WAVEFORM_ENTRY)};
#undef ZEVRA_WAVEFORM_ENTRY

// The entry of a code, or nullptr for a code the generator does not know
// (it then yields the sample index as its value).
constexpr const Waveform_Code_Entry* waveform_code_entry(uint32_t code) {
    for (const Waveform_Code_Entry& e : WAVEFORM_CODES)
        if (e.code == code) return &e;
    return nullptr;
}

// The codes that run the module from its user pages ("!restart" sends the
// free-run request for them).
constexpr bool is_free_run_code(uint32_t code) {
    return code == FREE_RUN_253 || code == FREE_RUN_254 || code == FREE_RUN_255;
}

}  // namespace AWG

// Bits of the module status word (the internal property module_status and the
// public status getter of the API classes).
enum MODULE_STATUS : uint32_t { ZEVRA_MODULE_STATUS_BITS(ZEVRA_ENUMERATOR) };
#undef ZEVRA_ENUMERATOR

struct Module_Status_Entry {
    uint32_t bit;
    const char* name;  // the enumerator's spelling ("ARMED")
    const char* what;
};

#define ZEVRA_STATUS_ENTRY(name, bit, what) {name, #name, what},
constexpr Module_Status_Entry MODULE_STATUS_BITS[] = {ZEVRA_MODULE_STATUS_BITS(ZEVRA_STATUS_ENTRY)};
#undef ZEVRA_STATUS_ENTRY

}  // namespace MOL
