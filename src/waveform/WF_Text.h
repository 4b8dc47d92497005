// Small text helpers shared by the WF record sources.
#pragma once

#include <cstdint>

#include "files/Utilities.h"

namespace MOL {
namespace Waveform {

inline const char* text_or_empty(const char* p) {
    return p ? p : "";
}
inline const char* flag_text(uint8_t flag) {
    return flag ? "true" : "false";
}

// Replaces an owned text by a copy of text (none when text is absent).
inline void replace_text(char** target, const char* text) {
    if (*target == text) return;
    string_delete(target);
    strasgn(target, text);
}

}  // namespace Waveform
}  // namespace MOL
