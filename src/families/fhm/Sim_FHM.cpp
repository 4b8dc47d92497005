/*
 * Plays the module's side of the download and the gain commands, keeping the results in the
 * module's Sim_FHM state for tests to read. The two handlers registered at the end ignore other
 * product ids and packets under 3 bytes.
 */
#include "families/fhm/Sim_FHM.h"

#include "sim/Sim_Handlers.h"
#include "sim/Virtual_Module.h"

namespace Sim {

namespace {

constexpr uint8_t GAIN = USB::ep1_extended_byte("module-specific control"),
                  GAIN_I = USB::ep1_sub("module-specific 1 (AVC, LADCC, I gain)"),
                  GAIN_Q = USB::ep1_sub("module-specific 2 (DCTL, LADLY, Q gain)");
enum Type : uint8_t { FIRST = 0, MIDDLE = 1, LAST = 2, ONLY = 3 };

bool is_fhm(const Virtual_Module& m) {
    return m.identity().pid == Sim_FHM::PID;
}

void table_packet(Virtual_Module& m, const uint8_t* data, size_t n) {
    // The length test also keeps n - 3 below from wrapping. Bits 2 and up of byte 0 must be zero,
    // so only values 0 to 3 pass.
    if (!is_fhm(m) || n < 3 || (data[0] >> 2) != 0) return;
    Sim_FHM& f = m.state<Sim_FHM>();
    const uint8_t type = data[0] & 3;
    size_t count = static_cast<size_t>(data[1]) | (static_cast<size_t>(data[2]) << 8);
    // A count larger than the data received is cut to what arrived.
    if (count > n - 3) count = n - 3;
    ++f.packets;
    if (type == FIRST || type == ONLY) f.table.clear();
    f.table.insert(f.table.end(), data + 3, data + 3 + count);
    if (type == LAST || type == ONLY) ++f.streams;
}

void gains(Virtual_Module& m, const uint8_t* p, size_t n) {
    if (!is_fhm(m) || n < 3 || p[0] != GAIN) return;
    Sim_FHM& f = m.state<Sim_FHM>();
    if (p[1] == GAIN_I)
        f.gain_i = p[2];
    else if (p[1] == GAIN_Q)
        f.gain_q = p[2];
    else
        return;
    // Reached only when a gain was stored; other subcommands return earlier.
    ++f.gain_requests;
}

}  // namespace

std::vector<uint32_t> Sim_FHM::words() const {
    std::vector<uint32_t> out;
    // Six bytes give one word; the last two are left out.
    for (size_t i = 0; i + 4 <= table.size(); i += 4)
        out.push_back(table[i] | (table[i + 1] << 8) | (table[i + 2] << 16) |
                      (static_cast<uint32_t>(table[i + 3]) << 24));
    return out;
}

ZEVRA_SIM_EP2(table_packet);
ZEVRA_SIM_EP1_OBSERVER(gains);

}  // namespace Sim
