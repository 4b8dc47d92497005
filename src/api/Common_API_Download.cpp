// Common_API::download and the outcome it records: whether the data went
// into a user page of a connected module, and why not when it did not.
#include <cstdio>
#include <string>

#include "api/Common_API.h"
#include "hardware/uPage_Manager.h"
#include "interpreter/MOL_Common_Parser.h"

namespace MOL {

namespace {
// Why a download that a stop cut short is not done, and how far it got.
std::string stopped_text(bool held_before, const Download_Tally& t, uint32_t dropped) {
    if (held_before)
        return "not sent: transfers are stopped since an earlier stop (resume_transfers lets the "
               "next operation through)";
    char why[160];
    if (t.unit != nullptr)
        std::snprintf(why, sizeof why, "stopped after %u of %u %s%s", t.sent, t.total, t.unit,
                      t.sent == t.total ? " (the closing steps were not sent)" : "");
    else
        std::snprintf(why, sizeof why, "stopped: %u %s not sent", dropped,
                      dropped == 1 ? "transfer was" : "transfers were");
    return why;
}
}  // namespace

void Common_API::download() {
    uPage_Manager* p = pages();
    const uint32_t allocations = p ? p->allocation_count : 0;
    const uint32_t failures_before = device ? device->usb.failed_transfers() : 0;
    const bool connected_before = device && device->usb.is_device_exist();
    const uint32_t dropped_before = device ? device->usb.dropped_transfers() : 0;
    const bool held_before = device && device->usb.held();
    if (device) device->tally.clear();
    download_progress_ = 0;
    downloading_ = true;
    line("!download");
    downloading_ = false;
    if (!device) {
        download_failure_ = "no module bound (the API object is disposed)";
    } else if (const char* elsewhere = download_not_here()) {
        download_failure_ = elsewhere;
    } else if (!connected_before) {
        download_failure_ = "no module connected";
    } else if (device->usb.dropped_transfers() != dropped_before) {
        download_failure_ = stopped_text(held_before, device->tally,
                                         device->usb.dropped_transfers() - dropped_before);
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
        char why[200];
        if (p->last_refusal_no_run)
            std::snprintf(why, sizeof why,
                          "out of uPages: the waveform needs %llu uPages of %u words side by "
                          "side, and the %d free uPages hold no such run",
                          static_cast<unsigned long long>(p->last_request_pn), p->ups,
                          static_cast<int>(p->available_pn));
        else
            std::snprintf(
                why, sizeof why,
                "out of uPages: the waveform does not fit into the %d free uPages of %u words",
                static_cast<int>(p->available_pn), p->ups);
        download_failure_ = why;
    } else {
        download_failure_.clear();
    }
    if (!download_failure_.empty())
        record_error(API_Error_Kind::Download, "download", download_failure_);
}

uint16_t Common_API::get_download_progress() {
    uint16_t p = download_progress_;
    if (downloading_ && device && device->tally.unit != nullptr && device->tally.total != 0)
        p = static_cast<uint16_t>(5 + 90 * uint64_t(device->tally.sent) / device->tally.total);
    else if (!downloading_ && get_download_done())
        p = 100;
    if (p > download_progress_) download_progress_ = p;
    return download_progress_;
}

}  // namespace MOL
