/*
 * Turns the endpoint-1 entries of a module's receive list into hex strings, in order of arrival,
 * and skips the other kinds.
 */
#include "support/Core_Wire.h"

#include <cstdio>

#include "sim/Virtual_Module.h"

namespace zevra_test {

std::vector<std::string> ep1_packets(const Sim::Virtual_Module& m) {
    std::vector<std::string> out;
    for (const Sim::Received& r : m.received()) {
        if (r.kind != Sim::Received::EP1) continue;
        size_t n = r.data.size();
        bool full = n == Sim::Virtual_Module::REPLY_SIZE;
        // Stopping at one byte makes a full packet of zeros read "00/64".
        if (full)
            while (n > 1 && r.data[n - 1] == 0) --n;
        std::string s;
        for (size_t i = 0; i < n; ++i) {
            char b[4];
            std::snprintf(b, sizeof b, "%s%02X", i ? " " : "", r.data[i]);
            s += b;
        }
        if (full) s += "/64";
        out.push_back(s);
    }
    return out;
}

}  // namespace zevra_test
