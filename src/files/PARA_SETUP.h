// PARA_SETUP: key lookup in parameter files (INI files, identity files,
// waveform definition files). Every get starts again at the top of the file;
// the first occurrence of the key's characters in the comment- and
// block-stripped text wins.
#pragma once

#include <cstddef>
#include "files/TP.h"

namespace MOL {

class PARA_SETUP {
public:
    static constexpr size_t VALUE_SIZE = 1024;

    explicit PARA_SETUP(const char* file);
    // 1 and the value (cut to cap-1 characters) when the key occurs, else 0
    // with value untouched. A file that could not be opened finds no key.
    int get(const char* key, char* value, size_t cap = VALUE_SIZE);
    void kill();
    bool is_open() const { return reader_.is_open(); }

private:
    TP reader_;
};

}  // namespace MOL
