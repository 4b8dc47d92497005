// The module EEPROM: presence, the 128-byte blocks behind the USB
// microcontroller (C8 F0 / C8 F1), the identity record in block 7, the
// identity file that fills it, and the raw boot-memory writer.
//
// Identity block, first half (multi-byte numbers little-endian):
//   0-7 marker "ZeVrAmRk", 8-23 model (15 characters and a zero),
//   24-25 serial number, 26-27 year - 2000, 28 month, 29 day, 30-31 build,
//   32 build sub-number, 33 category, 34 sub-category, 35 aux code,
//   36-37 option bits, 38-45 reserved, 46-53 configuration, 54-61 reserved,
//   62-63 key word.
// Second half: 0-31 company (31 characters and a zero), 32-63 alias.
//
// Each 64-byte half is sent through a fixed byte substitution and read back
// through its inverse (id_substitute / id_restore):
//   substitute(b) = rotate_left_3(b XOR 0x5A)
//   restore(b)    = rotate_right_3(b) XOR 0x5A
// Only the identity block is treated this way.
#pragma once

#include <cstdint>
#include <cstdio>

namespace USB {
class UIDC2;
}

namespace MOL {

class MY_LOG;

class Module_EPROM {
  public:
    static constexpr uint8_t ID_BLOCK = 7;
    static constexpr uint32_t HALF_SIZE = 64;
    static constexpr uint32_t BOOT_FILE_ADDRESS = 0x9000;
    static constexpr uint32_t BOOT_FILE_CHUNK = 64;
    // Bytes from BOOT_FILE_ADDRESS to the end of the 16-bit boot-memory space.
    static constexpr uint32_t BOOT_FILE_ROOM = 0x10000 - BOOT_FILE_ADDRESS;

    // Documented defaults of the two identity settings: written when an
    // identity file has no "company" or "key" line (company also when the
    // company text is unset at eprom_id_set).
    static constexpr const char* DEFAULT_COMPANY = "Zevra Instruments";
    static constexpr uint32_t DEFAULT_KEY = 0xA55A;
    static constexpr const char* DEFAULT_MODEL = "Zevra Module";
    static constexpr const char* DEFAULT_ALIAS = "Generic Module";

    Module_EPROM(USB::UIDC2& usb, MY_LOG& log);

    static uint8_t id_substitute(uint8_t b);
    static uint8_t id_restore(uint8_t b);

    bool eprom_does_exist();
    void eprom_id_get();
    void eprom_id_set();
    void eprom_id_file(const char* name);
    void file_to_eprom(uint32_t address, const char* name);

    // Builds one half (0 or 1) of the identity block from the fields, before
    // the substitution; parses one half (after the inverse substitution).
    void id_half_build(int half, uint8_t* out64) const;
    void id_half_parse(int half, const uint8_t* in64);

    // ---- settings
    void set_default_company(const char* text);
    const char* get_default_company() const { return default_company_; }
    void set_default_key(uint32_t key) { default_key_ = key; }
    uint32_t get_default_key() const { return default_key_; }

    // ---- fields
    void set_eprom_id_pilot(const char* t);
    void set_eprom_id_model(const char* t);
    void set_eprom_id_company(const char* t);
    void set_eprom_id_alias(const char* t);
    const char* get_eprom_id_pilot() const { return eprom_id_pilot; }
    const char* get_eprom_id_model() const { return eprom_id_model; }
    const char* get_eprom_id_company() const { return eprom_id_company; }
    const char* get_eprom_id_alias() const { return eprom_id_alias; }
    void set_eprom_id_sn(uint32_t v) { eprom_id_sn = v; }
    uint32_t get_eprom_id_sn() const { return eprom_id_sn; }
    void set_eprom_id_year(int16_t v) { eprom_id_year = v; }
    int16_t get_eprom_id_year() const { return eprom_id_year; }
    void set_eprom_id_month(int16_t v) { eprom_id_month = v; }
    int16_t get_eprom_id_month() const { return eprom_id_month; }
    void set_eprom_id_date(int16_t v) { eprom_id_date = v; }
    int16_t get_eprom_id_date() const { return eprom_id_date; }
    void set_eprom_id_build(int16_t v) { eprom_id_build = v; }
    int16_t get_eprom_id_build() const { return eprom_id_build; }
    void set_eprom_id_build_sub(int16_t v) { eprom_id_build_sub = v; }
    int16_t get_eprom_id_build_sub() const { return eprom_id_build_sub; }
    void set_eprom_id_cat(int16_t v) { eprom_id_cat = v; }
    int16_t get_eprom_id_cat() const { return eprom_id_cat; }
    void set_eprom_id_cat_sub(int16_t v) { eprom_id_cat_sub = v; }
    int16_t get_eprom_id_cat_sub() const { return eprom_id_cat_sub; }
    void set_eprom_id_cat_aux(int16_t v) { eprom_id_cat_aux = v; }
    int16_t get_eprom_id_cat_aux() const { return eprom_id_cat_aux; }
    void set_eprom_id_option(uint32_t v) { eprom_id_option = v; }
    uint32_t get_eprom_id_option() const { return eprom_id_option; }
    void set_eprom_id_configuration(const uint8_t* bytes8);
    const uint8_t* get_eprom_id_configuration() const { return eprom_id_configuration; }
    void set_eprom_id_key(uint32_t v) { eprom_id_key = v; }
    uint32_t get_eprom_id_key() const { return eprom_id_key; }

    void debugdump(FILE* f) const;

    char eprom_id_pilot[9] = {0};
    char eprom_id_model[16] = {0};
    char eprom_id_company[32] = {0};
    char eprom_id_alias[32] = {0};
    uint32_t eprom_id_sn = 0;
    int16_t eprom_id_year = 0;
    int16_t eprom_id_month = 0;
    int16_t eprom_id_date = 0;
    int16_t eprom_id_build = 0;
    int16_t eprom_id_build_sub = 0;
    int16_t eprom_id_cat = 0;
    int16_t eprom_id_cat_sub = 0;
    int16_t eprom_id_cat_aux = 0;
    uint32_t eprom_id_option = 0;
    uint8_t eprom_id_configuration[8] = {0};
    uint32_t eprom_id_key = 0;

  private:
    void id_report();

    USB::UIDC2& usb_;
    MY_LOG& log_;
    char default_company_[32] = {0};
    uint32_t default_key_ = DEFAULT_KEY;
};

}  // namespace MOL
