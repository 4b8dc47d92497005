#include "sim/Sim_Block_Pool.h"

#include <sys/mman.h>

#include <cstdlib>
#include <vector>

namespace Sim {

namespace {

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
    static constexpr size_t SLAB_BYTES = SLAB_BLOCKS * BLOCK_BYTES;

    bool add_slab() {
        uint8_t* slab = map_slab();
        if (slab == nullptr) slab = static_cast<uint8_t*>(std::malloc(SLAB_BYTES));
        if (slab == nullptr) return false;
        // Handed out from the start of the slab on.
        for (size_t k = SLAB_BLOCKS; k-- > 0;) free_.push_back(slab + k * BLOCK_BYTES);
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

// Never destroyed (see Bus in sim/Sim.cpp): stores of modules that outlive
// static destruction still give their blocks back.
Block_Pool& block_pool() {
    static Block_Pool* p = new Block_Pool;
    return *p;
}

}  // namespace

uint8_t* take_block() {
    return block_pool().take();
}

void give_block(uint8_t* block) {
    if (block != nullptr) block_pool().give(block);
}

}  // namespace Sim
