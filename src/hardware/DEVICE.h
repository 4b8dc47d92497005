// The device object's core: every hardware-model component of one module,
// built once by composition and wired to the siblings it uses, plus the
// download progress, the selected channel, the family's USB product id, the
// stored-waveform records in the module EEPROM and the seven virtual device
// operations each family implements.
//
// Member construction order is the wiring order: the function log and the
// connection first, then the components that take them.
#pragma once

#include <cstdint>
#include <cstdio>

#include "hardware/Clock_Module.h"
#include "hardware/Common_ENV.h"
#include "hardware/Download_Tally.h"
#include "hardware/FW_ASIC.h"
#include "hardware/Module.h"
#include "hardware/Module_0.h"
#include "hardware/Module_Common.h"
#include "hardware/Module_Debug.h"
#include "hardware/Module_EPROM.h"
#include "hardware/Module_FPGA.h"
#include "hardware/Module_FPGA_USB.h"
#include "hardware/Module_Specific.h"
#include "hardware/Module_USB_CPU.h"
#include "hardware/SRAM_PORT.h"
#include "hardware/Stored_Waveform.h"
#include "hardware/uPage_Manager.h"
#include "log/MY_LOG.h"
#include "usb/UIDC2.h"
#include "waveform/WAVEFORM.h"

namespace MOL {

class DEVICE {
  public:
    DEVICE();
    virtual ~DEVICE();
    DEVICE(const DEVICE&) = delete;
    DEVICE& operator=(const DEVICE&) = delete;

    // ---- the seven device operations, in slot order. Every family binds
    // (4, 5); the others do nothing unless the family has the operation.
    virtual void dump_data() {}                              // 0: "!download"
    virtual void dump_data_gpio_wf(const char* /*file*/) {}  // 1: memory image to a file
    virtual void dump_data_aux() {}                          // 2: guard page, stored values
    virtual void dump_data_aux(uint32_t /*delay*/, uint32_t /*length*/) {}  // 3: "%aux_upage d l"
    virtual void device_ini(uint32_t sn) = 0;                // 4: family default product id
    virtual void device_ini(uint32_t pid, uint32_t sn) = 0;  // 5: bind by product id and sn
    virtual void fw_data() {}                                // 6: "%fw_data"

    // ---- stored waveform records in the module EEPROM
    void eprom_waveform_set(int16_t id);
    void eprom_waveform_get(int16_t id);
    void eprom_waveform_load(int16_t id);
    // The record eprom_waveform_set sends, from the current state.
    Stored_Waveform_Fields stored_waveform_fields();

    // ---- components (one each)
    MY_LOG log;
    USB::UIDC2 usb;
    Common_ENV env;
    Module_FPGA fpga;
    Module_Specific specific;
    Module module;
    FW_ASIC asic;
    SRAM_PORT sram;
    uPage_Manager upages;
    Module_EPROM eprom;
    Module_USB_CPU usb_cpu;
    Module_Debug debug;
    Module_FPGA_USB fpga_usb;
    Module_0 module_0;
    Module_Common common;
    WAVEFORM wave;  // reads common.user_data
    Clock_Module clock_module;

    // ---- own fields
    uint32_t progress = 0;
    uint32_t pid = 0;
    uint8_t channel_select = 0;

    // ---- how far the running download got (Common_API::download reads it
    // when the connection dropped transfers after a stop)
    Download_Tally tally;
    void tally_begin(const char* unit, uint32_t total) {
        tally.begin(unit, total, usb.dropped_transfers());
    }
    void tally_unit_done() { tally.unit_done(usb.dropped_transfers()); }
    bool transfers_held() const { return usb.held(); }

    static constexpr uint8_t HW_CONTROL_REG = 43;
};

}  // namespace MOL
