// The one switch over every fast path of the library. Each fast path (the text
// reader's byte runs, the generator's sample series and its vector kernels,
// the AWG download's fast words, the SRAM port's packet copy, ...) sits beside
// the straightforward reference it must equal, and takes the reference instead
// while the switch is off, so that tests and measurements can compare the two
// in one process.
//
// On by default; ZEVRA_FAST_PATHS=0 in the environment turns it off for the
// process (read at the first query), set_fast_paths changes it at any time.
// ZEVRA_WORD_PATH=walk, the older spelling, turns it off as well.
#pragma once

#include <atomic>
#include <cstdint>

namespace MOL {

namespace detail {
// -1 until the environment has been read, then 0 (off) or 1 (on).
extern std::atomic<int8_t> fast_paths_state;
bool fast_paths_from_environment();
}  // namespace detail

// Whether the fast paths are on.
inline bool fast_paths() {
    const int8_t s = detail::fast_paths_state.load(std::memory_order_relaxed);
    return s < 0 ? detail::fast_paths_from_environment() : s != 0;
}

// Turns every fast path on or off for the whole process.
void set_fast_paths(bool on);

// Restores the switch for the scope of a test or a measurement.
class Fast_Paths_Scope {
  public:
    explicit Fast_Paths_Scope(bool on) : saved_(fast_paths()) { set_fast_paths(on); }
    ~Fast_Paths_Scope() { set_fast_paths(saved_); }
    Fast_Paths_Scope(const Fast_Paths_Scope&) = delete;
    Fast_Paths_Scope& operator=(const Fast_Paths_Scope&) = delete;

  private:
    bool saved_;
};

}  // namespace MOL
