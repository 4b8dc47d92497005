#include "files/Large_Pages.h"

#include <sys/mman.h>

#include <new>

#include "files/Fast_Paths.h"

namespace MOL {

namespace {
size_t whole_pages(size_t bytes) {
    return (bytes + LARGE_PAGE - 1) & ~(LARGE_PAGE - 1);
}
}  // namespace

void* map_large_pages(size_t bytes) {
    if (bytes == 0 || bytes > SIZE_MAX - 2 * LARGE_PAGE) return nullptr;
    const size_t size = whole_pages(bytes);
    void* p = mmap(nullptr, size + LARGE_PAGE, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    // Keep the aligned part, give the rest back.
    const uintptr_t raw = reinterpret_cast<uintptr_t>(p);
    const uintptr_t start = (raw + LARGE_PAGE - 1) & ~(LARGE_PAGE - 1);
    if (start > raw) munmap(p, start - raw);
    const uintptr_t tail = start + size, end = raw + size + LARGE_PAGE;
    if (end > tail) munmap(reinterpret_cast<void*>(tail), end - tail);
#ifdef MADV_HUGEPAGE
    madvise(reinterpret_cast<void*>(start), size, MADV_HUGEPAGE);
#endif
    return reinterpret_cast<void*>(start);
}

void advise_large_pages(const void* p, size_t bytes) {
    if (p == nullptr || bytes < LARGE_BUFFER_THRESHOLD || !fast_paths()) return;
    const uintptr_t from = reinterpret_cast<uintptr_t>(p);
    const uintptr_t start = (from + LARGE_PAGE - 1) & ~(LARGE_PAGE - 1);
    const uintptr_t end = (from + bytes) & ~(LARGE_PAGE - 1);
#ifdef MADV_HUGEPAGE
    if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#endif
}

void unmap_large_pages(void* p, size_t bytes) {
    if (p != nullptr) munmap(p, whole_pages(bytes));
}

void Large_Buffer_Release::operator()(uint8_t* p) const {
    if (mapped != 0)
        unmap_large_pages(p, mapped);
    else
        delete[] p;
}

Large_Buffer large_buffer(size_t bytes) {
    if (bytes >= LARGE_BUFFER_THRESHOLD && fast_paths())
        if (void* p = map_large_pages(bytes))
            return Large_Buffer(static_cast<uint8_t*>(p), Large_Buffer_Release{bytes});
    return Large_Buffer(new (std::nothrow) uint8_t[bytes > 0 ? bytes : 1], Large_Buffer_Release{});
}

}  // namespace MOL
