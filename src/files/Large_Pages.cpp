#include "files/Large_Pages.h"

#include <sys/mman.h>

#include <mutex>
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

void unmap_large_pages(void* p, size_t bytes) {
    if (p != nullptr) munmap(p, whole_pages(bytes));
}

namespace {

// Mappings given back by large buffers, kept for the next ones (at most
// KEPT of them, KEPT_BYTES in all): a process that downloads again finds its
// pages already there, as it would on the heap, instead of taking and
// clearing them anew. Never destroyed, so that a buffer released during
// static destruction still finds it.
class Kept_Mappings {
  public:
    static constexpr size_t KEPT = 4;
    static constexpr size_t KEPT_BYTES = size_t(64) << 20;

    // A kept mapping of at least bytes and at most twice that (its size in
    // mapped), or null.
    void* take(size_t bytes, size_t& mapped) {
        const std::lock_guard<std::mutex> hold(lock_);
        size_t best = KEPT;
        for (size_t i = 0; i < KEPT; ++i)
            if (kept_[i].p != nullptr && kept_[i].bytes >= bytes && kept_[i].bytes / 2 <= bytes &&
                (best == KEPT || kept_[i].bytes < kept_[best].bytes))
                best = i;
        if (best == KEPT) return nullptr;
        void* p = kept_[best].p;
        mapped = kept_[best].bytes;
        total_ -= mapped;
        kept_[best] = {};
        return p;
    }
    // Keeps the mapping when there is room, else gives it back to the system.
    void give(void* p, size_t bytes) {
        {
            const std::lock_guard<std::mutex> hold(lock_);
            if (total_ + bytes <= KEPT_BYTES)
                for (Kept& k : kept_)
                    if (k.p == nullptr) {
                        k = {p, bytes};
                        total_ += bytes;
                        return;
                    }
        }
        unmap_large_pages(p, bytes);
    }

  private:
    struct Kept {
        void* p = nullptr;
        size_t bytes = 0;  // whole 2 MiB pages
    };
    std::mutex lock_;
    Kept kept_[KEPT];
    size_t total_ = 0;
};

Kept_Mappings& kept_mappings() {
    static Kept_Mappings* k = new Kept_Mappings;
    return *k;
}

}  // namespace

void Large_Buffer_Release::operator()(uint8_t* p) const {
    if (mapped != 0)
        kept_mappings().give(p, mapped);
    else
        delete[] p;
}

Large_Buffer large_buffer(size_t bytes) {
    if (bytes >= LARGE_BUFFER_THRESHOLD && fast_paths()) {
        size_t mapped = 0;
        void* p = kept_mappings().take(whole_pages(bytes), mapped);
        if (p == nullptr) {
            p = map_large_pages(bytes);
            mapped = whole_pages(bytes);
        }
        if (p != nullptr)
            return Large_Buffer(static_cast<uint8_t*>(p), Large_Buffer_Release{mapped});
    }
    return Large_Buffer(new (std::nothrow) uint8_t[bytes > 0 ? bytes : 1], Large_Buffer_Release{});
}

}  // namespace MOL
