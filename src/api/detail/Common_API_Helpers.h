// Small conversions shared by the Common_API section files
// (src/api/Common_API*.cpp): client texts cut to a member's limit, the
// true/false words of the logs, signature codes to millivolts, a clock in
// whole MHz.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "files/Utilities.h"

namespace MOL {
namespace Common_API_Helpers {

// Text from a client, cut to the member's limit (cap - 1 characters).
template <size_t N>
const char* cut(char (&buf)[N], const std::string& text) {
    return bounded_copy(buf, text.c_str());
}

inline const char* tf(bool b) {
    return b ? "true" : "false";
}

// Signature codes to millivolts: 3300 mV over 256 steps, truncated.
inline uint32_t code_to_mv(uint8_t code) {
    return static_cast<uint32_t>(code * 12.890625);
}

// The clock in whole MHz, low 16 bits (the signature store's key); 0 for a
// clock that is negative, not a number or too large.
inline uint16_t clock_mhz(double hz) {
    double mhz = hz / 1000000.0;
    if (!(mhz >= 0.0) || mhz >= 4294967296.0) return 0;
    return static_cast<uint16_t>(static_cast<uint32_t>(mhz) & 0xFFFFu);
}

}  // namespace Common_API_Helpers
}  // namespace MOL
