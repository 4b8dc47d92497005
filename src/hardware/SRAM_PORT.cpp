#include "hardware/SRAM_PORT.h"

#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif

#include "files/Fast_Paths.h"
#include "usb/UIDC2.h"

namespace MOL {

namespace {
enum Frame_Kind : uint8_t { FIRST_FULL = 0, LATER_FULL = 1, CLOSING = 2, ONLY = 3 };
constexpr uint32_t WORD_BYTES = 3;

// Bytes after the last word that put_words may overwrite: a 16-byte store
// carries four words' 12 bytes.
constexpr uint32_t STORE_SLACK = 4;
// Bytes of the buffer after the packet: the last word of a packet whose
// payload is no multiple of three reaches two bytes past it, and put_words
// STORE_SLACK more.
constexpr uint32_t BUFFER_SLACK = WORD_BYTES - 1 + STORE_SLACK;

#if defined(__GNUC__) && defined(__x86_64__)
// groups of four words, each ORed with or_bits, as their three low bytes
// each; writes STORE_SLACK bytes past the last word.
__attribute__((target("ssse3"))) void put_groups_ssse3(uint8_t* out, const uint32_t* words,
                                                       uint32_t groups, uint32_t or_bits) {
    const __m128i low_bytes = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const __m128i bits = _mm_set1_epi32(static_cast<int>(or_bits));
    for (uint32_t g = 0; g < groups; ++g, words += 4, out += 4 * WORD_BYTES) {
        const __m128i w =
            _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(words)), bits);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(w, low_bytes));
    }
}
bool has_ssse3() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3");
}
#endif

// n words, each ORed with or_bits, as their three low bytes each (least
// significant first), as write_ram_port puts them; four at a time with one
// byte shuffle where the processor has it and the fast paths are on (then up
// to STORE_SLACK bytes after the last word are overwritten), else one word at
// a time, the reference.
void put_words(uint8_t* out, const uint32_t* words, uint32_t n, uint32_t or_bits) {
    uint32_t i = 0;
#if defined(__GNUC__) && defined(__x86_64__)
    static const bool ssse3 = has_ssse3();
    if (ssse3 && fast_paths()) {
        const uint32_t groups = n / 4;
        put_groups_ssse3(out, words, groups, or_bits);
        i = 4 * groups;
        out += i * WORD_BYTES;
    }
#endif
    for (; i < n; ++i, out += WORD_BYTES) {
        const uint32_t word = words[i] | or_bits;
        out[0] = static_cast<uint8_t>(word);
        out[1] = static_cast<uint8_t>(word >> 8);
        out[2] = static_cast<uint8_t>(word >> 16);
    }
}
}  // namespace

SRAM_PORT::SRAM_PORT(USB::UIDC2& usb) : usb_(usb) {
    ini(0);
}

void SRAM_PORT::ini(uint32_t ram) {
    packet_size = PACKET_SIZE;
    buffer_.assign(packet_size + BUFFER_SLACK, 0);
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

bool SRAM_PORT::ready() const {
    // In size_t: a packet size near the top of its range must not wrap.
    return buffer_.size() >= size_t{packet_size} + BUFFER_SLACK &&
           packet_size >= HEADER_SIZE + WORD_BYTES;
}

void SRAM_PORT::write_ram_port(uint32_t word) {
    if (!ready()) return;
    put_words(buffer_.data() + HEADER_SIZE + pending, &word, 1, 0);
    pending += WORD_BYTES;
    if (pending >= packet_size - HEADER_SIZE) {
        uint8_t kind = started ? LATER_FULL : FIRST_FULL;
        started = true;
        send(kind);
    }
}

void SRAM_PORT::write_ram_words(const uint32_t* words, uint32_t count, uint32_t or_bits) {
    if (!ready()) return;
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
