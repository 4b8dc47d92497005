/*
 * Packs 24-bit words, low byte first, behind a header and sends them to endpoint 2. When the
 * payload is full, send() writes the header and empties the buffer; flush_ram_port() ends the
 * stream with whatever is left. ini() or assign_ram() must precede each new stream, because they
 * restart the framing.
 */
#include "hardware/SRAM_PORT.h"

#include "usb/UIDC2.h"

namespace MOL {

namespace {
enum Frame_Kind : uint8_t { FIRST_FULL = 0, LATER_FULL = 1, CLOSING = 2, ONLY = 3 };
constexpr uint32_t WORD_BYTES = 3;
}  // namespace

SRAM_PORT::SRAM_PORT(USB::UIDC2& usb) : usb_(usb) { ini(0); }

void SRAM_PORT::ini(uint32_t ram) {
    packet_size = PACKET_SIZE;
    buffer_.assign(packet_size, 0);
    pending = 0;
    started = false;
    ram_number = ram;
}

// Words not yet sent are dropped, so flush before switching RAM.
void SRAM_PORT::assign_ram(uint32_t n) {
    ram_number = n;
    started = false;
    pending = 0;
}

// RAM bits 0-1 move to code bits 6-7 and RAM bits 2-3 to bits 4-5, leaving the low bits for the
// frame kind. RAM 5 gives 0x40 + 0x10 = 0x50.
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
        uint8_t* out = buffer_.data() + HEADER_SIZE + pending;
        for (uint32_t i = 0; i < room; ++i) {
            const uint32_t word = words[i] | or_bits;
            out[0] = static_cast<uint8_t>(word);
            out[1] = static_cast<uint8_t>(word >> 8);
            out[2] = static_cast<uint8_t>(word >> 16);
            out += WORD_BYTES;
        }
        pending += room * WORD_BYTES;
        words += room;
        count -= room;
        // A batch that ends short of a full packet stays buffered for the next write or flush.
        if (pending >= capacity) {
            uint8_t kind = started ? LATER_FULL : FIRST_FULL;
            started = true;
            send(kind);
        }
    }
}

// Sends even with nothing pending, so a stream that ended exactly on a full packet still gets its
// closing frame. started is not cleared here.
void SRAM_PORT::flush_ram_port() {
    if (buffer_.size() < HEADER_SIZE) return;
    send(started ? CLOSING : ONLY);
}

// Once the buffer is empty, writes and flushes return early; ini() allocates it again,
// assign_ram() does not.
void SRAM_PORT::kill() {
    buffer_.clear();
    buffer_.shrink_to_fit();
    ram_number = 0;
    packet_size = 0;
    pending = 0;
    started = false;
}

}  // namespace MOL
