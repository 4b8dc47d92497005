// DSM_Family_API: the part the DSM and DSM2 API classes (DSMX, DSMX2)
// share. Both drive modules of product id 0x101 through a device object of
// their own family class, reachable as `dsm`; both take family command lines
// with the tag "DSM CMD: %s\n" and write comment lines to the command log.
// Each family class adds its binding, defaults and properties.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Common_Module_API.h"

namespace MOL {

template <class Family_Base, class Device>
class DSM_Family_API : public Family_Base {
  public:
    static constexpr uint32_t PRODUCT_ID = 0x101;

    // Family command entry: the line (without the front-end's last
    // character, cut to 1023) to the device class's front function,
    // "DSM CMD: %s\n" to the command log, then update.
    void parser(const std::string& text);

    // The three chirp words (start, stop, step), kept where the family keeps
    // them: DSM in the current waveform record, DSM2 in FPGA registers.
    uint64_t get_chirp1() { return chirp_word(1); }
    void set_chirp1(uint64_t v) { set_chirp_word(1, v); }
    uint64_t get_chirp2() { return chirp_word(2); }
    void set_chirp2(uint64_t v) { set_chirp_word(2, v); }
    uint64_t get_chirp3() { return chirp_word(3); }
    void set_chirp3(uint64_t v) { set_chirp_word(3, v); }

    // ---- internal tier
    void log_comments(const std::string& text);  // "%s\n", at most 255 characters

    Device* dsm = nullptr;  // the device object (also `device`)

  protected:
    explicit DSM_Family_API(std::unique_ptr<Device> device_object);
    // The family part of Dispose: the INI file name and `dsm`.
    void dispose_family() override;
    // Chirp word n (1 to 3).
    virtual uint64_t chirp_word(int n) = 0;
    virtual void set_chirp_word(int n, uint64_t v) = 0;
};

}  // namespace MOL
