// PARA_SETUP: key lookup in parameter files (INI files, identity files,
// waveform definition files). Every get starts again at the top of the file;
// the first occurrence of the key's characters in the comment- and
// block-stripped text wins.
//
// A caller that knows the keys it will ask for can name them first with
// prefetch: one pass over the file then finds all of them (and stops as soon
// as every one is found), and the gets for those keys are answered from what
// that pass saw, with the same results as separate lookups. The file is not
// read again unless a get asks for a key the pass was not given. A caller
// that asks for the same keys in many files makes them a PARA_KEYS once,
// whose search tables then serve every file, and asks for each by its index.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "files/TP.h"

namespace MOL {

// A list of keys with the tables one prefetch pass searches with: the keys
// by their last character and the pairs of characters that end one.
class PARA_KEYS {
  public:
    static constexpr size_t NONE = static_cast<size_t>(-1);

    // Repeated keys are kept once (at their first place).
    explicit PARA_KEYS(const std::vector<std::string>& keys);
    size_t size() const { return keys_.size(); }
    const std::string& key(size_t i) const { return keys_[i]; }
    // The index of key, or NONE.
    size_t index_of(const char* key) const;

  private:
    friend class PARA_SETUP;

    std::vector<std::string> keys_;
    size_t longest_ = 0;
    // The non-empty keys by last character: ending_[first_[c] .. first_[c+1]),
    // each with the character before its last (-1: a one-character key).
    struct Ending {
        uint32_t key;
        int32_t before;
    };
    std::vector<uint32_t> first_;
    std::vector<Ending> ending_;
    std::vector<uint64_t> pair_ends_;  // 65536 bits: (before << 8 | last)
};

class PARA_SETUP {
  public:
    static constexpr size_t VALUE_SIZE = 1024;

    explicit PARA_SETUP(const char* file);
    // 1 and the value (cut to cap-1 characters) when the key occurs, else 0
    // with value untouched. A file that could not be opened finds no key.
    int get(const char* key, char* value, size_t cap = VALUE_SIZE);
    // get of the i-th key of the last prefetch's PARA_KEYS (0 when there is
    // none or i is beyond it).
    int get(size_t i, char* value, size_t cap = VALUE_SIZE);
    // Looks the keys up in one pass (nothing with the fast paths off: every
    // get then reads the file again). The PARA_KEYS must outlive the gets.
    void prefetch(const PARA_KEYS& keys);
    void prefetch(const std::vector<std::string>& keys);
    void kill();
    bool is_open() const { return reader_.is_open(); }

  private:
    // What one key's lookup found: whether it occurs (before the end of the
    // input) and the rest of its line, as get reads it into its buffer.
    struct Found {
        uint8_t found = 0;
        uint8_t searching = 1;
        std::string rest;
    };
    int answer(const char* rest, char* value, size_t cap) const;
    void to_top();  // the rewind a prefetch left pending
    void search(const PARA_KEYS& keys, std::vector<Found>& found);

    TP reader_;
    std::unique_ptr<PARA_KEYS> own_keys_;  // made by prefetch of a plain list
    const PARA_KEYS* keys_ = nullptr;      // of the last prefetch
    std::vector<Found> prefetched_;        // by index in keys_; empty: none
    bool rewind_pending_ = false;          // prefetch left the reader where its pass ended
};

}  // namespace MOL
