// Scanner that lists every module of one product id by serial number.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "usb/USBX.h"

namespace USB {

class USB_Group : public USBX {
  public:
    static constexpr size_t MAX_MODULES = 128;
    static constexpr size_t REPORT_CAPACITY = 4096;

    USB_Group() = default;
    ~USB_Group() override = default;

    // Scans all modules of product id pid; appends their serial numbers to
    // the list (at most 128 kept until kill).
    void ini(uint32_t pid);
    void kill();
    void report(const char* text) override;  // appends to the report text

    uint32_t get_count() const { return count_; }
    // Serial number at index (0 when index >= count).
    uint32_t get_sn(uint32_t index) const { return index < count_ ? sn_[index] : 0; }
    const std::string& get_report() const { return report_; }

    uint32_t pid = 0;

  private:
    std::string report_;
    uint32_t sn_[MAX_MODULES] = {};
    uint32_t count_ = 0;
};

// One device of the bus listing: every module with a Zevra vendor id (with
// the device information it reported) and every unprogrammed FX2.
struct Bus_Entry {
    uint16_t vid = 0;
    uint16_t pid = 0;
    bool opened = false;   // the device could be opened for transfers
    bool busy = false;     // not opened: another program holds it
    USB_DEVICE_INFO info;  // Zevra modules only
};
// Walks the bus in order (what `zevra list` prints).
std::vector<Bus_Entry> list_bus();
// What a failed binding adds when n modules of the bus are busy: "1 module
// on the bus is in use by another process" (or "2 modules ... are").
std::string busy_text(uint32_t n);
// The busy modules of list_bus().
uint32_t busy_modules();

// The family of a module (the API class and `zevra shell` family that
// drives it: awg, dsm, dst, dsm2, syn, wm, fhm) from its product id and
// device category; "unknown" for any other.
const char* family_of(uint16_t pid, uint32_t cat);

}  // namespace USB
