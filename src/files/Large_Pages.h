// Memory for the library's large buffers on 2 MiB pages. A buffer of at least
// LARGE_BUFFER_THRESHOLD bytes is mapped on a 2 MiB boundary and asks the
// system for 2 MiB pages (madvise MADV_HUGEPAGE, taken where transparent huge
// pages are offered for such mappings): one page fault for every 2 MiB the
// buffer's user writes instead of one for every 4 KiB. A smaller buffer, or
// one the system will not map, comes from the heap; so does every buffer
// while the fast paths are off (files/Fast_Paths.h). A mapping given back is
// kept for a later buffer (a few, 64 MiB in all), as the heap keeps its
// pages: a process that downloads again finds the pages already there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace MOL {

constexpr size_t LARGE_PAGE = size_t(2) << 20;
constexpr size_t LARGE_BUFFER_THRESHOLD = size_t(4) << 20;

// A mapping of bytes (rounded up to whole 2 MiB pages) starting on a 2 MiB
// boundary, zero-filled, asking for 2 MiB pages; null when the system refuses.
// Given back with unmap_large_pages and the same bytes.
void* map_large_pages(size_t bytes);
void unmap_large_pages(void* p, size_t bytes);

// Gives a buffer back where it came from.
struct Large_Buffer_Release {
    size_t mapped = 0;  // bytes of the mapping (whole 2 MiB pages), 0 for the heap
    void operator()(uint8_t* p) const;
};
using Large_Buffer = std::unique_ptr<uint8_t[], Large_Buffer_Release>;

// A buffer of bytes (at least one), left uninitialised (a kept mapping holds
// what its last user left), on 2 MiB pages when it is large enough (see
// above); null only when no memory is to be had.
Large_Buffer large_buffer(size_t bytes);

// Whether a buffer is on a mapping of 2 MiB pages (for tests and measurements).
inline bool on_large_pages(const Large_Buffer& b) {
    return b.get_deleter().mapped != 0;
}

}  // namespace MOL
