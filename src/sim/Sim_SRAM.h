// Virtual module: the waveform memory. Every SRAM of the module is a memory
// of 24-bit words, three bytes each. Endpoint-2 memory packets (SRAM number and frame kind in
// byte 0, payload length in bytes 1-2, then 3-byte words least significant
// first) are placed where the firmware puts them: from the start of the uPage
// that the ASIC's initial page (command 47) selects, advancing word by word.
// A new stream (frame kind 0 or 3) and a new initial page start again at the
// beginning of the uPage.
//
// The model also records the uPage lengths it is sent (FPGA SFR 16 and 15,
// written before each uPage) and, after each stream, reports itself busy
// (bit 0 of the USB status reply, command DC) for a few polls.
//
// Tests reach it with m.state<Sim::Sim_SRAM>().
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace Sim {

// The words of one SRAM, 24 bits each, held in three bytes (least
// significant first).
class Word_Memory {
public:
    size_t size() const { return bytes_.size() / 3; }
    bool empty() const { return bytes_.empty(); }
    void resize(size_t words) { bytes_.resize(words * 3, 0); }
    uint32_t operator[](size_t i) const {
        const uint8_t* b = bytes_.data() + 3 * i;
        return b[0] | (b[1] << 8) | (static_cast<uint32_t>(b[2]) << 16);
    }
    void set(size_t i, uint32_t word) {
        uint8_t* b = bytes_.data() + 3 * i;
        b[0] = static_cast<uint8_t>(word);
        b[1] = static_cast<uint8_t>(word >> 8);
        b[2] = static_cast<uint8_t>(word >> 16);
    }
    // count words from i, given as their three bytes each.
    void set_bytes(size_t i, const uint8_t* words, size_t count) {
        std::memcpy(bytes_.data() + 3 * i, words, 3 * count);
    }
    void swap(Word_Memory& other) { bytes_.swap(other.bytes_); }
    void shrink_to_fit() { bytes_.shrink_to_fit(); }
    // The words, one 32-bit value each.
    std::vector<uint32_t> to_vector() const {
        std::vector<uint32_t> out(size());
        for (size_t i = 0; i < out.size(); ++i) out[i] = (*this)[i];
        return out;
    }
    size_t bytes() const { return bytes_.capacity(); }

private:
    std::vector<uint8_t> bytes_;
};

struct Sim_SRAM {
    static constexpr int SRAMS = 16;
    static constexpr uint32_t MAX_WORDS = 0x1000000;  // per SRAM

    struct Upage_Length {
        uint32_t upage;   // the initial page in force when it was sent
        uint32_t length;  // SFR 16 (low byte) and SFR 15 (high byte)
    };

    // Address distance of two uPages (the module's SRAM size / its uPages).
    uint32_t upage_words = 0x8000;
    // Polls of the USB status that read busy after a stream ends.
    uint32_t busy_polls_per_stream = 3;

    uint32_t ip = 0;                  // initial page (command 47)
    uint32_t offset[SRAMS] = {};      // next word of each SRAM within the uPage
    Word_Memory memory[SRAMS];
    std::vector<Upage_Length> lengths;
    uint32_t busy = 0;                // busy polls still to report
    uint32_t streams = 0;             // streams ended (frame kind 2 or 3)
    uint32_t packets = 0;             // memory packets received
    uint8_t length_low = 0;           // SFR 16 as last sent

    // Word at address of SRAM sram (0 where nothing was written).
    uint32_t word(int sram, uint32_t address) const;
    // n words from address of SRAM sram.
    std::vector<uint32_t> words(int sram, uint32_t address, uint32_t n) const;
};

}  // namespace Sim
