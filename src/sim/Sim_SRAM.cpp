#include "sim/Sim_SRAM.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

#include "sim/Sim_Handlers.h"
#include "sim/Virtual_Module.h"

namespace Sim {

namespace {

constexpr uint8_t ASIC_INITIAL_PAGE = 0x47;
constexpr uint8_t USB_STATUS = 0xDC;
constexpr uint8_t FPGA_ACCESS = 0xCA;
constexpr uint8_t SFR_WRITE = 0x17;
constexpr uint8_t SFR_UPAGE_LENGTH_LOW = 0x10;
constexpr uint8_t SFR_UPAGE_LENGTH_HIGH = 0x0F;

enum Frame : uint8_t { FIRST_FULL = 0, LATER_FULL = 1, CLOSING = 2, ONLY = 3 };

// The memory of every Word_Memory block of the process, in slabs of
// SLAB_BLOCKS blocks that start on a 2 MiB boundary and ask the system for
// 2 MiB pages. A freed block is handed out again before a new slab is
// taken; slabs are kept for the life of the process.
class Block_Pool {
public:
    uint8_t* take() {
        if (free_.empty() && !add_slab()) return nullptr;
        uint8_t* b = free_.back();
        free_.pop_back();
        return b;
    }
    void give(uint8_t* b) { free_.push_back(b); }

private:
    static constexpr size_t LARGE_PAGE = size_t(2) << 20;
    static constexpr size_t SLAB_BLOCKS = 64;  // 6 MiB: three large pages
    static constexpr size_t SLAB_BYTES = SLAB_BLOCKS * Word_Memory::CHUNK_BYTES;

    bool add_slab() {
        uint8_t* slab = map_slab();
        if (slab == nullptr) slab = static_cast<uint8_t*>(std::malloc(SLAB_BYTES));
        if (slab == nullptr) return false;
        // Handed out from the start of the slab on.
        for (size_t k = SLAB_BLOCKS; k-- > 0;) free_.push_back(slab + k * Word_Memory::CHUNK_BYTES);
        return true;
    }
    static uint8_t* map_slab() {
        void* p = mmap(nullptr, SLAB_BYTES + LARGE_PAGE, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (p == MAP_FAILED) return nullptr;
        // Keep the aligned SLAB_BYTES, give the rest back.
        const uintptr_t raw = reinterpret_cast<uintptr_t>(p);
        const uintptr_t start = (raw + LARGE_PAGE - 1) & ~(LARGE_PAGE - 1);
        if (start > raw) munmap(p, start - raw);
        const uintptr_t tail = start + SLAB_BYTES, end = raw + SLAB_BYTES + LARGE_PAGE;
        if (end > tail) munmap(reinterpret_cast<void*>(tail), end - tail);
#ifdef MADV_HUGEPAGE
        madvise(reinterpret_cast<void*>(start), SLAB_BYTES, MADV_HUGEPAGE);
#endif
        return reinterpret_cast<uint8_t*>(start);
    }

    std::vector<uint8_t*> free_;
};

// Never destroyed (see Bus in sim/Sim.cpp): memories of modules that
// outlive static destruction still give their blocks back.
Block_Pool& block_pool() {
    static Block_Pool* p = new Block_Pool;
    return *p;
}

// Endpoint-2 memory packets into the SRAM words.
void memory_packet(Virtual_Module& m, const uint8_t* data, size_t n) {
    if (n < 3) return;
    Sim_SRAM& s = m.state<Sim_SRAM>();
    const int sram = ((data[0] >> 6) & 3) | ((data[0] >> 2) & 0xC);
    const uint8_t kind = data[0] & 3;
    size_t payload = static_cast<size_t>(data[1]) | (static_cast<size_t>(data[2]) << 8);
    if (payload > n - 3) payload = n - 3;
    ++s.packets;
    if (kind == FIRST_FULL || kind == ONLY) s.offset[sram] = 0;

    Word_Memory& mem = s.memory[sram];
    const size_t count = payload / 3;
    const uint64_t start = static_cast<uint64_t>(s.ip) * s.upage_words + s.offset[sram];
    s.offset[sram] += static_cast<uint32_t>(count);
    // Words from MAX_WORDS on are dropped.
    const uint64_t stored = start >= Sim_SRAM::MAX_WORDS ? 0
                            : (start + count <= Sim_SRAM::MAX_WORDS ? count : Sim_SRAM::MAX_WORDS - start);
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
        if (p[2] == SFR_UPAGE_LENGTH_LOW) s.length_low = p[3];
        if (p[2] == SFR_UPAGE_LENGTH_HIGH) s.lengths.push_back({s.ip, static_cast<uint32_t>(s.length_low | (p[3] << 8))});
    } else if (p[0] == USB_STATUS && s.busy > 0) {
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
    for (size_t k = chunks; k < blocks_.size(); ++k) release(blocks_[k]);
    blocks_.resize(chunks);
    if (words < size_ && chunks > 0) {
        // Words past the new end read 0 when the memory grows again.
        Block& last = blocks_.back();
        const size_t keep = 3 * (words - ((chunks - 1) << CHUNK_SHIFT));
        if (last.filled > keep) last.filled = keep;
    }
    size_ = words;
}

void Word_Memory::set_bytes(size_t i, const uint8_t* words, size_t count) {
    while (count > 0) {
        const size_t at = i & (CHUNK_WORDS - 1);
        const size_t k = count < CHUNK_WORDS - at ? count : CHUNK_WORDS - at;
        Block& c = blocks_[i >> CHUNK_SHIFT];
        if (c.bytes == nullptr) c.bytes = block_pool().take();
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
    if (c.bytes != nullptr) block_pool().give(c.bytes);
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
    if (sram < 0 || sram >= SRAMS || address >= memory[sram].size()) return 0;
    return memory[sram][address];
}

std::vector<uint32_t> Sim_SRAM::words(int sram, uint32_t address, uint32_t n) const {
    std::vector<uint32_t> out;
    out.reserve(n);
    for (uint32_t i = 0; i < n; ++i) out.push_back(word(sram, address + i));
    return out;
}

ZEVRA_SIM_EP2(memory_packet);
ZEVRA_SIM_EP1_OBSERVER(memory_commands);

}  // namespace Sim
