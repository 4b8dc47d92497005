#include "hardware/SRAM_PORT.h"

#include <cstring>

#include "usb/UIDC2.h"

namespace MOL {

namespace {
enum Frame_Kind : uint8_t { FIRST_FULL = 0, LATER_FULL = 1, CLOSING = 2, ONLY = 3 };
constexpr uint32_t WORD_BYTES = 3;

// Eight bytes, least significant first.
inline void put64(uint8_t* out, uint64_t v) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::memcpy(out, &v, sizeof v);
#else
    for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(v >> (8 * i));
#endif
}

// n words, each ORed with or_bits, as their three low bytes each (least
// significant first): eight words at a time as three 8-byte stores.
void put_words(uint8_t* out, const uint32_t* words, uint32_t n, uint32_t or_bits) {
    uint32_t i = 0;
    for (; i + 8 <= n; i += 8, out += 24) {
        uint64_t w[8];
        for (int k = 0; k < 8; ++k) w[k] = (words[i + k] | or_bits) & 0xFFFFFFu;
        put64(out, w[0] | w[1] << 24 | w[2] << 48);
        put64(out + 8, w[2] >> 16 | w[3] << 8 | w[4] << 32 | w[5] << 56);
        put64(out + 16, w[5] >> 8 | w[6] << 16 | w[7] << 40);
    }
    for (; i < n; ++i, out += WORD_BYTES) {
        const uint32_t word = words[i] | or_bits;
        out[0] = static_cast<uint8_t>(word);
        out[1] = static_cast<uint8_t>(word >> 8);
        out[2] = static_cast<uint8_t>(word >> 16);
    }
}
}  // namespace

SRAM_PORT::SRAM_PORT(USB::UIDC2& usb) : usb_(usb) { ini(0); }

void SRAM_PORT::ini(uint32_t ram) {
    packet_size = PACKET_SIZE;
    buffer_.assign(packet_size, 0);
    pending = 0;
    started = false;
    ram_number = ram;
}

void SRAM_PORT::assign_ram(uint32_t n) {
    ram_number = n;
    started = false;
    pending = 0;
}

uint8_t SRAM_PORT::ram_code() const {
    uint8_t code = static_cast<uint8_t>((ram_number & 3) << 6);
    if (ram_number >= 4) code |= static_cast<uint8_t>((ram_number & 12) << 2);
    return code;
}

void SRAM_PORT::send(uint8_t frame_kind) {
    buffer_[0] = static_cast<uint8_t>(ram_code() + frame_kind);
    buffer_[1] = static_cast<uint8_t>(pending & 0xFF);
    buffer_[2] = static_cast<uint8_t>((pending >> 8) & 0xFF);
    usb_.write_EP2(buffer_.data(), HEADER_SIZE + pending);
    pending = 0;
}

void SRAM_PORT::write_ram_port(uint32_t word) {
    if (buffer_.size() < packet_size || packet_size < HEADER_SIZE + WORD_BYTES) return;
    for (uint32_t i = 0; i < WORD_BYTES; ++i)
        buffer_[HEADER_SIZE + pending + i] = static_cast<uint8_t>((word >> (8 * i)) & 0xFF);
    pending += WORD_BYTES;
    if (pending >= packet_size - HEADER_SIZE) {
        uint8_t kind = started ? LATER_FULL : FIRST_FULL;
        started = true;
        send(kind);
    }
}

void SRAM_PORT::write_ram_words(const uint32_t* words, uint32_t count, uint32_t or_bits) {
    if (buffer_.size() < packet_size || packet_size < HEADER_SIZE + WORD_BYTES) return;
    const uint32_t capacity = packet_size - HEADER_SIZE;
    while (count > 0) {
        // Words that fit before the packet is full (a packet is sent once its
        // payload reaches the capacity, as write_ram_port does).
        uint32_t room = (capacity - pending + WORD_BYTES - 1) / WORD_BYTES;
        if (room > count) room = count;
        put_words(buffer_.data() + HEADER_SIZE + pending, words, room, or_bits);
        pending += room * WORD_BYTES;
        words += room;
        count -= room;
        if (pending >= capacity) {
            uint8_t kind = started ? LATER_FULL : FIRST_FULL;
            started = true;
            send(kind);
        }
    }
}

void SRAM_PORT::flush_ram_port() {
    if (buffer_.size() < HEADER_SIZE) return;
    send(started ? CLOSING : ONLY);
}

void SRAM_PORT::kill() {
    buffer_.clear();
    buffer_.shrink_to_fit();
    ram_number = 0;
    packet_size = 0;
    pending = 0;
    started = false;
}

}  // namespace MOL
