// The virtual module's EEPROM signature slots and its answer to the stored-
// waveform load request, for tests to inspect.
//
//   C8 F5 s b0..b7   stores the 8 bytes in slot s
//   C8 F6 s          answers with slot s in reply bytes 0..7
//   C8 F7 s          applies slot s (recorded in applied_slot)
//   C8 F2 id         loads stored record id (kept by the EEPROM block store,
//                    C8 F0 / C8 F1) and answers with the load reply:
//                    1-4 F1, 5-8 F2, 9-12 F3, 13-16 delay, 17-19 data length,
//                    20-22 marker 1 start, 23-25 marker 1 width, 26-29 id,
//                    30 page count (data length over the record's uPage size,
//                    rounded up), 31 INTNP delay low byte.
#pragma once

#include <cstdint>

namespace Sim {

class Virtual_Module;

struct Signature_Slots {
    static constexpr int SLOTS = 256;
    static constexpr int SIZE = 8;
    uint8_t slot[SLOTS][SIZE] = {};
    int applied_slot = -1;   // last slot named by C8 F7, -1 before any
    int loaded_record = -1;  // last record named by C8 F2, -1 before any
};

Signature_Slots& signature_slots(Virtual_Module& m);

}  // namespace Sim
