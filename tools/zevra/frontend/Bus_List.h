// The modules on the bus as `zevra list` shows them: one row per device with
// a Zevra vendor id or an unprogrammed FX2, in bus order, with the family
// (the API class and `zevra shell` family) that drives it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace MOL {

struct Bus_Row {
    uint16_t vid = 0;
    uint16_t pid = 0;
    bool programmed = false;  // false: an FX2 without firmware (no identity)
    bool opened = false;      // the device could be opened for transfers
    bool busy = false;        // not opened: another process holds it (no identity)
    uint32_t sn = 0, cat = 0, subcat = 0, aux = 0;
    std::string name;    // "" when the module reported none
    std::string family;  // awg, dsm, dst, dsm2, syn, wm, fhm or "unknown"
};

// The line `zevra list` prints for a row.
std::string bus_line(const Bus_Row& row);

// Walks the bus. False, with the reason, when ZEVRA_SIM was refused (the
// virtual bus has then already said what is wrong on standard error).
bool bus_rows(std::vector<Bus_Row>& rows, std::string& why);

// After a binding that found no module: "1 module on the bus is in use by
// another process" when the bus holds busy modules (one of them may be the
// one asked for), else "".
std::string busy_note();

}  // namespace MOL
