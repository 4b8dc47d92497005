/*
 * Builds the components around one shared connection and log, and exchanges stored-waveform
 * records with the module's EEPROM. Storing gathers the current state of the components into one
 * set of fields, packs it into two packets and sends them after a request. Reading back and
 * loading send a request too, but hand what arrives only to the log, leaving the host's waveform
 * fields as they were. Each exchange relies on its writes and reads staying in this order on
 * endpoint 1.
 */
#include "hardware/DEVICE.h"

#include "signature/SIGNATURE.h"
#include "usb/EP1_Commands.h"

namespace MOL {

namespace {

constexpr uint8_t EXT_CMD = USB::ep1_byte("stored record load");
constexpr uint8_t SUB_RECORD_STORE = USB::ep1_sub("EEPROM block write");
constexpr uint8_t SUB_RECORD_READ = USB::ep1_sub("EEPROM block read");
constexpr uint8_t SUB_RECORD_LOAD = USB::ep1_sub("stored record load");

}  // namespace

// Members are built in the order the header declares them, not the order listed here.
DEVICE::DEVICE()
    : fpga(usb, log),
      specific(usb, log, fpga),
      module(usb, log, fpga),
      asic(usb),
      sram(usb),
      upages(usb, log, sram, asic, fpga, module),
      eprom(usb, log),
      usb_cpu(usb, log, fpga),
      debug(usb, log),
      fpga_usb(fpga, eprom, usb_cpu, debug, env),
      common(usb, module_0, log, fpga, debug),
      wave(log, &common.user_data) {}

DEVICE::~DEVICE() = default;

Stored_Waveform_Fields DEVICE::stored_waveform_fields() {
    Stored_Waveform_Fields f;
    // Without an FPGA no register is read and the field becomes 0. The mask below keeps bits 2 and
    // 3: 0x35 gives 0x04.
    uint32_t hw = fpga.is_fpga_exist ? fpga.fpga_sfr_read(HW_CONTROL_REG) : 0;
    f.hw_control = hw & 0x0C;
    const Waveform::WF& wf = *wave.wf;
    f.clock_100mhz = stored_waveform_clock(wave.Clock);
    f.code = wf.code & 0xFFFF;
    f.data_length = wf.data_length;
    f.upage_size = upages.upage_size_get();
    f.delay = wf.delay;
    for (int i = 0; i < 3; ++i) {
        f.marker_start[i] = wf.markers[i].start;
        f.marker_width[i] = wf.markers[i].width;
    }
    f.reset_t[0] = wf.RESET_T1;
    f.reset_t[1] = wf.RESET_T2;
    f.reset_t[2] = wf.RESET_T3;
    f.chirp[0] = wf.chirp1;
    f.chirp[1] = wf.chirp2;
    f.chirp[2] = wf.chirp3;
    if (const SIGNATURE* s = common.signature) {
        f.signature[0] = s->vref;
        f.signature[1] = s->datan;
        f.signature[2] = static_cast<uint8_t>((s->sel & 3) | ((s->ate & 1) << 2));
        // One flag per bit: rsel 1, resel 0, sesel 1 and dll 1 pack to 1 + 4 + 8 = 0x0D.
        f.signature[3] = static_cast<uint8_t>((s->rsel & 1) | ((s->resel & 1) << 1) |
                                              ((s->sesel & 1) << 2) | ((s->dll & 1) << 3));
    }
    f.intnp_delay = asic.intnp_delay & 0xFFFF;
    f.loop_count = module.loop_count & 0xFF;
    for (int i = 0; i < 8; ++i) f.cntrl[i] = module.cntrl[i];
    return f;
}

void DEVICE::eprom_waveform_set(int16_t id) {
    // Gathered before the request goes out, so a register read cannot fall between the request and
    // its two data packets.
    Stored_Waveform_Fields f = stored_waveform_fields();
    // Only the low byte of id is sent: 258 addresses the same record as 2.
    const uint8_t request[] = {EXT_CMD, SUB_RECORD_STORE, static_cast<uint8_t>(id & 0xFF), 0x00};
    usb.write_EP1(request, sizeof request);
    uint8_t p1[STORED_WAVEFORM_PACKET], p2[STORED_WAVEFORM_PACKET];
    pack_stored_waveform(f, p1, p2);
    usb.write_EP1(p1, STORED_WAVEFORM_PACKET);
    usb.write_EP1(p2, STORED_WAVEFORM_PACKET);
}

void DEVICE::eprom_waveform_get(int16_t id) {
    const uint8_t request[] = {EXT_CMD, SUB_RECORD_READ, static_cast<uint8_t>(id & 0xFF), 0x00};
    usb.write_EP1(request, sizeof request);
    uint8_t p1[STORED_WAVEFORM_PACKET] = {0}, p2[STORED_WAVEFORM_PACKET] = {0};
    usb.read_EP1(p1);
    usb.read_EP1(p2);
    log_stored_waveform(log, id, p1, p2);
}

void DEVICE::eprom_waveform_load(int16_t id) {
    const uint8_t request[] = {EXT_CMD, SUB_RECORD_LOAD, static_cast<uint8_t>(id & 0xFF), 0x00,
                               0x00};
    usb.write_EP1(request, sizeof request);
    uint8_t reply[STORED_WAVEFORM_PACKET] = {0};
    usb.read_EP1(reply);
    log_stored_waveform_load(log, id, reply);
}

}  // namespace MOL
