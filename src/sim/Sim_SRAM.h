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
#include <utility>
#include <vector>

namespace Sim {

// The words of one SRAM, 24 bits each, held in three bytes (least
// significant first), in blocks of CHUNK_WORDS words. A block holds the
// words from its start to the last one written in it; the words after that
// (up to size()) read 0. A block's memory is taken whole from the pool of
// sim/Sim_Block_Pool.h when the block is first written and goes back to it
// when the memory no longer reaches it: growing the memory never moves what
// is already written, a stream fills a block without copying, and what a
// module held is reused by the next one. Words that find no memory (the
// system refused it) are dropped and read 0.
class Word_Memory {
  public:
    static constexpr size_t CHUNK_SHIFT = 15;
    static constexpr size_t CHUNK_WORDS = size_t(1) << CHUNK_SHIFT;
    static constexpr size_t CHUNK_BYTES = 3 * CHUNK_WORDS;

    Word_Memory() = default;
    ~Word_Memory();
    Word_Memory(const Word_Memory&) = delete;
    Word_Memory& operator=(const Word_Memory&) = delete;

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // Grows (new words read 0) or shrinks to words words.
    void resize(size_t words);
    // Word i (below size()).
    uint32_t operator[](size_t i) const {
        const Block& c = blocks_[i >> CHUNK_SHIFT];
        const size_t at = 3 * (i & (CHUNK_WORDS - 1));
        if (at >= c.filled) return 0;
        const uint8_t* b = c.bytes + at;
        return b[0] | (b[1] << 8) | (static_cast<uint32_t>(b[2]) << 16);
    }
    // Word i (below size()).
    void set(size_t i, uint32_t word) {
        const uint8_t bytes[3] = {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8),
                                  static_cast<uint8_t>(word >> 16)};
        set_bytes(i, bytes, 1);
    }
    // count words from i (all below size()), given as their three bytes each.
    void set_bytes(size_t i, const uint8_t* words, size_t count);
    void swap(Word_Memory& other) {
        blocks_.swap(other.blocks_);
        std::swap(size_, other.size_);
    }
    // The words, one 32-bit value each.
    std::vector<uint32_t> to_vector() const;
    // Bytes the words take: three for every word from the start of each
    // block to the last one written in it.
    size_t bytes() const;

  private:
    struct Block {
        uint8_t* bytes = nullptr;  // a block of the pool (CHUNK_BYTES), or none
        size_t filled = 0;         // bytes from the start up to the last written word
    };
    void release(Block& c);

    std::vector<Block> blocks_;
    size_t size_ = 0;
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

    uint32_t ip = 0;              // initial page (command 47)
    uint32_t offset[SRAMS] = {};  // next word of each SRAM within the uPage
    Word_Memory memory[SRAMS];
    std::vector<Upage_Length> lengths;
    uint32_t busy = 0;       // busy polls still to report
    uint32_t streams = 0;    // streams ended (frame kind 2 or 3)
    uint32_t packets = 0;    // memory packets received
    uint8_t length_low = 0;  // SFR 16 as last sent

    // Word at address of SRAM sram (0 where nothing was written).
    uint32_t word(int sram, uint32_t address) const;
    // n words from address of SRAM sram.
    std::vector<uint32_t> words(int sram, uint32_t address, uint32_t n) const;
};

}  // namespace Sim
