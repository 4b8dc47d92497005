// SIGNATURE_MANAGER: the signature records of one module. It keeps the list
// loaded from the module's signature file, answers lookups by clock
// frequency, saves the list sorted and free of duplicate frequencies, and
// reads and writes the module's EEPROM signature slots over the module's USB
// connection (one slot per 100 MHz).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "log/MY_LOG.h"
#include "signature/SIGNATURE.h"

namespace USB {
class UIDC2;
}

namespace MOL {

class SIGNATURE_MANAGER {
  public:
    static constexpr int EPROM_SLOTS = 128;
    static constexpr uint32_t EPROM_AUX_BASE = 0x8000;  // boot-memory address of slot 0's aux form

    SIGNATURE_MANAGER();
    SIGNATURE_MANAGER(const SIGNATURE_MANAGER&) = delete;
    SIGNATURE_MANAGER& operator=(const SIGNATURE_MANAGER&) = delete;

    // The module connection used for the EEPROM slots (none: replies read 0).
    void set_usb(USB::UIDC2* usb) { usb_ = usb; }
    USB::UIDC2* usb() const { return usb_; }

    // Opens the log "<name>_SN<serial>_SGN" and loads "<name>_SGN_<serial>.dat"
    // below dir (or in the working directory).
    void ini(const char* dir, const char* module_name, uint32_t serial);
    void ini(const char* module_name, uint32_t serial);
    // Loads a signature file, appending its records to the list.
    void ini(const char* file);

    // The record for a clock of freq MHz; it stays owned by the manager.
    SIGNATURE& get(uint16_t freq);
    // auto_sgn: the record becomes sgn_eprom; otherwise it is appended.
    void push(const SIGNATURE& record);
    void push_file(const SIGNATURE& record);
    // auto_sgn: writes sgn_eprom into its EEPROM slot; otherwise writes the
    // list, sorted, one line per record.
    void save(const char* file);
    void reorder();
    // Reads EEPROM slot k (both forms).
    SIGNATURE get_eprom_sgn(int k);
    void report();
    void eprom_sgn_exist_set(bool flag) { is_eprom_sgn_exist = flag; }
    void kill();
    void debugdump(FILE* f) const;

    // ---- state, readable by the API object
    int32_t n() const { return static_cast<int32_t>(sgn_file.size()); }
    int32_t n_max = 0;
    std::vector<SIGNATURE> sgn_file;
    SIGNATURE sgn_eprom;
    SIGNATURE def;
    bool is_eprom_sgn_exist = false;
    bool need_aux = false;
    bool auto_sgn = false;
    bool is_signature_file_exist = false;
    MY_LOG log;

  private:
    // One command on endpoint 1 followed by its 64-byte reply (zeros when
    // there is no connection).
    void send(const uint8_t* bytes, size_t n);
    void receive(uint8_t* reply64);
    USB::UIDC2* usb_ = nullptr;
};

}  // namespace MOL
