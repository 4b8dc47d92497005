/*
 * Plays the WM module's side of a download: it stores gated plane packets, counts falling register
 * bits and reports phases for the current timing setting. Packets fill the plane memories, from
 * which samples are rebuilt on request. Register writes feed the edge counters, and a timing write
 * also refreshes the phase register.
 */
#include "families/wm/Sim_WM.h"

#include "sim/Sim_FPGA.h"
#include "sim/Sim_Handlers.h"
#include "sim/Virtual_Module.h"

namespace Sim {

namespace {

constexpr uint8_t FPGA_ACCESS = USB::ep1_byte("FPGA register write"),
                  SFR_WRITE = USB::ep1_sub("FPGA register write");
constexpr uint8_t GATE = 11, TIMING = 14, HSR_PHASES = 12;
constexpr uint8_t GATE_RUN = 1, GATE_DOWNLOAD = 4;
enum Type : uint8_t { FIRST = 0, MIDDLE = 1, LAST = 2, ONLY = 3 };

struct Layout {
    uint32_t phases, bits, low_bit, samples;
};
// Both layouts use all 48 planes, 4 x 12 or 8 x 6. A full plane holds 4096 / 4 = 1024 bits (128
// bytes) or 2048 / 8 = 256 bits (32 bytes).
constexpr Layout FOUR{4, 12, 0, 4096};
constexpr Layout EIGHT{8, 6, 6, 2048};

// With the default tables, SFR 14 at 0x24 selects tsel0 2 and tsel2 1, so HSR 12 reads 0x94. A
// changed table shows only after the next call.
void update_phases(Virtual_Module& m) {
    Sim_WM& w = m.state<Sim_WM>();
    const uint8_t tc = m.state<Sim_FPGA>().sfr[TIMING];
    const uint8_t t0 = (tc >> 4) & 3, t2 = (tc >> 2) & 3;
    m.state<Sim_FPGA>().hsr[HSR_PHASES] =
        static_cast<uint8_t>(((w.tsel0_phase[t0] & 0xF) << 4) | (w.tsel2_phase[t2] & 0xF));
}

void plane_packet(Virtual_Module& m, const uint8_t* data, size_t n) {
    if (!is_wm(m) || n < 3) return;
    Sim_WM& w = m.state<Sim_WM>();
    const uint8_t gate = m.state<Sim_FPGA>().sfr[GATE];
    if ((gate & GATE_RUN) || !(gate & GATE_DOWNLOAD)) {
        ++w.ungated_packets;
        return;
    }
    const uint32_t p = data[0] >> 2;
    const uint8_t type = data[0] & 3;
    size_t count = static_cast<size_t>(data[1]) | (static_cast<size_t>(data[2]) << 8);
    // The count in the header may exceed what arrived; without this limit the insert would read
    // past the packet.
    if (count > n - 3) count = n - 3;
    if (p >= Sim_WM::PLANES) return;
    ++w.packets;
    if (type == FIRST || type == ONLY) w.plane[p].clear();
    w.plane[p].insert(w.plane[p].end(), data + 3, data + 3 + count);
    if (type == LAST || type == ONLY) ++w.streams;
}

void register_edges(Virtual_Module& m, const uint8_t* p, size_t n) {
    if (!is_wm(m) || n < 4 || p[0] != FPGA_ACCESS || p[1] != SFR_WRITE || p[2] >= Sim_WM::REGS)
        return;
    Sim_WM& w = m.state<Sim_WM>();
    // Edges are found against the last value written here: 0x0F followed by 0x0A counts one fall
    // each for bits 0 and 2.
    const uint8_t reg = p[2], before = w.last_sfr[reg], after = p[3];
    for (int b = 0; b < 8; ++b)
        if ((before >> b & 1) && !(after >> b & 1)) ++w.falls[reg][b];
    w.last_sfr[reg] = after;
    // The phases are computed from SFR 14 as Sim_FPGA holds it, not from this packet, so the write
    // must already be stored there.
    if (reg == TIMING) update_phases(m);
}

// Gives HSR 12 a valid value before the first timing write.
void on_create(Virtual_Module& m) {
    if (is_wm(m)) update_phases(m);
}

}  // namespace

bool is_wm(const Virtual_Module& m) {
    return m.identity().pid == Sim_WM::PID;
}

// Consecutive samples rotate through the phases. In the four-phase layout sample 9 is phase 1,
// index 2: its bits come from bit 2 of byte 0 in planes 1, 5, 9 up to 45, lowest first. Bytes a
// plane has not received read as zero.
uint32_t Sim_WM::sample(uint32_t i, bool eight_phase) const {
    const Layout& l = eight_phase ? EIGHT : FOUR;
    const uint32_t b = i % l.phases, index = i / l.phases;
    uint32_t v = 0;
    for (uint32_t r = 0; r < l.bits; ++r) {
        const std::vector<uint8_t>& bytes = plane[l.phases * r + b];
        if (index / 8 >= bytes.size()) continue;
        v |= ((bytes[index / 8] >> (index % 8)) & 1u) << (r + l.low_bit);
    }
    return v;
}

std::vector<uint32_t> Sim_WM::samples(bool eight_phase) const {
    const Layout& l = eight_phase ? EIGHT : FOUR;
    std::vector<uint32_t> out;
    out.reserve(l.samples);
    for (uint32_t i = 0; i < l.samples; ++i) out.push_back(sample(i, eight_phase));
    return out;
}

ZEVRA_SIM_EP2(plane_packet);
ZEVRA_SIM_EP1_OBSERVER(register_edges);
ZEVRA_SIM_ON_CREATE(on_create);

}  // namespace Sim
