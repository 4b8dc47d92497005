// PARA_SETUP: key lookup in parameter files (INI files, identity files,
// waveform definition files). Every get starts again at the top of the file;
// the first occurrence of the key's characters in the comment- and
// block-stripped text wins.
//
// A caller that knows the keys it will ask for can name them first with
// prefetch: one pass over the file then finds all of them (and stops as soon
// as every one is found), and the gets for those keys are answered from what
// that pass saw, with the same results as separate lookups. The file is not
// read again unless a get asks for a key the pass was not given.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "files/TP.h"

namespace MOL {

class PARA_SETUP {
  public:
    static constexpr size_t VALUE_SIZE = 1024;

    explicit PARA_SETUP(const char* file);
    // 1 and the value (cut to cap-1 characters) when the key occurs, else 0
    // with value untouched. A file that could not be opened finds no key.
    int get(const char* key, char* value, size_t cap = VALUE_SIZE);
    // Looks the keys up in one pass (nothing with the fast paths off: every
    // get then reads the file again).
    void prefetch(const std::vector<std::string>& keys);
    void kill();
    bool is_open() const { return reader_.is_open(); }

  private:
    // What one key's lookup found: whether it occurs (before the end of the
    // input) and the rest of its line, as get reads it into its buffer.
    struct Found {
        std::string key;
        int found = 0;
        std::string rest;
    };
    int answer(const char* rest, char* value, size_t cap) const;
    void to_top();  // the rewind a prefetch left pending

    TP reader_;
    std::vector<Found> prefetched_;
    bool rewind_pending_ = false;  // prefetch left the reader where its pass ended
};

}  // namespace MOL
