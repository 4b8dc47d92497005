// The capture writer of the traffic tap: a pcapng file of link type
// LINKTYPE_USB_LINUX_MMAPPED (220), the form the Linux usbmon interface
// gives, so Wireshark and tshark decode the USB layer. Every transfer becomes
// a submit and a complete event with one URB id: the 64-byte usbmon header
// (transfer type, endpoint and direction, device, setup packet of control
// transfers, status, requested and actual length) and the data as usbmon
// puts it (OUT data with the submit, IN data with the complete). Endpoint 1
// and 2 transfers are written as bulk. A transfer that was never sent (no
// connection open) is left out: it never reached a bus. A failed one
// completes with the errno of its error (-ETIMEDOUT, -EPIPE, -ENODEV, -EIO,
// -EPROTO); its complete event carries the failure as a packet comment. Each
// OPEN gives the opened device the next device number of bus 1 (the same
// vendor and product id keep theirs); transfers go to the device last
// opened. The first OPEN of a device adds a GET_DESCRIPTOR request with the
// device descriptor as its answer (commented as a record of the OPEN), so
// that Wireshark knows the device's vendor and product id. The blocks are buffered
// as the text form's lines are (USB_Trace.h).
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>

#include "usb/Trace_Buffer.h"
#include "usb/USB_Trace.h"

namespace USB {

constexpr uint16_t LINKTYPE_USB_LINUX_MMAPPED = 220;

// The device descriptor of a module with these ids: USB 2.0, vendor-specific
// class, 64-byte endpoint 0, one configuration.
constexpr size_t DEVICE_DESCRIPTOR_SIZE = 18;
void device_descriptor(uint16_t vid, uint16_t pid, uint16_t bcd_device,
                       uint8_t out[DEVICE_DESCRIPTOR_SIZE]);

class Pcapng_Trace_Writer : public Trace_Writer {
  public:
    // Takes the file (closed by the destructor) and writes the section and
    // interface headers at once.
    explicit Pcapng_Trace_Writer(FILE* f);
    ~Pcapng_Trace_Writer() override;
    Pcapng_Trace_Writer(const Pcapng_Trace_Writer&) = delete;
    Pcapng_Trace_Writer& operator=(const Pcapng_Trace_Writer&) = delete;

    void open(uint16_t vid, uint16_t pid) override;
    void close() override { flush(); }
    void transfer(const Trace_Transfer& t) override;
    void flush() override;
    // Closes the file; false when any write, the flush or the close failed
    // (the failure is the library's output error).
    bool finish();
    // The time of what open() records from now on (a converted trace has
    // its own clock); without it, trace_now_us().
    void stamp(uint64_t time_us) {
        stamp_ = true;
        stamp_us_ = time_us;
    }

  private:
    void event(const Trace_Transfer& t, bool submit, const char* note = nullptr);
    void block(uint32_t type, const std::string& body);
    void put(const std::string& block);
    void hand_on();  // with m_ held
    Trace_Buffer out_;
    std::mutex m_;
    std::string block_;  // the block being written
    bool open_ = true;
    bool ok_ = true;
    uint64_t urb_id_ = 0;
    bool stamp_ = false;
    uint64_t stamp_us_ = 0;
    uint8_t device_ = 1;
    std::map<uint32_t, uint8_t> devices_;  // vid << 16 | pid -> device number
};

// Converts a text trace into a pcapng file. The text form holds no times:
// event k is stamped k milliseconds after the start. False, with the line
// number and the reason, when the input cannot be read or holds a line that
// is not a trace line (nothing is written then).
bool trace_convert_text_to_pcapng(const std::string& in_path, const std::string& out_path,
                                  std::string& why);

}  // namespace USB
