/*
 * Holds the signature records of a module and hands out the one that suits a frequency. With
 * auto_sgn set, get, push and save work on a single record exchanged with the device's EEPROM;
 * otherwise they use the list loaded from a file. The list search in get expects ascending
 * frequencies, an order that reorder establishes and that save applies before writing. Device
 * access goes through send and receive, one request followed by its reply.
 */
#include "signature/SIGNATURE_MANAGER.h"

#include <cstring>
#include <utility>

#include "files/TP.h"
#include "files/Utilities.h"
#include "log/Debug_Dump.h"
#include "usb/UIDC2.h"

namespace MOL {

SIGNATURE_MANAGER::SIGNATURE_MANAGER() {
    // The manager's log stays off until ini names and opens it.
    log.log_off();
}

// The log is opened before the file is loaded because loading reports into it. For module "M" and
// serial 7 the log is "M_SN007_SGN" and the file "M_SGN_007.dat"; without a folder the bare file
// name is used.
void SIGNATURE_MANAGER::ini(const char* dir, const char* module_name, uint32_t serial) {
    char log_name[256];
    bounded_printf(log_name, sizeof log_name, "%s_SN%03d_SGN", module_name ? module_name : "",
                   static_cast<int>(serial));
    log.log_on();
    log.ini(log_name);
    char file[256];
    bounded_printf(file, sizeof file, "%s_SGN_%03d.dat", module_name ? module_name : "",
                   static_cast<int>(serial));
    std::string path = dir ? path_join(dir, file) : std::string(file);
    ini(path.c_str());
}

void SIGNATURE_MANAGER::ini(const char* module_name, uint32_t serial) {
    ini(nullptr, module_name, serial);
}

void SIGNATURE_MANAGER::ini(const char* file) {
    if (!file) file = "";
    // Opened only to learn whether the file can be read; the TP reader below is given the name,
    // not this handle.
    FILE* probe = std::fopen(file, "rb");
    if (!probe) {
        log.log_report(file, "Signature File %s Cannot be opend\n");
        is_signature_file_exist = false;
        return;
    }
    std::fclose(probe);
    log.log_report(file, "Signature File %s found\n");
    is_signature_file_exist = true;

    TP reader(file, TP_R, TP_BLK | TP_EOL, 4096, ';', '{', '}');
    // Declared outside the loop on purpose: words missing from a line keep the values of the line
    // before, so a line with two words inherits the previous aux words.
    SIGNATURE working;
    char line[1024];
    while (!reader.END_F) {
        reader >> line;
        working.read_in(line);
        // push would store into sgn_eprom while auto_sgn is set, so the list is filled directly.
        push_file(working);
        reader.trash();
    }
    reader.kill();
    report();
    log.log_report("\nEnd of Report\n\n");
    log.log_report(is_signature_file_exist ? "Yes" : "No", "is_signature_file_exist:%s\n");
}

// The reference is short-lived: the next call with auto_sgn overwrites sgn_eprom, and adding to,
// sorting or clearing the list can move or remove the record. In that mode 1250 reads slot 12,
// whose record carries 1200.
SIGNATURE& SIGNATURE_MANAGER::get(uint16_t freq) {
    if (auto_sgn) {
        sgn_eprom = get_eprom_sgn(freq / 100);
        return sgn_eprom;
    }
    if (sgn_file.empty()) return def;
    // Picks the highest record not above freq, or the first if all are above. With 400, 800 and
    // 1200, a request for 900 gets 800, 300 gets 400 and 1500 gets 1200.
    if (freq < sgn_file.front().freq) return sgn_file.front();
    for (size_t i = 0; i + 1 < sgn_file.size(); ++i)
        if (sgn_file[i].freq <= freq && freq < sgn_file[i + 1].freq) return sgn_file[i];
    return sgn_file.back();
}

void SIGNATURE_MANAGER::push(const SIGNATURE& record) {
    if (auto_sgn)
        sgn_eprom = record;
    else
        push_file(record);
}

// Capacity starts at 8 and doubles when full, so the ninth record raises n_max to 16.
void SIGNATURE_MANAGER::push_file(const SIGNATURE& record) {
    if (sgn_file.empty())
        n_max = 8;
    else if (n() >= n_max)
        n_max *= 2;
    sgn_file.reserve(static_cast<size_t>(n_max));
    sgn_file.push_back(record);
}

// Sorts by exchange and drops duplicates, keeping the later one. For 800a, 400, 800b the first
// pass gives 400, 800a, 800b; then 800a is marked 0xFFFF and swapped behind 800b. Markers sort to
// the end, so the list is cut at the first one. A frequency unpacked from a word has 13 bits and
// cannot equal the marker.
void SIGNATURE_MANAGER::reorder() {
    const size_t count = sgn_file.size();
    for (size_t i = 0; i + 1 < count; ++i) {
        for (size_t j = i + 1; j < count; ++j) {
            if (sgn_file[i].freq == sgn_file[j].freq) sgn_file[i].freq = 0xFFFF;
            if (sgn_file[i].freq > sgn_file[j].freq) std::swap(sgn_file[i], sgn_file[j]);
        }
    }
    for (size_t i = 0; i < count; ++i) {
        if (sgn_file[i].freq == 0xFFFF) {
            sgn_file.resize(i);
            break;
        }
    }
}

void SIGNATURE_MANAGER::save(const char* file) {
    if (auto_sgn) {
        log.log_report("EPROM Signature Save:\n");
        sgn_eprom.report(log.writable());
        // Two command bytes, the slot number and the 8-byte slot form. The zero fill also defines
        // data bytes 5 and 6, which pack_eprom leaves untouched for some models.
        uint8_t packet[11] = {0xC8, 0xF5, static_cast<uint8_t>(sgn_eprom.freq / 100)};
        sgn_eprom.pack_eprom(packet + 3);
        send(packet, sizeof packet);
        return;
    }
    FILE* f = file ? std::fopen(file, "w") : nullptr;
    if (!f) return;
    reorder();
    for (SIGNATURE& s : sgn_file) s.save(f);
    std::fclose(f);
}

SIGNATURE SIGNATURE_MANAGER::get_eprom_sgn(int k) {
    uint8_t reply[64];
    const uint8_t slot_request[3] = {0xC8, 0xF6, static_cast<uint8_t>(k)};
    send(slot_request, sizeof slot_request);
    receive(reply);
    SIGNATURE record;
    // The slot form has no frequency, so it is derived from the slot number: slot 12 means 1200.
    record.freq = static_cast<uint16_t>(k * 100);
    record.unpack_eprom(reply);

    // Each slot has 32 bytes of aux data, so slot 3 starts 96 bytes after the base. The address is
    // sent low byte first.
    const uint32_t address = EPROM_AUX_BASE + 32u * static_cast<uint32_t>(k);
    const uint8_t aux_request[5] = {0xE6, 0x03, static_cast<uint8_t>(address & 0xFF),
                                    static_cast<uint8_t>((address >> 8) & 0xFF), 0x00};
    send(aux_request, sizeof aux_request);
    receive(reply);
    record.unpack_eprom_aux(reply);
    // Unpacking changed only fields, so the words are rebuilt before the record is returned.
    record.pack();
    return record;
}

void SIGNATURE_MANAGER::report() {
    log.log_report("Total File Signatures:\n");
    for (SIGNATURE& s : sgn_file) s.report(log.writable());
    log.log_report("\nEprom Signatures:\n");
    // Each slot costs two request and reply pairs, so the slots are read only when the flag says
    // they exist.
    if (is_eprom_sgn_exist)
        for (int k = 0; k < EPROM_SLOTS; ++k) get_eprom_sgn(k).report(log.writable());
    if (FILE* f = log.writable()) std::fflush(f);
}

void SIGNATURE_MANAGER::kill() {
    sgn_file.clear();
    sgn_file.shrink_to_fit();
    n_max = 0;
}

void SIGNATURE_MANAGER::debugdump(FILE* f) const {
    debugdump_title(f, "SIGNATURE_MANAGER");
    debugdump_content(f, "is_eprom_sgn_exist", is_eprom_sgn_exist);
    debugdump_content(f, "n", n());
    debugdump_content(f, "n_max", n_max);
    debugdump_content(f, "need_aux", need_aux);
    debugdump_content(f, "auto_sgn", auto_sgn);
    debugdump_content(f, "is_signature_file_exist", is_signature_file_exist);
    debugdump_comments(f, "sgn_file");
    char title[32];
    for (size_t i = 0; i < sgn_file.size(); ++i) {
        bounded_printf(title, sizeof title, "sgn_file[%d]", static_cast<int>(i));
        debugdump_comments(f, title);
        sgn_file[i].debugdump(f);
    }
    debugdump_comments(f, "sgn_eprom");
    sgn_eprom.debugdump(f);
    debugdump_comments(f, "def");
    def.debugdump(f);
    debugdump_end(f, "SIGNATUTE_MANAGER");
}

// Without a USB object nothing is sent and receive yields zeros, so EEPROM records are then
// decoded from zero bytes.
void SIGNATURE_MANAGER::send(const uint8_t* bytes, size_t n) {
    if (usb_) usb_->write_EP1(bytes, static_cast<uint32_t>(n));
}

void SIGNATURE_MANAGER::receive(uint8_t* reply64) {
    // The caller reuses one buffer for several replies; clearing all 64 bytes keeps an earlier
    // reply from showing through where nothing new is written.
    std::memset(reply64, 0, 64);
    if (usb_) usb_->read_EP1(reply64);
}

}  // namespace MOL
