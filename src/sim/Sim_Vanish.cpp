// Entry key "vanish=N": the module leaves the bus after the N-th endpoint-2
// data packet it takes, as a module unplugged in the middle of a download
// (e.g. ZEVRA_SIM=AWG_KE:7:vanish=3). Every later transfer to it fails.
#include <cstdlib>
#include <string>

#include "sim/Sim_Handlers.h"

namespace {

struct Vanish_Count {
    unsigned long packets = 0;
};

unsigned long vanish_after(const std::string& v) {
    char* end = nullptr;
    const unsigned long n = std::strtoul(v.c_str(), &end, 10);
    return v.empty() || *end != '\0' ? 0 : n;
}

bool vanish_valid(const std::string& v) { return vanish_after(v) > 0; }

void count_packet(Sim::Virtual_Module& m, const uint8_t*, size_t) {
    const auto it = m.identity().options.find("vanish");
    if (it == m.identity().options.end()) return;
    if (++m.state<Vanish_Count>().packets == vanish_after(it->second)) m.detach();
}

}  // namespace

ZEVRA_SIM_ENTRY_KEY("vanish", vanish_valid);
ZEVRA_SIM_EP2(count_packet);
