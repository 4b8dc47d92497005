// What the waveform generator reads of the user-defined data channels held by
// the device core: per channel a sample count, the sample words and, when the
// source carried a marker column, one marker word per sample (bits 0, 1, 2 are
// markers 1, 2, 3). The device core implements this; the generator holds a
// pointer to it (null: no user data, every channel empty).
#pragma once

#include <cstdint>

namespace MOL {

class User_Data_Source {
  public:
    virtual ~User_Data_Source() = default;
    // Number of samples of channel ch (0 for an empty or unknown channel).
    virtual uint32_t user_size(uint32_t ch) const = 0;
    // Sample word i of channel ch; only called for i < user_size(ch).
    virtual uint32_t user_sample(uint32_t ch, uint32_t i) const = 0;
    // True when channel ch holds marker words.
    virtual bool user_has_markers(uint32_t ch) const = 0;
    // Marker word i of channel ch; only called for i < user_size(ch) when
    // user_has_markers(ch).
    virtual uint32_t user_marker(uint32_t ch, uint32_t i) const = 0;
};

}  // namespace MOL
