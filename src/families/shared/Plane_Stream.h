// The endpoint-2 packet stream of the WM and FHM modules. A stream carries
// the bytes of one plane (FHM: plane 0) as one or more packets:
//
//   byte 0      bits 2-7 plane number, bits 0-1 packet type
//               (0 first of several, 1 middle, 2 last of several, 3 only)
//   bytes 1-2   data count, least significant first
//   bytes 3...  the data
//
// After the last packet the host polls the USB-CPU status until the module
// has taken the data in (bit 0 clear), at most 100 reads, 100 ms apart.
#pragma once

#include <cstddef>
#include <cstdint>

namespace USB {
class UIDC2;
}

namespace MOL {

class MY_LOG;
class Module_USB_CPU;

namespace WM {

class Plane_Stream {
  public:
    static constexpr size_t HEADER = 3;
    static constexpr size_t PACKET_SIZE = 1024;
    static constexpr size_t MAX_DATA = PACKET_SIZE - HEADER;  // 1021
    static constexpr uint32_t STATUS_POLLS = 100;
    static constexpr uint32_t STATUS_POLL_MS = 100;
    static constexpr uint32_t EP2_IN_SERVICE = 1;

    enum Type : uint8_t { FIRST = 0, MIDDLE = 1, LAST = 2, ONLY = 3 };

    Plane_Stream(USB::UIDC2& usb, MY_LOG& log, Module_USB_CPU& usb_cpu);

    // Starts a stream for plane p: nothing waiting, no packet sent yet.
    void open(uint32_t p);
    // Appends one data byte; false (and nothing appended) when the buffer
    // is full.
    bool append(uint8_t v);
    // Sends what is waiting as one packet: a first/middle packet when more
    // is to follow, an only/last packet when closing. Returns the data count
    // sent; the buffer is empty afterwards.
    uint32_t send(bool closing);
    // Polls the module until it has taken the stream in. With log_each the
    // status of every read is logged. False (and "Error in Downloading!!"
    // logged) when all reads found it busy.
    bool wait_ready(bool log_each);

    // The packet last sent (header and data), for dumps and tests.
    const uint8_t* packet() const { return buffer_; }
    size_t packet_size() const { return last_size_; }

    uint32_t plane() const { return plane_; }
    uint32_t count() const { return count_; }
    bool first() const { return first_; }

  private:
    USB::UIDC2& usb_;
    MY_LOG& log_;
    Module_USB_CPU& usb_cpu_;

    uint32_t plane_ = 0;
    bool first_ = true;
    uint32_t count_ = 0;
    size_t last_size_ = 0;
    uint8_t buffer_[PACKET_SIZE] = {0};
};

}  // namespace WM
}  // namespace MOL
