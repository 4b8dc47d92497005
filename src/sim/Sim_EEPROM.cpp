// The EEPROM of the virtual module.
#include "sim/Sim_EEPROM.h"

#include <cstring>

#include "sim/Sim_Handlers.h"

namespace Sim {

namespace {

constexpr uint32_t HALF = Sim_EEPROM::BLOCK / 2;

Sim_EEPROM& eeprom(Virtual_Module& m) {
    return m.state<Sim_EEPROM>();
}
uint8_t arg(const uint8_t* p, size_t n, size_t i) {
    return i < n ? p[i] : 0;
}

void presence(Virtual_Module& m, const uint8_t*, size_t) {
    m.reply()[1] = eeprom(m).present ? 1 : 0;
}

// One of the two data packets that follow C8 F0 b.
void block_half(Virtual_Module& m, const uint8_t* p, size_t n) {
    Sim_EEPROM& e = eeprom(m);
    // The first packet creates a block that is not stored yet, filled with zeros, so a second half
    // that never comes reads as zeros there.
    auto& block = e.blocks[e.write_block];
    // Half 0 lands at offset 0 and half 1 at 64. A longer packet is cut, and a shorter one leaves
    // the rest of its half as it was.
    if (e.write_half < 2) std::memcpy(block.data() + e.write_half * HALF, p, n < HALF ? n : HALF);
    ++e.write_half;
}

void block_write(Virtual_Module& m, const uint8_t* p, size_t n) {
    Sim_EEPROM& e = eeprom(m);
    if (!e.present) return;
    e.write_block = arg(p, n, 2);
    e.write_half = 0;
    // The block number and the half counter are set before the claim because block_half takes its
    // destination from them.
    claim_ep1(m, 2, block_half);
}

void block_read(Virtual_Module& m, const uint8_t* p, size_t n) {
    Sim_EEPROM& e = eeprom(m);
    if (!e.present) return;
    auto it = e.blocks.find(arg(p, n, 2));
    if (it == e.blocks.end()) {
        // A block never written still gets two replies, as a stored one does.
        m.reply();
        m.queue_reply(nullptr, 0);
        return;
    }
    m.reply(it->second.data(), HALF);
    m.queue_reply(it->second.data() + HALF, HALF);
}

}  // namespace

ZEVRA_SIM_COMMAND("EEPROM presence", presence);
ZEVRA_SIM_COMMAND("EEPROM block write", block_write);
ZEVRA_SIM_COMMAND("EEPROM block read", block_read);

}  // namespace Sim
