// Named sets of kernels chosen at run time. A fast path whose inner loops
// come in several builds (portable, one per instruction set) lists them as
// offers: each set with whether this processor runs it and whether it should
// take it unasked. The path takes the last set it should take, unless a test
// or a measurement names another (use); every set of one path gives the same
// results, so the choice changes only the time.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstring>
#include <vector>

namespace MOL {

// K is a struct of function pointers with a `name`.
template <typename K>
class Kernel_Sets {
  public:
    struct Offer {
        const K* kernels;
        bool (*runs)();    // whether this processor runs the set at all
        bool (*prefer)();  // whether the set is a good choice here (null: when it runs)
    };

    template <size_t N>
    explicit Kernel_Sets(const Offer (&offers)[N]) : offers_(offers), count_(N) {
        const K* best = offers_[0].kernels;
        for (size_t i = 0; i < count_; ++i)
            if (offers_[i].runs() && (offers_[i].prefer == nullptr || offers_[i].prefer()))
                best = offers_[i].kernels;
        preferred_ = best;
    }

    // The sets this processor runs, in the order offered.
    std::vector<const K*> runnable() const {
        std::vector<const K*> sets;
        for (size_t i = 0; i < count_; ++i)
            if (offers_[i].runs()) sets.push_back(offers_[i].kernels);
        return sets;
    }
    // The processor's choice: the last offer it runs and should take.
    const K& preferred() const { return *preferred_; }
    // The set named by use, or null.
    const K* chosen() const { return chosen_.load(std::memory_order_relaxed); }
    const K& current() const {
        const K* k = chosen();
        return k != nullptr ? *k : *preferred_;
    }
    // Takes the named set from now on; null goes back to the processor's
    // choice. False, and nothing changed, when this processor does not run a
    // set of that name.
    bool use(const char* name) {
        if (name == nullptr) {
            chosen_.store(nullptr, std::memory_order_relaxed);
            return true;
        }
        for (size_t i = 0; i < count_; ++i)
            if (std::strcmp(offers_[i].kernels->name, name) == 0 && offers_[i].runs()) {
                chosen_.store(offers_[i].kernels, std::memory_order_relaxed);
                return true;
            }
        return false;
    }

  private:
    const Offer* offers_;
    size_t count_;
    const K* preferred_ = nullptr;
    std::atomic<const K*> chosen_{nullptr};
};

}  // namespace MOL
