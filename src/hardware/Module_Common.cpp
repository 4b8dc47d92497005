#include "hardware/Module_Common.h"

#include <cstring>

#include "files/Time_Source.h"
#include "hardware/Module_0.h"
#include "hardware/Module_Debug.h"
#include "hardware/Module_FPGA.h"
#include "log/Debug_Dump.h"
#include "log/MY_LOG.h"
#include "signature/SIGNATURE.h"
#include "usb/UIDC2.h"
#include "usb/EP1_Commands.h"

namespace MOL {

namespace {

constexpr uint8_t EXT_CMD = USB::ep1_byte("signature slot set");
constexpr uint8_t SUB_SIGNATURE_SET = USB::ep1_sub("signature slot set");
constexpr uint8_t SUB_SIGNATURE_GET = USB::ep1_sub("signature slot get");
constexpr uint8_t SUB_SIGNATURE_UPDATE = USB::ep1_sub("signature slot update");
constexpr uint8_t DEBUG_CMD = USB::ep1_byte("boot-up");
constexpr uint8_t SUB_ROM_READ = USB::ep1_sub("debug ROM read");
constexpr uint8_t SUB_BOOTUP = USB::ep1_sub("boot-up");
constexpr double SLOT_WIDTH = 100000000.0;

// HD44780 start-up bytes sent by module_lcd_ini.
constexpr uint8_t LCD_INI_SEQUENCE[] = {0x30, 0x30, 0x30, 0x38, 0x08, 0x01, 0x0C, 0x06};
constexpr int LCD_RS = 0, LCD_RW = 1, LCD_EN = 2, LCD_START = 3;

}  // namespace

Module_Common::Module_Common(USB::UIDC2& usb, Module_0& id, MY_LOG& log, Module_FPGA& fpga,
                             Module_Debug& debug)
    : user_data(log), usb_(usb), id_(id), log_(log), fpga_(fpga), debug_(debug) {}

uint32_t Module_Common::signature_slot(double clock) {
    double s = clock / SLOT_WIDTH;
    if (!(s >= 0.0)) return 0;  // negative or not a number
    if (s >= 4294967295.0) return 0xFFFFFFFFu;
    return static_cast<uint32_t>(s);
}

void Module_Common::assign_module_name(const char* name) {
    id_.assign_module_name(name);
}

// The packet is three header bytes plus eight record bytes. With a null pointer the record bytes
// stay zero and are still sent. Only the low byte of the slot fits in the packet.
void Module_Common::eprom_signature_set(double clock, const uint8_t* bytes8) {
    uint8_t p[3 + SIGNATURE_SIZE] = {EXT_CMD, SUB_SIGNATURE_SET,
                                     static_cast<uint8_t>(signature_slot(clock) & 0xFF)};
    if (bytes8) std::memcpy(p + 3, bytes8, SIGNATURE_SIZE);
    usb_.write_EP1(p, sizeof p);
}

void Module_Common::eprom_signature_aux_set(double clock, const uint8_t* bytes32) {
    uint32_t words[SIGNATURE_AUX_SIZE] = {0};
    // write_rom takes 32-bit words, so each record byte is widened into a word of its own. A null
    // pointer ends the loop at once and leaves zeros to be written.
    for (uint32_t i = 0; bytes32 && i < SIGNATURE_AUX_SIZE; ++i) words[i] = bytes32[i];
    usb_.write_rom(signature_aux_address(clock), SIGNATURE_AUX_SIZE, words);
}

// Packs both forms from one record and writes them for the same clock, so the short and auxiliary
// slots stay in step.
void Module_Common::eprom_signature_set(double clock, const SIGNATURE& record) {
    uint8_t bytes8[SIGNATURE_SIZE] = {0};
    uint8_t bytes32[SIGNATURE_AUX_SIZE] = {0};
    record.pack_eprom(bytes8);
    record.pack_eprom_aux(bytes32);
    eprom_signature_set(clock, bytes8);
    eprom_signature_aux_set(clock, bytes32);
}

void Module_Common::eprom_signature_set() {
    if (signature) eprom_signature_set(id_.module_clock, *signature);
}

// The request has the same length as the write packet, with zeros in place of the record. The
// reply is read even when out8 is null, so it is not left waiting for the next reader.
void Module_Common::eprom_signature_get(double clock, uint8_t* out8) {
    uint8_t p[3 + SIGNATURE_SIZE] = {EXT_CMD, SUB_SIGNATURE_GET,
                                     static_cast<uint8_t>(signature_slot(clock) & 0xFF)};
    usb_.write_EP1(p, sizeof p);
    uint8_t reply[USB::EP1_PACKET] = {0};
    usb_.read_EP1(reply);
    if (out8) std::memcpy(out8, reply, SIGNATURE_SIZE);
}

void Module_Common::eprom_signature_aux_get(double clock, uint8_t* out32) {
    uint8_t reply[USB::EP1_PACKET] = {0};
    // The auxiliary slots lie 32 bytes apart: slot 20 is at 0x8000 + 640 = 0x8280. A whole packet
    // is read and only its first 32 bytes belong to the slot.
    debug_.memory_read(SUB_ROM_READ, signature_aux_address(clock), reply);
    if (out32) std::memcpy(out32, reply, SIGNATURE_AUX_SIZE);
}

void Module_Common::eprom_signature_update(uint8_t slot) {
    const uint8_t p[] = {EXT_CMD, SUB_SIGNATURE_UPDATE, slot};
    usb_.write_EP1(p, sizeof p);
}

void Module_Common::eprom_signature_update() {
    eprom_signature_update(static_cast<uint8_t>(signature_slot(id_.module_clock) & 0xFF));
}

void Module_Common::module_bootup() {
    const uint8_t p[] = {DEBUG_CMD, SUB_BOOTUP, 0x00};
    usb_.write_EP1(p, sizeof p);
}

void Module_Common::aux_upage_reset_set(bool on) {
    // The reset line is active low: on clears the bit.
    uint32_t v = fpga_.fpga_sfr_read(AUX_UPAGE_REG);
    // The register was read first so that its other bits survive: from 0xFF, on writes 0xF7 and
    // off writes 0xFF.
    if (on)
        v &= ~(1u << AUX_UPAGE_RESET_BIT);
    else
        v |= 1u << AUX_UPAGE_RESET_BIT;
    fpga_.fpga_sfr_write(AUX_UPAGE_REG, v);
}

// The two toggles around the data write form one enable pulse and return the line to its starting
// level. It must start low, as module_lcd_ini leaves it, because the HD44780 takes the byte on the
// falling edge.
void Module_Common::module_lcd_lunch_db(uint8_t b) {
    if (!lcd_exist) return;
    fpga_.fpga_sfr_toggle_bit(LCD_CONTROL_REG, LCD_EN);
    fpga_.fpga_sfr_write(LCD_DATA_REG, b);
    fpga_.fpga_sfr_toggle_bit(LCD_CONTROL_REG, LCD_EN);
    my_delay(2);
}

void Module_Common::module_lcd_ini() {
    if (!lcd_exist) return;
    // RS low selects the instruction register and RW low selects writing, so the start-up bytes
    // are taken as commands rather than characters.
    fpga_.fpga_sfr_set_bit(LCD_CONTROL_REG, LCD_RS, 0);
    fpga_.fpga_sfr_set_bit(LCD_CONTROL_REG, LCD_RW, 0);
    fpga_.fpga_sfr_set_bit(LCD_CONTROL_REG, LCD_EN, 0);
    fpga_.fpga_sfr_set_bit(LCD_CONTROL_REG, LCD_START, 1);
    for (uint8_t b : LCD_INI_SEQUENCE) module_lcd_lunch_db(b);
}

void Module_Common::module_lcd_write(uint8_t line, const char* text) {
    if (!lcd_exist) return;
    fpga_.fpga_sfr_set_bit(LCD_CONTROL_REG, LCD_RS, 0);
    fpga_.fpga_sfr_set_bit(LCD_CONTROL_REG, LCD_RW, 0);
    module_lcd_lunch_db(static_cast<uint8_t>(0x80 | ((line & 1) * 0x40)));
    // From here on bytes are characters, so RS must go high after the address command and before
    // the text.
    fpga_.fpga_sfr_set_bit(LCD_CONTROL_REG, LCD_RS, 1);
    fpga_.fpga_sfr_set_bit(LCD_CONTROL_REG, LCD_RW, 0);
    fpga_.fpga_sfr_set_bit(LCD_CONTROL_REG, LCD_EN, 0);
    // Sends up to the terminator with no limit on length; null text only moves the cursor.
    for (const char* c = text ? text : ""; *c; ++c) module_lcd_lunch_db(static_cast<uint8_t>(*c));
}

void Module_Common::debugdump(FILE* f) const {
    if (!f) return;
    debugdump_title(f, "Module_Common");
    debugdump_content(f, "memory_dump", memory_dump);
    debugdump_content(f, "dump_directory", dump_directory.c_str());
    debugdump_content(f, "data_length_offset", data_length_offset);
    user_data.debugdump(f);
    debugdump_end(f, "Module_Common");
}

}  // namespace MOL
