// Memory for the virtual module's large stores (the SRAM words, the bytes of
// the transfer history), in blocks of BLOCK_BYTES from one pool for the
// process. The pool takes its memory from the system in slabs that start on
// a 2 MiB boundary and ask for 2 MiB pages where the system offers them (one
// page fault for 2 MiB instead of one for 4 KiB); memory a block's user never
// reaches stays untouched. A block given back is handed out again before a
// new slab is taken, and holds whatever its last user left in it; slabs are
// kept for the life of the process.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Sim {

constexpr size_t BLOCK_BYTES = 3 * (size_t(1) << 15);  // 0x8000 words of three bytes

// A block, or nullptr when the system refused the memory.
uint8_t* take_block();
void give_block(uint8_t* block);

}  // namespace Sim
