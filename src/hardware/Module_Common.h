// Per-module common services: the EEPROM signature slots seen from the
// device, the boot request, the auxiliary-page reset line, the optional
// character LCD, the memory-dump settings and the version numbers.
//
// Signature slots: one per 100 MHz of clock, slot s = integer part of
// clock / 100 MHz. The 8-byte form travels as C8 F5 s (write) and C8 F6 s
// (read, one reply); the 32-byte auxiliary form lives in boot memory at
// 0x8000 + 32 * s (written with vendor request 0xA9, read back with E6 03).
// C8 F7 s makes the module apply slot s.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "hardware/USER_DATA.h"

namespace USB {
class UIDC2;
}

namespace MOL {

class MY_LOG;
class Module_0;
class Module_FPGA;
class Module_Debug;
class SIGNATURE;

// The two user-data channels live in the USER_DATA this component owns
// (the waveform generator reads them from there).
class Module_Common {
  public:
    static constexpr uint32_t SIGNATURE_AUX_BASE = 0x8000;
    static constexpr uint32_t SIGNATURE_AUX_SIZE = 32;
    static constexpr uint32_t SIGNATURE_SIZE = 8;
    static constexpr uint32_t DEFAULT_VERSION_ASIC = 0x396;

    // LCD lines of FPGA register 23 and the data register.
    static constexpr uint32_t LCD_CONTROL_REG = 23;
    static constexpr uint32_t LCD_DATA_REG = 24;
    static constexpr uint32_t AUX_UPAGE_REG = 17;
    static constexpr int AUX_UPAGE_RESET_BIT = 3;

    Module_Common(USB::UIDC2& usb, Module_0& id, MY_LOG& log, Module_FPGA& fpga,
                  Module_Debug& debug);

    // Slot of a clock in Hz (negative clocks give slot 0).
    static uint32_t signature_slot(double clock);
    static uint32_t signature_aux_address(double clock) {
        return SIGNATURE_AUX_BASE + SIGNATURE_AUX_SIZE * signature_slot(clock);
    }

    // ---- user-defined data (channels 0 and 1)
    int32_t import_user_data(int32_t ch, const char* file, double clock, uint32_t full_scale) {
        return user_data.import_user_data(ch, file, clock, full_scale);
    }
    int32_t import_user_data_stream(int32_t ch, const char* file) {
        return user_data.import_user_data_stream(ch, file);
    }
    void bulk_dump(int32_t ch, const uint32_t* data, uint32_t size) {
        user_data.bulk_dump(ch, data, size);
    }
    void bulk_dump(int32_t ch, const uint32_t* data, const uint32_t* control, uint32_t size) {
        user_data.bulk_dump(ch, data, control, size);
    }
    void assign_module_name(const char* name);
    void set_dump_directory(const char* dir) { dump_directory = dir ? dir : ""; }

    void eprom_signature_set(double clock, const uint8_t* bytes8);
    void eprom_signature_aux_set(double clock, const uint8_t* bytes32);
    // Both forms of the record; without arguments the current clock and
    // signature (nothing is sent while no signature is current).
    void eprom_signature_set(double clock, const SIGNATURE& record);
    void eprom_signature_set();
    void eprom_signature_get(double clock, uint8_t* out8);
    void eprom_signature_aux_get(double clock, uint8_t* out32);
    void eprom_signature_update(uint8_t slot);
    void eprom_signature_update();

    void module_bootup();
    void aux_upage_reset_set(bool on);

    void lcd_exist_set(bool on) { lcd_exist = on; }
    bool lcd_exist_get() const { return lcd_exist; }
    void module_lcd_ini();
    void module_lcd_write(uint8_t line, const char* text);
    void module_lcd_lunch_db(uint8_t b);

    void debugdump(FILE* f) const;

    USER_DATA user_data;
    // Timing record for the current clock (owned by the API's manager).
    const SIGNATURE* signature = nullptr;
    bool lcd_exist = false;
    bool memory_dump = false;
    std::string dump_directory = ".";
    uint32_t data_length_offset = 0;
    double version_app = 0.0;
    uint32_t version_asic = DEFAULT_VERSION_ASIC;

  protected:
    USB::UIDC2& usb_;
    Module_0& id_;
    MY_LOG& log_;
    Module_FPGA& fpga_;
    Module_Debug& debug_;
};

}  // namespace MOL
