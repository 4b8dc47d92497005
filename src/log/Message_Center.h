// Eight 1024-byte text channels and two codes that a front-end reads.
// An append that would overflow a channel keeps the first 1023 characters.
#pragma once

#include <cstddef>
#include <cstdint>

namespace MOL {

// All channel text lives in one array indexed by the enum, while the two codes are separate
// members, so storing text through the shown accessors is independent of storing a code.
class Message_Center {
  public:
    static constexpr size_t CHANNEL_SIZE = 1024;
    // CHANNELS is the number of channels, not a channel, and it sizes ch_. A new channel goes
    // before it and needs its own accessor line below.
    enum Channel { DEBUG, FUNCTION, PHY, USB, FW, HW, ERROR, WARNING, CHANNELS };

    void set(Channel c, const char* text);
    void send(Channel c, const char* text);
    // The pointer leads into this object, so it must not outlive it, and the text behind it
    // changes with the channel. c must be below CHANNELS.
    const char* get(Channel c) const { return ch_[c]; }

#define MOL_MESSAGE_CHANNEL(NAME, ID)           \
    void Message_##NAME##_set(const char* t) {  \
        set(ID, t);                             \
    }                                           \
    void Message_##NAME##_send(const char* t) { \
        send(ID, t);                            \
    }                                           \
    const char* Message_##NAME##_get() const {  \
        return get(ID);                         \
    }
    MOL_MESSAGE_CHANNEL(debug, DEBUG)
    MOL_MESSAGE_CHANNEL(function, FUNCTION)
    MOL_MESSAGE_CHANNEL(phy, PHY)
    MOL_MESSAGE_CHANNEL(usb, USB)
    MOL_MESSAGE_CHANNEL(fw, FW)
    MOL_MESSAGE_CHANNEL(hw, HW)
    MOL_MESSAGE_CHANNEL(error, ERROR)
    MOL_MESSAGE_CHANNEL(warning, WARNING)
#undef MOL_MESSAGE_CHANNEL

    void Message_flush();
    void Error_code_set(uint32_t c) {
        error_code_ = c;
    }
    uint32_t Error_code_get() const {
        return error_code_;
    }
    void Warning_code_set(uint32_t c) {
        warning_code_ = c;
    }
    uint32_t Warning_code_get() const {
        return warning_code_;
    }

  private:
    // Zero-filled, so a channel reads as an empty string before its first text.
    char ch_[CHANNELS][CHANNEL_SIZE] = {};
    uint32_t error_code_ = 0;
    uint32_t warning_code_ = 0;
};

}  // namespace MOL
