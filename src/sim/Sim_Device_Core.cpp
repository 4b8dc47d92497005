// Virtual module: EEPROM signature slots (C8 F5 / F6 / F7) and the stored-
// waveform load request (C8 F2), answered from the record the EEPROM block
// store keeps for that number.
#include "sim/Sim_Device_Core.h"

#include <cstring>

#include "files/Utilities.h"
#include "sim/Sim_EEPROM.h"
#include "sim/Sim_Handlers.h"
#include "sim/Virtual_Module.h"

namespace Sim {

namespace {

// Little-endian fields of the 128-byte record and of the 64-byte reply.
uint32_t le(const uint8_t* record, size_t at, size_t n) {
    return at >= 64 ? MOL::packet_field(record + 64, at - 64, n) : MOL::packet_field(record, at, n);
}

uint8_t slot_of(const uint8_t* p, size_t n) {
    return n > 2 ? p[2] : 0;
}

void signature_store(Virtual_Module& m, const uint8_t* p, size_t n) {
    auto& s = signature_slots(m);
    uint8_t* slot = s.slot[slot_of(p, n)];
    for (size_t i = 0; i < Signature_Slots::SIZE; ++i) slot[i] = 3 + i < n ? p[3 + i] : 0;
}

void signature_read(Virtual_Module& m, const uint8_t* p, size_t n) {
    m.reply(signature_slots(m).slot[slot_of(p, n)], Signature_Slots::SIZE);
}

void signature_apply(Virtual_Module& m, const uint8_t* p, size_t n) {
    signature_slots(m).applied_slot = slot_of(p, n);
}

// Field offsets of the stored record (first half: packet 1, second half:
// packet 2 at offset 64).
struct Load_Field {
    uint8_t reply_at, reply_size;
    uint8_t record_at, record_size;
};
constexpr Load_Field LOAD_FIELDS[] = {
    {1, 4, 64 + 9, 4},   // F1
    {5, 4, 64 + 13, 4},  // F2
    {9, 4, 64 + 17, 4},  // F3
    {13, 4, 11, 3},      // delay
    {17, 3, 5, 3},       // data length
    {20, 3, 14, 3},      // marker 1 start
    {23, 3, 17, 3},      // marker 1 width
    {31, 1, 32, 1},      // INTNP delay, low byte
};

void record_load(Virtual_Module& m, const uint8_t* p, size_t n) {
    uint8_t id = slot_of(p, n);
    signature_slots(m).loaded_record = id;
    uint8_t record[Sim_EEPROM::BLOCK] = {0};
    auto& eeprom = m.state<Sim_EEPROM>();
    auto it = eeprom.blocks.find(id);
    if (it != eeprom.blocks.end()) std::memcpy(record, it->second.data(), sizeof record);

    uint8_t* r = m.reply();
    for (const Load_Field& f : LOAD_FIELDS)
        MOL::put_packet_field(r, f.reply_at, f.reply_size, le(record, f.record_at, f.record_size));
    MOL::put_packet_field(r, 26, 4, id);
    uint32_t length = le(record, 5, 3), page = le(record, 8, 3);
    r[30] = static_cast<uint8_t>(page ? (length + page - 1) / page : 0);
}

}  // namespace

Signature_Slots& signature_slots(Virtual_Module& m) {
    return m.state<Signature_Slots>();
}

ZEVRA_SIM_COMMAND("stored record load", record_load);
ZEVRA_SIM_COMMAND("signature slot set", signature_store);
ZEVRA_SIM_COMMAND("signature slot get", signature_read);
ZEVRA_SIM_COMMAND("signature slot update", signature_apply);

}  // namespace Sim
