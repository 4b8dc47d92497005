#include "hardware/Module_EPROM.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "files/PARA_SETUP.h"
#include "files/TP.h"
#include "files/Utilities.h"
#include "log/Debug_Dump.h"
#include "log/MY_LOG.h"
#include "usb/UIDC2.h"
#include "usb/EP1_Commands.h"

namespace MOL {

namespace {

const char* const RULE =
    "================================================================================";
constexpr const char* MARKER = "ZeVrAmRk";
constexpr uint8_t BLOCK_CMD = USB::ep1_byte("EEPROM block write"),
                  BLOCK_WRITE = USB::ep1_sub("EEPROM block write"),
                  BLOCK_READ = USB::ep1_sub("EEPROM block read"),
                  PRESENCE = USB::ep1_byte("EEPROM presence");
constexpr int YEAR_BASE = 2000;

// Selects the conversion in id_half_build and id_half_parse. A new kind needs a case in both
// switches: neither has a default branch, so at run time a kind without a case is passed over
// silently.
enum class Slot_Kind : uint8_t { MARKER, MODEL, COMPANY, ALIAS, U32, I16, YEAR, CONFIG };

// One field of the identity block: half, first byte, bytes written, bytes
// read back, kind and (for numbers) the field it comes from.
struct Id_Slot {
    uint8_t half;
    uint8_t offset;
    // Numbers keep only this many low bytes: a serial number of 70000 (0x11170) goes into its two
    // bytes as 0x1170, which is 4464.
    uint8_t size;
    // Differs from size only for the build number, which is written as two bytes but read back
    // from the low one, so values 0 to 255 survive a round trip.
    uint8_t read_size;
    Slot_Kind kind;
    // The pointer that matches the kind must be set: U32 rows use u32, I16 and YEAR rows use i16.
    // The other kinds leave both null because the switches name their fields directly.
    uint32_t Module_EPROM::*u32;
    int16_t Module_EPROM::*i16;
};

// Each row must keep offset + size within 64, since builder and parser index a 64-byte half
// without a check; the key ends at 62 + 2 = 64 and the alias at 32 + 32 = 64. Bytes that no row
// covers, such as 38-45, are sent as zero and ignored on reading.
constexpr Id_Slot ID_LAYOUT[] = {
    {0, 0, 8, 8, Slot_Kind::MARKER, nullptr, nullptr},
    {0, 8, 16, 16, Slot_Kind::MODEL, nullptr, nullptr},
    {0, 24, 2, 2, Slot_Kind::U32, &Module_EPROM::eprom_id_sn, nullptr},
    {0, 26, 2, 2, Slot_Kind::YEAR, nullptr, &Module_EPROM::eprom_id_year},
    {0, 28, 1, 1, Slot_Kind::I16, nullptr, &Module_EPROM::eprom_id_month},
    {0, 29, 1, 1, Slot_Kind::I16, nullptr, &Module_EPROM::eprom_id_date},
    {0, 30, 2, 1, Slot_Kind::I16, nullptr, &Module_EPROM::eprom_id_build},
    {0, 32, 1, 1, Slot_Kind::I16, nullptr, &Module_EPROM::eprom_id_build_sub},
    {0, 33, 1, 1, Slot_Kind::I16, nullptr, &Module_EPROM::eprom_id_cat},
    {0, 34, 1, 1, Slot_Kind::I16, nullptr, &Module_EPROM::eprom_id_cat_sub},
    {0, 35, 1, 1, Slot_Kind::I16, nullptr, &Module_EPROM::eprom_id_cat_aux},
    {0, 36, 2, 2, Slot_Kind::U32, &Module_EPROM::eprom_id_option, nullptr},
    {0, 46, 8, 8, Slot_Kind::CONFIG, nullptr, nullptr},
    {0, 62, 2, 2, Slot_Kind::U32, &Module_EPROM::eprom_id_key, nullptr},
    {1, 0, 32, 32, Slot_Kind::COMPANY, nullptr, nullptr},
    {1, 32, 32, 32, Slot_Kind::ALIAS, nullptr, nullptr},
};

// Low byte first, and bits above size bytes are dropped: size 2 and 0x1234 give 34 12.
void put_le(uint8_t* p, uint32_t size, uint32_t v) {
    for (uint32_t i = 0; i < size; ++i) p[i] = static_cast<uint8_t>((v >> (8 * i)) & 0xFF);
}

// The inverse of put_le: bytes 34 12 give 0x1234. A size above 4 would shift past the 32-bit
// result.
uint32_t get_le(const uint8_t* p, uint32_t size) {
    uint32_t v = 0;
    for (uint32_t i = 0; i < size; ++i) v |= static_cast<uint32_t>(p[i]) << (8 * i);
    return v;
}

// Writes text into a field of size bytes, cut so that one zero remains.
void put_text(uint8_t* p, uint32_t size, const char* text) {
    // No terminating zero is written here. The field ends in one only because id_half_build clears
    // the whole half first and the text stops at size - 1 characters.
    size_t n = std::strlen(text);
    if (n > size - 1) n = size - 1;
    std::memcpy(p, text, n);
}

// Reads the text of a field up to its first zero, never beyond the field.
void get_text(char* dst, size_t cap, const uint8_t* p, uint32_t size) {
    size_t n = 0;
    while (n < size && p[n] != 0) ++n;
    // The cut leaves room for the terminator in dst: the 32-byte company field, if it held no zero
    // at all, would give 31 characters. The marker keeps all 8, as its destination holds 9.
    if (n > cap - 1) n = cap - 1;
    std::memcpy(dst, p, n);
    dst[n] = 0;
}

// True for regular files only, so a directory that happens to be called "x.id" counts as missing
// and the defaults stay in force.
bool file_present(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

Module_EPROM::Module_EPROM(USB::UIDC2& usb, MY_LOG& log) : usb_(usb), log_(log) {
    bounded_copy(default_company_, DEFAULT_COMPANY);
}

// The cast drops the bits shifted out on the left while x >> 5 brings them back in at the bottom,
// making a rotation. For 0x00: x is 0x5A, the shifts give 0xD0 and 0x02, and the result is 0xD2.
uint8_t Module_EPROM::id_substitute(uint8_t b) {
    uint8_t x = static_cast<uint8_t>(b ^ 0x5A);
    return static_cast<uint8_t>((x << 3) | (x >> 5));
}

// Undoes the two steps in reverse order, rotation first and XOR second. For 0xD2 the shifts give
// 0x1A and 0x40, together 0x5A, and the XOR returns 0x00.
uint8_t Module_EPROM::id_restore(uint8_t b) {
    uint8_t x = static_cast<uint8_t>((b >> 3) | (b << 5));
    return static_cast<uint8_t>(x ^ 0x5A);
}

void Module_EPROM::set_default_company(const char* text) {
    bounded_copy(default_company_, text);
}

void Module_EPROM::set_eprom_id_pilot(const char* t) {
    bounded_copy(eprom_id_pilot, t);
}
void Module_EPROM::set_eprom_id_model(const char* t) {
    bounded_copy(eprom_id_model, t);
}
void Module_EPROM::set_eprom_id_company(const char* t) {
    bounded_copy(eprom_id_company, t);
}
void Module_EPROM::set_eprom_id_alias(const char* t) {
    bounded_copy(eprom_id_alias, t);
}

// A null pointer leaves the old bytes in place; otherwise exactly 8 bytes are read from the
// caller.
void Module_EPROM::set_eprom_id_configuration(const uint8_t* bytes8) {
    if (bytes8) std::memcpy(eprom_id_configuration, bytes8, sizeof(eprom_id_configuration));
}

// ---------------------------------------------------------------- block layout

void Module_EPROM::id_half_build(int half, uint8_t* out) const {
    std::memset(out, 0, HALF_SIZE);
    for (const Id_Slot& s : ID_LAYOUT) {
        if (s.half != half) continue;
        uint8_t* p = out + s.offset;
        switch (s.kind) {
            case Slot_Kind::MARKER:
                std::memcpy(p, MARKER, s.size);
                break;
            case Slot_Kind::MODEL:
                put_text(p, s.size, eprom_id_model[0] ? eprom_id_model : DEFAULT_MODEL);
                break;
            case Slot_Kind::COMPANY:
                put_text(p, s.size, eprom_id_company[0] ? eprom_id_company : default_company_);
                break;
            case Slot_Kind::ALIAS:
                put_text(p, s.size, eprom_id_alias[0] ? eprom_id_alias : DEFAULT_ALIAS);
                break;
            case Slot_Kind::U32:
                put_le(p, s.size, this->*s.u32);
                break;
            case Slot_Kind::I16:
                put_le(p, s.size, static_cast<uint16_t>(this->*s.i16));
                break;
            case Slot_Kind::YEAR: {
                // The block holds years since 2000: a full year (as read back
                // from a module) is stored as its offset, an offset as it is.
                int y = this->*s.i16;
                if (y >= YEAR_BASE) y -= YEAR_BASE;
                put_le(p, s.size, static_cast<uint16_t>(y));
                break;
            }
            case Slot_Kind::CONFIG:
                std::memcpy(p, eprom_id_configuration, s.size);
                break;
        }
    }
}

void Module_EPROM::id_half_parse(int half, const uint8_t* in) {
    for (const Id_Slot& s : ID_LAYOUT) {
        if (s.half != half) continue;
        const uint8_t* p = in + s.offset;
        switch (s.kind) {
            case Slot_Kind::MARKER:
                get_text(eprom_id_pilot, sizeof(eprom_id_pilot), p, s.read_size);
                break;
            case Slot_Kind::MODEL:
                get_text(eprom_id_model, sizeof(eprom_id_model), p, s.read_size);
                break;
            case Slot_Kind::COMPANY:
                get_text(eprom_id_company, sizeof(eprom_id_company), p, s.read_size);
                break;
            case Slot_Kind::ALIAS:
                get_text(eprom_id_alias, sizeof(eprom_id_alias), p, s.read_size);
                break;
            case Slot_Kind::U32:
                this->*s.u32 = get_le(p, s.read_size);
                break;
            case Slot_Kind::I16:
                this->*s.i16 = static_cast<int16_t>(get_le(p, s.read_size));
                break;
            case Slot_Kind::YEAR:
                this->*s.i16 = static_cast<int16_t>(get_le(p, s.read_size) + YEAR_BASE);
                break;
            case Slot_Kind::CONFIG:
                std::memcpy(eprom_id_configuration, p, s.read_size);
                break;
        }
    }
}

// ---------------------------------------------------------------- protocol

bool Module_EPROM::eprom_does_exist() {
    usb_.cpu_command0(PRESENCE);
    uint8_t reply[64] = {0};
    usb_.read_EP1(reply);
    return reply[1] != 0;
}

// Without an EEPROM it returns silently and sends no write command, so a caller that needs to know
// must ask eprom_does_exist itself.
void Module_EPROM::eprom_id_set() {
    if (!eprom_does_exist()) return;
    usb_.cpu_command2(BLOCK_CMD, BLOCK_WRITE, ID_BLOCK);
    for (int half = 0; half < 2; ++half) {
        uint8_t buf[HALF_SIZE];
        id_half_build(half, buf);
        // Substitution comes after packing and covers the reserved zeros too, which travel as
        // 0xD2.
        for (uint8_t& b : buf) b = id_substitute(b);
        usb_.write_EP1(buf, HALF_SIZE);
    }
}

void Module_EPROM::eprom_id_get() {
    if (!eprom_does_exist()) {
        log_.log_report("Module_Common::eprom_id_get::No EPROM exist!!\n");
        return;
    }
    usb_.cpu_command2(BLOCK_CMD, BLOCK_READ, ID_BLOCK);
    for (int half = 0; half < 2; ++half) {
        uint8_t raw[HALF_SIZE] = {0};
        usb_.read_EP1(raw);
        if (half == 0) {
            log_.log_report("\n");
            log_.log_report(
                "================================================================================"
                "\n");
            log_.log_report(
                "================================== ID Report "
                "===================================\n");
            log_.log_report(
                "================================================================================"
                "\n");
            log_.log_report("\n");
        }
        uint8_t plain[HALF_SIZE];
        for (uint32_t i = 0; i < HALF_SIZE; ++i) plain[i] = id_restore(raw[i]);
        log_.print_hex(raw, HALF_SIZE);
        log_.print_hex(plain, HALF_SIZE);
        id_half_parse(half, plain);
    }
    id_report();
}

void Module_EPROM::id_report() {
    log_.log_report("Pilot: ");
    for (int i = 0; i < 8; ++i) log_.log_report(static_cast<int32_t>(eprom_id_pilot[i]), ".%c");
    log_.log_report("\n");
    log_.log_report(eprom_id_model, "Model\t\t: %s\n");
    log_.log_report(static_cast<int32_t>(eprom_id_sn), "SN\t\t\t: %d\n");
    log_.log_report(static_cast<int32_t>(eprom_id_year), "Date\t\t: %04d:");
    log_.log_report(static_cast<int32_t>(eprom_id_month), "%02d:");
    log_.log_report(static_cast<int32_t>(eprom_id_date), "%02d\n");
    log_.log_report(static_cast<int32_t>(eprom_id_build), "Build\t\t: EB%02d_");
    log_.log_report(static_cast<int32_t>(eprom_id_build_sub), "%02d\n");
    log_.log_report(static_cast<int32_t>(eprom_id_cat), "CAT\t\t: %02d");
    log_.log_report(static_cast<int32_t>(eprom_id_cat_sub), ".%02d");
    log_.log_report(static_cast<int32_t>(eprom_id_cat_aux), ".%02d\n");
    log_.log_report(eprom_id_option & 0xFF, "Option\t\t: %02X ");
    log_.log_report((eprom_id_option >> 8) & 0xFF, "%02X\n");
    log_.log_report(eprom_id_key, "KEY:   %04X\n");
    log_.log_report(
        "--------------------------------------------------------------------------------");
    log_.log_report("\n");
    log_.log_report(eprom_id_company, "Company: %s\n");
    log_.log_report(eprom_id_alias, "Alias:   %s\n");
    log_.log_report(RULE);
    log_.log_report("\n");
}

// ---------------------------------------------------------------- identity file

void Module_EPROM::eprom_id_file(const char* name) {
    std::string path = std::string(name ? name : "") + ".id";
    log_.log_report(path.c_str(), "EPROM ID File: %s\n");

    // Every field starts from its default; a missing file keeps them all.
    set_eprom_id_model(DEFAULT_MODEL);
    set_eprom_id_company(default_company_);
    set_eprom_id_alias(DEFAULT_ALIAS);
    eprom_id_sn = 0;
    eprom_id_year = eprom_id_month = eprom_id_date = 0;
    eprom_id_build = eprom_id_build_sub = 0;
    eprom_id_cat = eprom_id_cat_sub = eprom_id_cat_aux = 0;
    eprom_id_option = 0;
    std::memset(eprom_id_configuration, 0, sizeof(eprom_id_configuration));
    eprom_id_key = default_key_;

    if (file_present(path)) {
        PARA_SETUP ps(path.c_str());
        // The fields are found in one pass over the file, not one pass each.
        ps.prefetch({"model", "company", "alias", "sn", "year", "month", "date", "build",
                     "build_sub", "cat", "cat_sub", "cat_aux", "key", "option", "configuration"});
        char raw[PARA_SETUP::VALUE_SIZE];
        auto value = [&](const char* key, std::string& out) {
            raw[0] = 0;
            if (!ps.get(key, raw, sizeof(raw))) return false;
            out = raw;  // as the reader gives it: trailing blanks stay
            return true;
        };
        auto number = [&](const char* key, long fallback) {
            std::string v;
            return value(key, v) ? std::strtol(v.c_str(), nullptr, 10) : fallback;
        };
        std::string v;
        if (value("model", v)) set_eprom_id_model(v.c_str());
        if (value("company", v)) set_eprom_id_company(v.c_str());
        if (value("alias", v)) set_eprom_id_alias(v.c_str());
        eprom_id_sn = static_cast<uint32_t>(number("sn", 0));
        eprom_id_year = static_cast<int16_t>(number("year", 0));
        eprom_id_month = static_cast<int16_t>(number("month", 0));
        eprom_id_date = static_cast<int16_t>(number("date", 0));
        eprom_id_build = static_cast<int16_t>(number("build", 0));
        eprom_id_build_sub = static_cast<int16_t>(number("build_sub", 0));
        eprom_id_cat = static_cast<int16_t>(number("cat", 0));
        eprom_id_cat_sub = static_cast<int16_t>(number("cat_sub", 0));
        eprom_id_cat_aux = static_cast<int16_t>(number("cat_aux", 0));
        eprom_id_key = static_cast<uint32_t>(number("key", static_cast<long>(default_key_)));
        if (value("option", v)) {
            char* end = nullptr;
            unsigned long lo = std::strtoul(v.c_str(), &end, 16);
            unsigned long hi = std::strtoul(end, nullptr, 16);
            eprom_id_option = static_cast<uint32_t>((lo & 0xFF) | ((hi & 0xFF) << 8));
        }
        if (value("configuration", v)) {
            const char* p = v.c_str();
            for (uint8_t& b : eprom_id_configuration) {
                char* end = nullptr;
                b = static_cast<uint8_t>(std::strtoul(p, &end, 16));
                p = end;
            }
        }
    }
    log_.log_report(static_cast<int32_t>(eprom_id_cat_sub), "cat_sub: %2X\n");
    log_.log_report("Configurationj: ");
    for (uint8_t b : eprom_id_configuration) log_.log_report(static_cast<uint32_t>(b), "%02X ");
    log_.log_report("\n");
}

// ---------------------------------------------------------------- boot memory

void Module_EPROM::file_to_eprom(uint32_t /*address*/, const char* name) {
    std::string path = std::string(name ? name : "") + ".bin";
    log_.log_report(path.c_str(), "Open File %s\n");
    TP in(path.c_str(), TP_R, TP_NOCMT, static_cast<int32_t>(4096));
    // Boot-memory addresses are 16 bits wide: a file running past 0xFFFF
    // would wrap to address 0 and overwrite the controller's boot image, so
    // the whole file is read (one byte beyond what fits, at most) before
    // anything is written, and a file that does not fit is not written.
    std::vector<uint8_t> bytes;
    // getcc delivers the last character with END_F already set.
    while (in.is_open() && !in.END_F && bytes.size() <= BOOT_FILE_ROOM)
        bytes.push_back(static_cast<uint8_t>(in.getcc()));
    uint32_t total = 0;
    if (bytes.size() > BOOT_FILE_ROOM) {
        log_.log_report(static_cast<int32_t>(BOOT_FILE_ROOM),
                        "File larger than the %d bytes above 0x9000, not written\n");
    } else {
        uint32_t words[BOOT_FILE_CHUNK];
        while (total < bytes.size()) {
            uint32_t fill =
                static_cast<uint32_t>(std::min<size_t>(BOOT_FILE_CHUNK, bytes.size() - total));
            log_.print_hex(bytes.data() + total, fill);
            for (uint32_t i = 0; i < fill; ++i) words[i] = bytes[total + i];
            usb_.write_rom(BOOT_FILE_ADDRESS + total, fill, words);
            total += fill;
        }
    }
    log_.log_report(static_cast<int32_t>(total), "Write %d byte to ROM @0x9000\n");
}

// ---------------------------------------------------------------- dump

void Module_EPROM::debugdump(FILE* f) const {
    if (!f) return;
    debugdump_title(f, "Module_EPROM");
    debugdump_content(f, "eprom_id_exist", false);
    debugdump_content(f, "eprom_id_pilot", eprom_id_pilot);
    debugdump_content(f, "eprom_id_model", eprom_id_model);
    debugdump_content(f, "eprom_id_company", eprom_id_company);
    debugdump_content(f, "eprom_id_alias", eprom_id_alias);
    debugdump_content(f, "eprom_id_sn", eprom_id_sn);
    debugdump_content(f, "eprom_id_year", static_cast<int32_t>(eprom_id_year));
    debugdump_content(f, "eprom_id_month", static_cast<int32_t>(eprom_id_month));
    debugdump_content(f, "eprom_id_date", static_cast<int32_t>(eprom_id_date));
    debugdump_content(f, "eprom_id_build", static_cast<int32_t>(eprom_id_build));
    debugdump_content(f, "eprom_id_build_sub", static_cast<int32_t>(eprom_id_build_sub));
    debugdump_content(f, "eprom_id_cat", static_cast<int32_t>(eprom_id_cat));
    debugdump_content(f, "eprom_id_cat_sub", static_cast<int32_t>(eprom_id_cat_sub));
    debugdump_content(f, "eprom_id_cat_aux", static_cast<int32_t>(eprom_id_cat_aux));
    debugdump_content(f, "eprom_id_key", eprom_id_key);
    debugdump_content(f, "eprom_id_option", eprom_id_option);
    debugdump_print_level(f);
    std::fprintf(f, "\t%32s ", "eprom_id_configuration");
    for (uint8_t b : eprom_id_configuration) std::fprintf(f, "%2X ", b);
    std::fprintf(f, "\n");
    debugdump_end(f, "Module_EPROM");
}

}  // namespace MOL
