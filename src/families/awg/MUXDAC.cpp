/*
 * Drives the DAC select and reset lines by one of two routes, picked at every call from
 * is_fpga_exist: register fields, or endpoint-1 messages built by message(). The members dac_sel
 * and dac_reset change only on the message route.
 */
#include "families/awg/MUXDAC.h"

#include "files/MODULE_ID.h"
#include "hardware/Module_FPGA.h"
#include "usb/UIDC2.h"
#include "usb/EP1_Commands.h"

namespace MOL::AWG {

namespace {
constexpr uint32_t MSG_DAC_SELECT = USB::ep1_byte("DAC select");
constexpr uint32_t MSG_DAC_RESET = USB::ep1_byte("DAC reset");
constexpr Fpga_Field DAC_SEL{46, 0, 2};
constexpr Fpga_Field DAC_SEL_B{47, 2, 2};
constexpr Fpga_Field DAC_RESET{25, 5, 1};
}  // namespace

MUXDAC::MUXDAC(USB::UIDC2& usb, Module_FPGA& fpga, const uint32_t& module_id)
    : usb_(usb), fpga_(fpga), module_id_(module_id) {}

// One full endpoint-1 frame: the opcode, the value's low byte, zeros.
void MUXDAC::message(uint32_t opcode, uint32_t value) {
    uint32_t words[64] = {0};
    words[0] = value & 0xFF;
    usb_.write(opcode, words);
}

void MUXDAC::DAC_select(uint32_t sel) {
    if (!fpga_.is_fpga_exist) {
        message(MSG_DAC_SELECT, sel);
        dac_sel = sel & 3;
        return;
    }
    fpga_.field_set(DAC_SEL, sel & 3);
    if (module_id_ == AWG_KD) fpga_.field_set(DAC_SEL_B, sel & 3);
}

void MUXDAC::DAC_select_offset(uint32_t offset) {
    // The offset counts from the selection read back from DAC_SEL, so DAC_select comes first; on
    // AWG_KD a later DAC_select overwrites the result. The mask wraps the sum: selection 2 with
    // offset 3 gives 5 & 3 = 1.
    fpga_.field_set(DAC_SEL_B, (offset + fpga_.field_get(DAC_SEL)) & 3);
}

void MUXDAC::DAC_reset(uint32_t on) {
    if (!fpga_.is_fpga_exist) {
        message(MSG_DAC_RESET, on);
        dac_reset = on & 1;
        return;
    }
    fpga_.field_set(DAC_RESET, on != 0 ? 1 : 0);
}

}  // namespace MOL::AWG
