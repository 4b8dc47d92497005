// How far a download got, in the units its family streams to the module
// (the AWG's RAM streams, the DSM's passes, the WM's bit planes). The family
// names the unit and the total when it starts streaming and marks each unit
// as it ends; a unit counts as sent only while no transfer has been dropped
// since the start (a stopped connection drops the rest), so `sent` is the
// number of units the module received whole.
#pragma once

#include <cstdint>

namespace MOL {

struct Download_Tally {
    const char* unit = nullptr;  // plural noun; nullptr while nothing is counted
    uint32_t total = 0;
    uint32_t sent = 0;
    uint32_t dropped_at_begin = 0;

    void clear() { *this = Download_Tally{}; }
    // dropped: the connection's count of dropped transfers, now.
    void begin(const char* u, uint32_t n, uint32_t dropped) {
        unit = u;
        total = n;
        sent = 0;
        dropped_at_begin = dropped;
    }
    void unit_done(uint32_t dropped) {
        if (unit != nullptr && dropped == dropped_at_begin && sent < total) ++sent;
    }
};

}  // namespace MOL
