/*
 * Packs the bytes of one plane into packets and sends them over endpoint 2. A caller opens a
 * stream, appends until the buffer is full, sends and appends again, then sends once more with
 * closing set and polls for completion. The plane number, fill count and first-packet flag carry
 * over between these calls.
 */
#include "families/shared/Plane_Stream.h"

#include "files/Time_Source.h"
#include "hardware/Module_USB_CPU.h"
#include "log/MY_LOG.h"
#include "usb/UIDC2.h"

namespace MOL {
namespace WM {

Plane_Stream::Plane_Stream(USB::UIDC2& usb, MY_LOG& log, Module_USB_CPU& usb_cpu)
    : usb_(usb), log_(log), usb_cpu_(usb_cpu) {}

void Plane_Stream::open(uint32_t p) {
    plane_ = p;
    count_ = 0;
    first_ = true;
}

bool Plane_Stream::append(uint8_t v) {
    if (count_ >= MAX_DATA) return false;
    buffer_[HEADER + count_] = v;
    ++count_;
    return true;
}

// The type follows from whether a packet went out since open and whether this one closes the
// stream. Closing plane 5 with a single full packet gives header bytes 17 FD 03: 5 << 2 | 3, then
// 1021 low byte first. With nothing waiting, the header alone is sent.
uint32_t Plane_Stream::send(bool closing) {
    const uint8_t type = first_ ? (closing ? ONLY : FIRST) : (closing ? LAST : MIDDLE);
    first_ = false;
    buffer_[0] = static_cast<uint8_t>(((plane_ << 2) & 0xFF) | type);
    buffer_[1] = static_cast<uint8_t>(count_ & 0xFF);
    buffer_[2] = static_cast<uint8_t>((count_ >> 8) & 0xFF);
    last_size_ = HEADER + count_;
    usb_.write_EP2(buffer_, static_cast<uint32_t>(last_size_));
    const uint32_t sent = count_;
    count_ = 0;
    return sent;
}

bool Plane_Stream::wait_ready(bool log_each) {
    for (uint32_t i = 0; i < STATUS_POLLS; ++i) {
        const uint32_t status = usb_cpu_.usb_status();
        if (log_each) log_.log_report(status, "Status: %4X; Waiting USB_EP2_IN_SERVICE!!\n");
        if ((status & EP2_IN_SERVICE) == 0) return true;
        my_sleep(STATUS_POLL_MS);
    }
    log_.log_report("Error in Downloading!!\n");
    return false;
}

}  // namespace WM
}  // namespace MOL
