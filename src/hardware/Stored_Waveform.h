// Stored waveform records in the module EEPROM: the two 64-byte packets the
// host sends after C8 F0 id 00, the read-back (C8 F1) and the load reply
// (C8 F2). Multi-byte fields are little-endian. The layouts are tables walked
// by pack_stored_waveform / log_stored_waveform / log_stored_waveform_load.
#pragma once

#include <cstddef>
#include <cstdint>

#include "files/Utilities.h"  // packet_field, put_packet_field

namespace MOL {

class MY_LOG;

// The values a record carries, in the order of the packet layout.
struct Stored_Waveform_Fields {
    uint32_t clock_100mhz = 0;  // packet 1 byte 0
    uint32_t mark = 0xAA55;     // bytes 1-2: 0x55, 0xAA
    uint32_t code = 0;
    uint32_t data_length = 0;
    uint32_t upage_size = 0;
    uint32_t delay = 0;
    uint32_t marker_start[3] = {0, 0, 0};
    uint32_t marker_width[3] = {0, 0, 0};
    uint32_t intnp_delay = 0;
    uint32_t hw_control = 0;  // register 43 AND 0x0C
    uint32_t loop_count = 0;
    uint8_t signature[4] = {0, 0, 0, 0};  // bytes 48-51 (52-55 stay 0)
    uint8_t cntrl[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    uint32_t reset_t[3] = {0, 0, 0};
    uint32_t chirp[3] = {0, 0, 0};
};

constexpr size_t STORED_WAVEFORM_PACKET = PACKET_SIZE;

// Clock byte of packet 1: integer part of (clock in Hz * 1.001 / 100 MHz).
uint32_t stored_waveform_clock(double hz);

void pack_stored_waveform(const Stored_Waveform_Fields& f, uint8_t* packet1, uint8_t* packet2);
// Writes the read-back report of record id from the two packets.
void log_stored_waveform(MY_LOG& log, int16_t id, const uint8_t* packet1, const uint8_t* packet2);
// Writes the report of the module's answer to the load request.
void log_stored_waveform_load(MY_LOG& log, int16_t id, const uint8_t* reply);

}  // namespace MOL
