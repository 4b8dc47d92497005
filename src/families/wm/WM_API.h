// WM_API: the API class of the WM modules. It owns its WM_CLR device
// object, binds to a module with product id 2, drives the module's register
// operations as properties, keeps the last values set, and stores and
// recalls sel, tsel1, the timing-control flags and the two measured phases
// in the module's EEPROM signature slot of each clock frequency.
//
// Only the constructor is client interface; every other member serves the
// system's own front-end applications.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Common_API.h"
#include "Property_Table.h"

namespace USB {
class USB_Group;
}

namespace MOL {
namespace WM {

class WM_CLR;

// The 8-byte signature slot of one clock frequency.
struct WM_Signature {
    uint8_t sel = 0;
    uint8_t tsel1 = 0;
    bool tc[8] = {false, false, false, false, false, false, false, false};
    uint8_t tsel0_phase = 0;
    uint8_t tsel2_phase = 0;

    void pack(uint8_t* out8) const;
    static WM_Signature unpack(const uint8_t* in8);
};

class WM_API : public Common_API {
  public:
    const char* bus_families() const override { return "wm"; }
    const char* download_not_here() const override {
        return "nothing downloaded: WM modules download with their own command, go (the line !D)";
    }
    static constexpr int TC_COUNT = 8;
    static constexpr uint16_t DEFAULT_CLOCK_MHZ = 4000;

    WM_API();
    ~WM_API() override;

    // One property table for the class (public and internal rows).
    static const Property_Table<WM_API>& property_table();

    // =====================================================================
    // Internal tier
    // =====================================================================
    void ini(uint32_t sn);
    void ini_default_value();
    void parser(const std::string& text);

    void set_dac_reset(bool on);
    void set_index_reset(bool on);
    void set_rz(bool on);
    uint8_t get_sel() const { return __sel; }
    void set_sel(uint8_t v);
    uint8_t get_tsel0();
    void set_tsel0(uint8_t v);
    uint8_t get_tsel1() const { return __tsel1; }
    void set_tsel1(uint8_t v);
    uint8_t get_tsel2();
    void set_tsel2(uint8_t v);
    void set_tsel3(uint8_t v);
    uint32_t get_freq_A();
    void set_freq_A(uint32_t v);
    uint32_t get_freq_B();
    // 0 is refused by the device object (logged; the value stays).
    void set_freq_B(uint32_t v);
    uint8_t get_tsel0_phase();
    void set_tsel0_phase(uint8_t p);
    uint8_t get_tsel2_phase();
    void set_tsel2_phase(uint8_t p);

    void go();
    void reset_pll();
    void reset_master();
    void ddrrst();
    // Flags 0 to 7; for x of 8 or more the device still writes its register
    // unchanged and the cache is left alone.
    void tc_set(uint8_t x, bool y);
    // false for x of 8 or more.
    bool tc_get(uint32_t x) const;

    uint16_t get_Clock() const { return __Clock; }
    void set_Clock(uint16_t mhz);
    void signature_save();
    void signature_report(double mhz, const uint8_t* s);

    WM_CLR* wm = nullptr;  // the device object (owned through Common_API)

    uint8_t __sel = 0, __tsel1 = 0, __tsel2 = 0, __tsel0_phase = 0, __tsel2_phase = 0;
    bool __tc[TC_COUNT] = {false, false, false, false, false, false, false, false};
    uint16_t __Clock = DEFAULT_CLOCK_MHZ;

  protected:
    void dispose_family() override;

  private:
    explicit WM_API(WM_CLR* device_object);
    void module_steps();
};

// The serial numbers of the attached WM modules, taken once at construction.
class WM_Group_API {
  public:
    WM_Group_API();
    ~WM_Group_API();
    WM_Group_API(const WM_Group_API&) = delete;
    WM_Group_API& operator=(const WM_Group_API&) = delete;

    uint16_t get_number() const;
    uint16_t get_sn(uint16_t i) const;
    void Dispose();

  private:
    std::unique_ptr<USB::USB_Group> ug;
};

}  // namespace WM
}  // namespace MOL
