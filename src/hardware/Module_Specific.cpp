#include "hardware/Module_Specific.h"

#include "hardware/Module_FPGA.h"
#include "log/MY_LOG.h"
#include "usb/UIDC2.h"
#include "usb/EP1_Commands.h"

namespace MOL {

namespace {
constexpr uint32_t SPECIFIC_CMD = USB::ep1_byte("module-specific 1 (AVC, LADCC, I gain)");
constexpr Fpga_Field DST_RESET{43, 0, 2}, DST_RESET_A{43, 0, 1}, DST_RESET_B{43, 1, 1},
    DST_IQ_A{43, 2, 1}, DST_IQ_B{43, 3, 1}, DST_MODSEL_A{43, 6, 1}, DST_MODSEL_B{43, 7, 1},
    DST_SYNC{44, 0, 2}, DST_SYNC_A{44, 0, 1}, DST_SYNC_B{44, 1, 1}, SYNCI_DELAY{24, 2, 2};
constexpr uint8_t RZ_REG = 46, RZ_FIRST_BIT = 6;
}  // namespace

Module_Specific::Module_Specific(USB::UIDC2& usb, MY_LOG& log, Module_FPGA& fpga)
    : usb_(usb), log_(log), fpga_(fpga) {}

void Module_Specific::DST_set_reset(bool on) {
    fpga_.field_set(DST_RESET, on ? 3 : 0);
}
void Module_Specific::DST_set_reset_A(bool on) {
    fpga_.field_set(DST_RESET_A, on);
}
void Module_Specific::DST_set_reset_B(bool on) {
    fpga_.field_set(DST_RESET_B, on);
}
void Module_Specific::DST_set_IQ_A(bool on) {
    fpga_.field_set(DST_IQ_A, on);
}
void Module_Specific::DST_set_IQ_B(bool on) {
    fpga_.field_set(DST_IQ_B, on);
}
void Module_Specific::DST_set_modsel_A(bool on) {
    fpga_.field_set(DST_MODSEL_A, on);
}
void Module_Specific::DST_set_modsel_B(bool on) {
    fpga_.field_set(DST_MODSEL_B, on);
}
void Module_Specific::DST_sync(bool on) {
    fpga_.field_set(DST_SYNC, on ? 3 : 0);
}
void Module_Specific::DST_sync() {
    DST_sync(true);
    DST_sync(false);
}
void Module_Specific::DST_sync_A() {
    fpga_.field_pulse(DST_SYNC_A);
}
void Module_Specific::DST_sync_B() {
    fpga_.field_pulse(DST_SYNC_B);
}

// Channel 0 is bit 6 and channel 1 is bit 7 of the register; channel must stay below 2 to remain
// inside its eight bits.
void Module_Specific::RZ(uint32_t channel, bool on) {
    fpga_.field_set(Fpga_Field{RZ_REG, static_cast<uint8_t>(RZ_FIRST_BIT + channel), 1}, on);
}

void Module_Specific::dsm_kb_4_dds_synci_delay(uint32_t d) {
    fpga_.field_set(SYNCI_DELAY, d & 3);
    log_.log_report(static_cast<int32_t>(d), "Synci_Delay: %d\n");
}

// Takes at most three values, since words has four slots and the first holds sub.
void Module_Specific::specific(uint32_t sub, const uint32_t* values, uint32_t n) {
    uint32_t words[4] = {sub, 0, 0, 0};
    for (uint32_t i = 0; i < n && i < 3; ++i) words[i + 1] = values[i];
    usb_.write_EP1(SPECIFIC_CMD, words, n + 1);
}

void Module_Specific::channel_setting(uint32_t sub, uint32_t channel, uint32_t value) {
    // Sent low byte first: 0x1234 becomes 0x34, 0x12. Bits above 15 are dropped.
    const uint32_t v[3] = {channel, value & 0xFF, (value >> 8) & 0xFF};
    specific(sub, v, 3);
}

void Module_Specific::value_setting(uint32_t sub, uint32_t value) {
    const uint32_t v[2] = {value & 0xFF, (value >> 8) & 0xFF};
    specific(sub, v, 2);
}

void Module_Specific::AVC(uint32_t channel, uint32_t value) {
    channel_setting(0x01, channel, value);
}
void Module_Specific::DCTL(uint32_t channel, uint32_t value) {
    channel_setting(0x02, channel, value);
}
void Module_Specific::awg_ke_ladcc(uint32_t value) {
    value_setting(0x01, value);
}
void Module_Specific::awg_ke_ladly(uint32_t value) {
    value_setting(0x02, value);
}
void Module_Specific::awg_ke_lddduty(uint32_t value) {
    value_setting(0x03, value);
}
void Module_Specific::awg_ke_lddoc(uint32_t value) {
    value_setting(0x04, value);
}

}  // namespace MOL
