#include "sim/Sim_Block_Pool.h"

#include <cstdlib>
#include <vector>

#include "files/Large_Pages.h"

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
    static constexpr size_t SLAB_BLOCKS = 64;  // 6 MiB: three large pages
    static constexpr size_t SLAB_BYTES = SLAB_BLOCKS * BLOCK_BYTES;

    bool add_slab() {
        uint8_t* slab = static_cast<uint8_t*>(MOL::map_large_pages(SLAB_BYTES));
        if (slab == nullptr) slab = static_cast<uint8_t*>(std::malloc(SLAB_BYTES));
        if (slab == nullptr) return false;
        // Handed out from the start of the slab on.
        for (size_t k = SLAB_BLOCKS; k-- > 0;) free_.push_back(slab + k * BLOCK_BYTES);
        return true;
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
