// Common_API::download and the outcome it records: whether the data went
// into a user page of a connected module, and why not when it did not.
#include <cstdio>
#include <string>

#include "api/Common_API.h"
#include "hardware/uPage_Manager.h"
#include "interpreter/MOL_Common_Parser.h"

namespace MOL {

void Common_API::download() {
    uPage_Manager* p = pages();
    const uint32_t allocations = p ? p->allocation_count : 0;
    const uint32_t failures_before = device ? device->usb.failed_transfers() : 0;
    const bool connected_before = device && device->usb.is_device_exist();
    line("!download");
    if (!device) {
        download_failure_ = "no module bound (the API object is disposed)";
    } else if (!connected_before) {
        download_failure_ = "no module connected";
    } else if (device->usb.failed_transfers() != failures_before) {
        // A transfer of this download failed: its data did not all go in.
        const uint32_t n = device->usb.failed_transfers() - failures_before;
        download_failure_ =
            std::to_string(n) + (n == 1 ? " transfer" : " transfers") + " of the download failed";
        const std::string last = device->usb.last_transfer_error();
        if (!last.empty()) download_failure_ += ", the last: " + last;
    } else if (!device->usb.is_device_exist()) {
        download_failure_ = "no module connected";
    } else if (p && p->allocation_count != allocations && p->last_allocation_refused) {
        char why[160];
        std::snprintf(
            why, sizeof why,
            "out of uPages: the waveform does not fit into the %d free uPages of %u words",
            static_cast<int>(p->available_pn), p->ups);
        download_failure_ = why;
    } else {
        download_failure_.clear();
    }
}

}  // namespace MOL
