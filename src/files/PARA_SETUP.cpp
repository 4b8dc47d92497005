#include "files/PARA_SETUP.h"

#include "files/Utilities.h"

namespace MOL {

PARA_SETUP::PARA_SETUP(const char* file) : reader_(file, TP_R, TP_BLK | TP_EOL, 16384, ';', '{', '}') {}

int PARA_SETUP::get(const char* key, char* value, size_t cap) {
    // A file that could not be opened holds no key; rewinding it would only
    // repeat the open failure.
    if (!reader_.is_open() || !key) return 0;
    reader_.seek_text(key);
    // Also when the key's last character is the file's last byte.
    if (reader_.END_F) {
        reader_.rewind();
        return 0;
    }
    char rest[VALUE_SIZE];
    reader_.getstrz(rest, sizeof rest, "\r\n");
    reader_.rewind();
    const char* p = rest;
    while (*p == ' ' || *p == '\t' || *p == '=') ++p;
    if (value && cap > 0) bounded_copy(value, cap, p);
    return 1;
}

void PARA_SETUP::kill() { reader_.kill(); }

}  // namespace MOL
