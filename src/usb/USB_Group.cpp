/*
 * Walks the programmed devices on the bus and asks Zevra modules for their identity, either to
 * collect the serial numbers of one product id or to build a full listing. Both walks borrow a
 * handle from the device list, query through the USBX connection and close the handle before the
 * next index. The listing also feeds the count of busy modules.
 */
#include "usb/USB_Group.h"

#include <algorithm>
#include <cstring>

#include "usb/USB_Device_List.h"

namespace USB {

void USB_Group::report(const char* text) {
    if (!text) return;
    // One character of the capacity is kept back: with 4090 stored, 5 more fit. The inner min
    // keeps the unsigned subtraction from wrapping.
    size_t room = REPORT_CAPACITY - 1 - std::min(report_.size(), REPORT_CAPACITY - 1);
    report_.append(text, std::min(room, std::strlen(text)));
}

void USB_Group::ini(uint32_t product_id) {
    pid = product_id;
    report_.clear();
    USB_Device_List list(Interface_Class::programmed);
    const int n = list.device_count();
    reportf("USB_Group -> Totally %d Devices\n", n);
    for (int i = 0; i < n; i++) {
        const bool opened = list.open(static_cast<uint8_t>(i));
        reportf("Walk %d device, VID:%04X PID:%04X\n", i, list.vendor_id(), list.product_id());
        // A module that cannot be opened has no serial number to record.
        if (opened && list.product_id() == pid && is_zevra_vid(list.vendor_id())) {
            handle = list.take_handle();
            USBX::device_info();
            // The count is not reset by a new scan, so further scans append until kill; serial
            // numbers past the 128th are dropped.
            if (count_ < MAX_MODULES) sn_[count_++] = di.sn;
            close_handle();
        }
        list.close();
    }
}

void USB_Group::kill() {
    close_handle();
    count_ = 0;
}

std::vector<Bus_Entry> list_bus() {
    // A connection without a message, only to ask each module's identity.
    struct Probe : USBX {
        void report(const char*) override {}
    } probe;
    std::vector<Bus_Entry> out;
    USB_Device_List list(Interface_Class::programmed);
    const int n = list.device_count();
    for (int i = 0; i < n; i++) {
        list.open(static_cast<uint8_t>(i));
        Bus_Entry e;
        e.vid = list.vendor_id();
        e.pid = list.product_id();
        if (is_zevra_vid(e.vid)) {
            probe.handle = list.take_handle();
            e.opened = probe.handle != nullptr;
            // The flag describes the latest open only, so it is read before the walk opens the
            // next device.
            e.busy = !e.opened && list.busy();
            probe.device_info();
            e.info = probe.di;
            probe.close_handle();
        }
        list.close();
        if (is_zevra_vid(e.vid) || (e.vid == CYPRESS_VID && e.pid == FX2_PID)) out.push_back(e);
    }
    return out;
}

std::string busy_text(uint32_t n) {
    return std::to_string(n) + (n == 1 ? " module on the bus is" : " modules on the bus are") +
           " in use by another process";
}

uint32_t busy_modules() {
    uint32_t n = 0;
    for (const Bus_Entry& e : list_bus()) n += e.busy ? 1 : 0;
    return n;
}

namespace {
struct Family_Row {
    uint16_t pid;
    int cat;  // -1: any category
    const char* family;
};
constexpr Family_Row FAMILY_ROWS[] = {
    {0x0100, -1, "awg"}, {0x0101, 3, "dsm"}, {0x0101, 5, "dst"},  {0x0101, 4, "dsm2"},
    {0x0101, 6, "syn"},  {0x0002, -1, "wm"}, {0x0004, -1, "fhm"},
};
}  // namespace

const char* family_of(uint16_t pid, uint32_t cat) {
    // The wildcard is tested before the cast, so -1 is never compared as a category. Product
    // 0x0101 with category 4 gives "dsm2", with category 7 "unknown".
    for (const Family_Row& r : FAMILY_ROWS)
        if (r.pid == pid && (r.cat < 0 || static_cast<uint32_t>(r.cat) == cat)) return r.family;
    return "unknown";
}

}  // namespace USB
