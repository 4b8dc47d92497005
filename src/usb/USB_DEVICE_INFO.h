// Identity a module reports in its device information (command 0xFD).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace USB {

struct USB_DEVICE_INFO {
    std::string name;
    std::string alias;
    uint32_t cat = 0;
    uint32_t subcat = 0;
    uint32_t aux = 0;
    uint32_t sn = 0;

    // Empties name and alias (the numbers stay as last read).
    void clear_text() {
        name.clear();
        alias.clear();
    }
    void clear() { *this = USB_DEVICE_INFO(); }
    void debugdump(FILE* f) const;
};

}  // namespace USB
