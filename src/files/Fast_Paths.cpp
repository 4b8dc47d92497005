#include "files/Fast_Paths.h"

#include <cstdlib>
#include <cstring>

namespace MOL {

namespace detail {

std::atomic<int8_t> fast_paths_state{-1};

bool fast_paths_from_environment() {
    const char* fast = std::getenv("ZEVRA_FAST_PATHS");
    const char* word_path = std::getenv("ZEVRA_WORD_PATH");
    const bool off = (fast != nullptr && std::strcmp(fast, "0") == 0) ||
                     (word_path != nullptr && std::strcmp(word_path, "walk") == 0);
    int8_t unread = -1;
    // A set_fast_paths that came first wins.
    fast_paths_state.compare_exchange_strong(unread, off ? 0 : 1, std::memory_order_relaxed);
    return fast_paths_state.load(std::memory_order_relaxed) != 0;
}

}  // namespace detail

void set_fast_paths(bool on) {
    detail::fast_paths_state.store(on ? 1 : 0, std::memory_order_relaxed);
}

}  // namespace MOL
