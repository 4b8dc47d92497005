// Large buffers: at and above the threshold on a 2 MiB boundary and eligible
// for 2 MiB pages where the system offers them for such mappings; below it,
// and with the fast paths off, from the heap.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "files/Fast_Paths.h"
#include "files/Large_Pages.h"

using namespace MOL;

namespace {

// The THPeligible line of the mapping holding p in /proc/self/smaps, -1 when
// there is none.
int thp_eligible(const void* p) {
    std::ifstream smaps("/proc/self/smaps");
    const uintptr_t at = reinterpret_cast<uintptr_t>(p);
    std::string line;
    bool inside = false;
    while (std::getline(smaps, line)) {
        uintptr_t lo = 0, hi = 0;
        char dash = 0;
        std::istringstream head(line);
        if (head >> std::hex >> lo >> dash >> hi && dash == '-') {
            inside = lo <= at && at < hi;
            continue;
        }
        if (inside && line.rfind("THPeligible:", 0) == 0) return std::stoi(line.substr(12));
    }
    return -1;
}

// Whether the system gives 2 MiB pages to a mapping that asks for them.
bool thp_offered() {
    std::ifstream f("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string s;
    std::getline(f, s);
    return s.find("[always]") != std::string::npos || s.find("[madvise]") != std::string::npos;
}

TEST(Large_Pages, LargeBuffersAreOnAlignedLargePagesSmallOnesOnTheHeap) {
    const Fast_Paths_Scope on(true);
    const struct {
        size_t bytes;
        bool large;
    } cases[] = {
        {0, false},
        {1, false},
        {LARGE_BUFFER_THRESHOLD - 1, false},
        {LARGE_BUFFER_THRESHOLD, true},
        {LARGE_BUFFER_THRESHOLD + 12345, true},  // not whole pages
        {12593664, true},                        // a full AWG_KE's plane codes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        Large_Buffer b = large_buffer(c.bytes);
        ASSERT_TRUE(b);
        EXPECT_EQ(on_large_pages(b), c.large);
        if (!c.large) continue;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b.get()) % LARGE_PAGE, 0u);
        // Every byte is the caller's.
        std::memset(b.get(), 0x5A, c.bytes);
        EXPECT_EQ(b[c.bytes - 1], 0x5A);
        if (thp_offered()) {
            EXPECT_EQ(thp_eligible(b.get()), 1);
        }
    }
}

TEST(Large_Pages, WithTheFastPathsOffEveryBufferIsOnTheHeap) {
    const Fast_Paths_Scope off(false);
    Large_Buffer b = large_buffer(LARGE_BUFFER_THRESHOLD * 2);
    ASSERT_TRUE(b);
    EXPECT_FALSE(on_large_pages(b));
    std::memset(b.get(), 1, LARGE_BUFFER_THRESHOLD * 2);
}

TEST(Large_Pages, AGivenBackMappingServesTheNextBufferItFits) {
    const Fast_Paths_Scope on(true);
    const size_t bytes = 6 * LARGE_PAGE;
    Large_Buffer first = large_buffer(bytes);
    ASSERT_TRUE(on_large_pages(first));
    uint8_t* const at = first.get();
    first[0] = 0x42;
    first.reset();
    EXPECT_GE(thp_eligible(at), 0);                  // kept, not given back
    Large_Buffer again = large_buffer(bytes - 100);  // the same whole pages
    EXPECT_EQ(again.get(), at);
    EXPECT_EQ(again[0], 0x42);  // as its last user left it
    // Not for a larger buffer, nor for one it would hold more than twice over.
    Large_Buffer larger = large_buffer(bytes + LARGE_PAGE);
    EXPECT_NE(larger.get(), at);
    again.reset();
    Large_Buffer small = large_buffer(LARGE_BUFFER_THRESHOLD);
    ASSERT_TRUE(on_large_pages(small));
    EXPECT_NE(small.get(), at);
}

TEST(Large_Pages, AtMost64MiBOfMappingsAreKept) {
    const Fast_Paths_Scope on(true);
    const size_t bytes = size_t(16) << 20;
    std::vector<Large_Buffer> held;
    std::vector<const uint8_t*> where;
    for (int i = 0; i < 6; ++i) {
        held.push_back(large_buffer(bytes));
        ASSERT_TRUE(on_large_pages(held.back()));
        where.push_back(held.back().get());
    }
    held.clear();
    int still_mapped = 0;
    for (const uint8_t* p : where) still_mapped += thp_eligible(p) >= 0;
    EXPECT_LE(still_mapped, 4);  // 64 MiB of the 96
}

TEST(Large_Pages, AMappingIsGivenBackWhole) {
    const size_t bytes = 3 * LARGE_PAGE + 1;
    void* p = map_large_pages(bytes);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % LARGE_PAGE, 0u);
    static_cast<uint8_t*>(p)[bytes - 1] = 7;
    unmap_large_pages(p, bytes);
    EXPECT_EQ(thp_eligible(p), -1);  // no mapping left there, to the last page
    EXPECT_EQ(thp_eligible(static_cast<uint8_t*>(p) + bytes - 1), -1);
    EXPECT_EQ(map_large_pages(0), nullptr);
    EXPECT_EQ(map_large_pages(SIZE_MAX), nullptr);
}

}  // namespace
