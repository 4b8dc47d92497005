/*
 * Turns endpoint-2 packets into stored 24-bit words and follows the endpoint-1 commands that
 * decide where they land. Both handlers share the module's one Sim_SRAM: a page command sets where
 * the next words go, packets advance the offset of their SRAM, and the end of a stream starts a
 * busy count that later status polls use up. Underneath, Word_Memory takes a pool block only when
 * words are first written in it, and has to be resized before it is written.
 */
#include "sim/Sim_SRAM.h"

#include "sim/Sim_Block_Pool.h"
#include "sim/Sim_Handlers.h"
#include "sim/Virtual_Module.h"

namespace Sim {

// set_bytes bounds its writes by the chunk size alone, so a smaller pool block would be overrun.
static_assert(Word_Memory::CHUNK_BYTES == BLOCK_BYTES, "a memory block is one block of the pool");

namespace {

constexpr uint8_t ASIC_INITIAL_PAGE = USB::ep1_byte("ASIC initial page");
constexpr uint8_t USB_STATUS = USB::ep1_byte("USB status");
constexpr uint8_t FPGA_ACCESS = USB::ep1_byte("FPGA register write");
constexpr uint8_t SFR_WRITE = USB::ep1_sub("FPGA register write");
constexpr uint8_t SFR_UPAGE_LENGTH_LOW = 0x10;
constexpr uint8_t SFR_UPAGE_LENGTH_HIGH = 0x0F;

enum Frame : uint8_t { FIRST_FULL = 0, LATER_FULL = 1, CLOSING = 2, ONLY = 3 };

// Endpoint-2 memory packets into the SRAM words.
void memory_packet(Virtual_Module& m, const uint8_t* data, size_t n) {
    if (n < 3) return;
    Sim_SRAM& s = m.state<Sim_SRAM>();
    // Bits 7-6 are the low half of the SRAM number and bits 5-4 the high half: a first byte of
    // 0xD2 is SRAM 3 + 4 = 7, frame kind 2.
    const int sram = ((data[0] >> 6) & 3) | ((data[0] >> 2) & 0xC);
    const uint8_t kind = data[0] & 3;
    size_t payload = static_cast<size_t>(data[1]) | (static_cast<size_t>(data[2]) << 8);
    // A length field larger than the bytes that came is cut to them.
    if (payload > n - 3) payload = n - 3;
    ++s.packets;
    if (kind == FIRST_FULL || kind == ONLY) s.offset[sram] = 0;

    Word_Memory& mem = s.memory[sram];
    const size_t count = payload / 3;
    // With uPages 0x8000 words apart, page 2 and offset 5 give word 0x10005.
    const uint64_t start = static_cast<uint64_t>(s.ip) * s.upage_words + s.offset[sram];
    // Advances by the full count, dropped words included.
    s.offset[sram] += static_cast<uint32_t>(count);
    // Words from MAX_WORDS on are dropped.
    const uint64_t stored =
        start >= Sim_SRAM::MAX_WORDS
            ? 0
            : (start + count <= Sim_SRAM::MAX_WORDS ? count : Sim_SRAM::MAX_WORDS - start);
    // At the limit only the front of a packet fits: 5 words from 0xFFFFFE store 2. The resize
    // comes first because set_bytes indexes the blocks unchecked.
    if (stored > 0) {
        if (mem.size() < start + stored) mem.resize(static_cast<size_t>(start + stored));
        mem.set_bytes(static_cast<size_t>(start), data + 3, static_cast<size_t>(stored));
    }
    if (kind == CLOSING || kind == ONLY) {
        ++s.streams;
        s.busy = s.busy_polls_per_stream;
    }
}

// Endpoint-1 packets the memory model follows (their own handlers answer
// them): the initial page, the uPage length registers, the USB status.
void memory_commands(Virtual_Module& m, const uint8_t* p, size_t n) {
    Sim_SRAM& s = m.state<Sim_SRAM>();
    if (p[0] == ASIC_INITIAL_PAGE && n >= 2) {
        s.ip = p[1];
        for (uint32_t& o : s.offset) o = 0;
    } else if (p[0] == FPGA_ACCESS && n >= 4 && p[1] == SFR_WRITE) {
        // The high byte completes an entry, so the low byte must arrive before it: 0x34, then
        // 0x12, records 0x1234 for the current page.
        if (p[2] == SFR_UPAGE_LENGTH_LOW) s.length_low = p[3];
        if (p[2] == SFR_UPAGE_LENGTH_HIGH)
            s.lengths.push_back({s.ip, static_cast<uint32_t>(s.length_low | (p[3] << 8))});
    } else if (p[0] == USB_STATUS && s.busy > 0) {
        // Takes back the pending reply, sets its busy bit and prepares it again; with none
        // pending, take_reply gives zeros and only that bit is set.
        --s.busy;
        uint8_t reply[Virtual_Module::REPLY_SIZE];
        m.take_reply(reply);
        reply[0] |= 1;  // still consuming endpoint-2 data
        m.reply(reply, sizeof reply);
    }
}

}  // namespace

void Word_Memory::resize(size_t words) {
    const size_t chunks = (words + CHUNK_WORDS - 1) >> CHUNK_SHIFT;
    // A Block does not free its own memory, so the surplus ones go back to the pool before the
    // vector drops them.
    for (size_t k = chunks; k < blocks_.size(); ++k) release(blocks_[k]);
    blocks_.resize(chunks);
    if (words < size_ && chunks > 0) {
        // Words past the new end read 0 when the memory grows again.
        Block& last = blocks_.back();
        // Bytes still in use in the last block: shrinking to 32770 words leaves 2 chunks and keeps
        // 3 * 2 = 6 bytes.
        const size_t keep = 3 * (words - ((chunks - 1) << CHUNK_SHIFT));
        if (last.filled > keep) last.filled = keep;
    }
    size_ = words;
}

void Word_Memory::set_bytes(size_t i, const uint8_t* words, size_t count) {
    while (count > 0) {
        // Splits the run at block borders: 5 words from 32766 put 2 in block 0 and 3 in block 1.
        const size_t at = i & (CHUNK_WORDS - 1);
        const size_t k = count < CHUNK_WORDS - at ? count : CHUNK_WORDS - at;
        Block& c = blocks_[i >> CHUNK_SHIFT];
        if (c.bytes == nullptr) c.bytes = take_block();
        // Without a block these words are skipped and filled stays 0, so they read 0; a later
        // write here asks the pool again.
        if (c.bytes != nullptr) {
            const size_t from = 3 * at, end = 3 * (at + k);
            // A block from the pool may hold another memory's words: the
            // words between the last written one and these read 0.
            if (c.filled < from) std::memset(c.bytes + c.filled, 0, from - c.filled);
            std::memcpy(c.bytes + from, words, 3 * k);
            if (c.filled < end) c.filled = end;
        }
        i += k;
        words += 3 * k;
        count -= k;
    }
}

void Word_Memory::release(Block& c) {
    if (c.bytes != nullptr) give_block(c.bytes);
    c.bytes = nullptr;
    c.filled = 0;
}

Word_Memory::~Word_Memory() {
    for (Block& c : blocks_) release(c);
}

std::vector<uint32_t> Word_Memory::to_vector() const {
    std::vector<uint32_t> out(size());
    for (size_t i = 0; i < out.size(); ++i) out[i] = (*this)[i];
    return out;
}

size_t Word_Memory::bytes() const {
    size_t n = 0;
    for (const Block& c : blocks_) n += c.filled;
    return n;
}

uint32_t Sim_SRAM::word(int sram, uint32_t address) const {
    // The SRAM number is checked first because it indexes the array.
    if (sram < 0 || sram >= SRAMS || address >= memory[sram].size()) return 0;
    return memory[sram][address];
}

std::vector<uint32_t> Sim_SRAM::words(int sram, uint32_t address, uint32_t n) const {
    std::vector<uint32_t> out;
    out.reserve(n);
    for (uint32_t i = 0; i < n; ++i) {
        const uint64_t a = uint64_t{address} + i;  // past the last address: nothing written
        out.push_back(a > UINT32_MAX ? 0 : word(sram, static_cast<uint32_t>(a)));
    }
    return out;
}

ZEVRA_SIM_EP2(memory_packet);
ZEVRA_SIM_EP1_OBSERVER(memory_commands);

}  // namespace Sim
