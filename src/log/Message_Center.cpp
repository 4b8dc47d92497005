/*
 * Appends to and clears the fixed-size message channels, keeping each one zero-terminated; set is
 * a clear followed by send.
 */
#include "log/Message_Center.h"

#include <cstring>

namespace MOL {

void Message_Center::set(Channel c, const char* text) {
    if (c < 0 || c >= CHANNELS) return;
    ch_[c][0] = 0;
    send(c, text);
}

void Message_Center::send(Channel c, const char* text) {
    if (c < 0 || c >= CHANNELS || !text) return;
    char* channel = ch_[c];
    size_t used = std::strlen(channel);
    // One byte stays reserved for the terminator: with 1000 characters used, 23 more fit.
    size_t room = CHANNEL_SIZE - 1 - used;
    size_t n = std::strlen(text);
    if (n > room) n = room;
    std::memcpy(channel + used, text, n);
    channel[used + n] = 0;
}

void Message_Center::Message_flush() {
    for (auto& c : ch_) c[0] = 0;
}

}  // namespace MOL
