/*
 * Builds pcapng blocks as byte strings, low byte first, and passes them to a buffered file. The
 * constructor writes the section and interface blocks. Later packet blocks rely on both, and on
 * the device number that the latest open() chose. Public calls take the mutex and then use private
 * helpers that expect it to be held. A write failure clears a flag that stays cleared, so callers
 * learn of it from finish(). The converter at the end drives the same writer from a parsed text
 * trace, with made-up times.
 */
#include "usb/USB_Pcapng.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <vector>

#include "log/Output_Check.h"

namespace USB {

namespace {

// Linux errno values as usbmon reports them (the file format fixes them,
// whatever the host).
constexpr int32_t LINUX_EIO = 5, LINUX_ENODEV = 19, LINUX_EPIPE = 32, LINUX_EPROTO = 71,
                  LINUX_ETIMEDOUT = 110, LINUX_EINPROGRESS = 115;

// The section type reads the same in either byte order, so a reader can recognise it before it
// knows the file's order.
constexpr uint32_t BLOCK_SECTION = 0x0A0D0D0A, BLOCK_INTERFACE = 1, BLOCK_PACKET = 6;
constexpr uint8_t URB_CONTROL = 2, URB_BULK = 3;
constexpr size_t USBMON_HEADER = 64;

// Writing bytes by shifts keeps the output little-endian on any host; put32 and put64 build on
// this by emitting the low half first.
void put16(std::string& s, uint16_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8);
}
void put32(std::string& s, uint32_t v) {
    put16(s, static_cast<uint16_t>(v & 0xFFFF));
    put16(s, static_cast<uint16_t>(v >> 16));
}
void put64(std::string& s, uint64_t v) {
    put32(s, static_cast<uint32_t>(v & 0xFFFFFFFFu));
    put32(s, static_cast<uint32_t>(v >> 32));
}
// Pads by the length of the whole string, not of the last field, so whatever came before the field
// must already end on a multiple of 4.
void pad4(std::string& s) {
    while (s.size() % 4) s += '\0';
}
// One option (code, length, value padded to 4).
void option(std::string& s, uint16_t code, const std::string& value) {
    put16(s, code);
    // The stored length excludes the padding: "usbmon1" is recorded as 7 and takes 8 bytes after
    // the 4-byte option head.
    put16(s, static_cast<uint16_t>(value.size()));
    s += value;
    pad4(s);
}

// A short transfer has a result of zero or more, so its status is 0 and only the lengths and the
// packet comment show the shortfall. Error codes without a case of their own become -EPROTO.
int32_t linux_status(const Trace_Transfer& t) {
    if (t.result >= 0) return 0;
    switch (t.result) {
        case TRANSFER_TIMEOUT:
            return -LINUX_ETIMEDOUT;
        case TRANSFER_PIPE:
            return -LINUX_EPIPE;
        case TRANSFER_NO_DEVICE:
            return -LINUX_ENODEV;
        case TRANSFER_IO:
            return -LINUX_EIO;
        default:
            return -LINUX_EPROTO;
    }
}

}  // namespace

// Both ids and the device release go low byte first, so vid 0x1234 is stored as 34 12. The array
// parameter is really a pointer: the caller must provide 18 writable bytes, as nothing checks it.
void device_descriptor(uint16_t vid, uint16_t pid, uint16_t bcd_device,
                       uint8_t out[DEVICE_DESCRIPTOR_SIZE]) {
    const uint8_t d[DEVICE_DESCRIPTOR_SIZE] = {18,
                                               1,
                                               0x00,
                                               0x02,
                                               0xFF,
                                               0xFF,
                                               0xFF,
                                               64,
                                               static_cast<uint8_t>(vid & 0xFF),
                                               static_cast<uint8_t>(vid >> 8),
                                               static_cast<uint8_t>(pid & 0xFF),
                                               static_cast<uint8_t>(pid >> 8),
                                               static_cast<uint8_t>(bcd_device & 0xFF),
                                               static_cast<uint8_t>(bcd_device >> 8),
                                               0,
                                               0,
                                               0,
                                               1};
    std::memcpy(out, d, sizeof d);
}

// A null file clears both flags, so the header blocks below are composed but dropped by put(), and
// finish() returns false. No lock is needed here because no other thread can know the object yet.
Pcapng_Trace_Writer::Pcapng_Trace_Writer(FILE* f) : out_(f) {
    if (!f) ok_ = open_ = false;
    std::string shb;
    // Goes out as 4D 3C 2B 1A, from which a reader learns that the section is little-endian.
    put32(shb, 0x1A2B3C4D);  // byte-order magic
    put16(shb, 1);
    put16(shb, 0);
    put64(shb, ~uint64_t(0));                     // section length not given
    option(shb, 4, "zevra " ZEVRA_VERSION_TEXT);  // shb_userappl
    put32(shb, 0);                                // opt_endofopt
    block(BLOCK_SECTION, shb);
    std::string idb;
    put16(idb, LINKTYPE_USB_LINUX_MMAPPED);
    put16(idb, 0);
    put32(idb, 0);                           // no snap length limit
    option(idb, 2, "usbmon1");               // if_name
    option(idb, 9, std::string(1, '\x06'));  // if_tsresol: microseconds
    put32(idb, 0);
    block(BLOCK_INTERFACE, idb);
    hand_on();
}

Pcapng_Trace_Writer::~Pcapng_Trace_Writer() {
    finish();
}

// Closes once. A second call, such as the destructor's after an explicit finish(), returns the
// stored result. Blocks put after that are dropped without changing it.
bool Pcapng_Trace_Writer::finish() {
    std::lock_guard<std::mutex> l(m_);
    if (!open_) return ok_;
    if (!out_.close()) ok_ = false;
    open_ = false;
    return ok_;
}

void Pcapng_Trace_Writer::flush() {
    std::lock_guard<std::mutex> l(m_);
    hand_on();
}

void Pcapng_Trace_Writer::hand_on() {
    if (open_ && !out_.flush()) ok_ = false;
}

void Pcapng_Trace_Writer::put(const std::string& b) {
    if (open_ && !out_.put(b.data(), b.size())) ok_ = false;
}

// The length stands before and after the body and counts itself: type, two lengths and body. The
// interface body is 32 bytes, so its total is 44. The body must already be padded to 4.
void Pcapng_Trace_Writer::block(uint32_t type, const std::string& body) {
    std::string b;
    const uint32_t total = static_cast<uint32_t>(12 + body.size());
    put32(b, type);
    put32(b, total);
    b += body;
    put32(b, total);
    put(b);
}

void Pcapng_Trace_Writer::open(uint16_t vid, uint16_t pid) {
    std::lock_guard<std::mutex> l(m_);
    // Vendor 0x1234 with product 0x5678 gives the key 0x12345678, so each pair of ids has its own
    // entry.
    const uint32_t key = uint32_t(vid) << 16 | pid;
    auto it = devices_.find(key);
    const bool first = it == devices_.end();
    if (first) {
        // Numbers run from 1 to 127, the range of USB device addresses: the first device gets 1,
        // the 127th gets 127, and the next starts again at 1.
        const uint8_t next = static_cast<uint8_t>(devices_.size() % 127 + 1);
        it = devices_.emplace(key, next).first;
    }
    // Set before the early return, so a reopened device takes over the following transfers even
    // though no descriptor is written again.
    device_ = it->second;
    if (!first) return;
    // The capture holds no enumeration: the device descriptor's request and
    // answer, written once per device, tell Wireshark its vendor and product
    // id (so that dissectors registered for them decode its traffic). Not a
    // transfer the library made: its complete event says so.
    static const Control_Setup GET_DEVICE_DESCRIPTOR{0x80, 0x06, 0x0100, 0x0000, 18};
    uint8_t descriptor[DEVICE_DESCRIPTOR_SIZE];
    device_descriptor(vid, pid, 0x0000, descriptor);
    Trace_Transfer t;
    t.time_us = stamp_ ? stamp_us_ : trace_now_us();
    t.setup = &GET_DEVICE_DESCRIPTOR;
    t.data = descriptor;
    t.requested = sizeof descriptor;
    t.result = sizeof descriptor;
    // One id for both events below is what lets a reader pair the submit with its complete.
    ++urb_id_;
    event(t, true);
    event(t, false, "zevra: the device's vendor and product id, recorded at OPEN");
}

void Pcapng_Trace_Writer::transfer(const Trace_Transfer& t) {
    // A transfer made while no module was open never reached a bus: a
    // capture of the bus has no packet for it (the text trace keeps its
    // "not sent" line).
    if (!t.sent) return;
    // Held over both events, so that another thread cannot slip a packet between them or change
    // the shared block and URB id.
    std::lock_guard<std::mutex> l(m_);
    ++urb_id_;
    event(t, true);
    event(t, false);
    // An incomplete transfer pushes the buffer out at once, so the events leading up to a failure
    // reach the file even if the process ends soon after.
    if (!t.complete()) hand_on();
}

// One enhanced packet block, composed in place: the block head (its length
// filled in at the end), the packet head, the usbmon header and the data.
void Pcapng_Trace_Writer::event(const Trace_Transfer& t, bool submit, const char* note) {
    const bool in = t.is_in();
    const bool control = t.setup != nullptr;
    // usbmon: OUT data travels with the submit, IN data with the complete.
    const size_t data_len = submit ? (in ? 0 : t.requested) : (in ? t.actual() : 0);
    const size_t captured = USBMON_HEADER + (data_len && t.data ? data_len : 0);
    // The member string is reused to keep its capacity between packets; this needs m_ to be held
    // by the caller.
    std::string& b = block_;
    b.clear();
    put32(b, BLOCK_PACKET);
    put32(b, 0);  // the block's length, below
    put32(b, 0);  // interface
    put32(b, static_cast<uint32_t>(t.time_us >> 32));
    put32(b, static_cast<uint32_t>(t.time_us & 0xFFFFFFFFu));
    put32(b, static_cast<uint32_t>(captured));
    put32(b, static_cast<uint32_t>(captured));
    put64(b, urb_id_);
    b += submit ? 'S' : 'C';
    b += static_cast<char>(control ? URB_CONTROL : URB_BULK);
    b += static_cast<char>(control ? (in ? 0x80 : 0x00) : t.endpoint);
    b += static_cast<char>(device_);
    put16(b, 1);                              // bus
    b += (control && submit) ? '\0' : '-';    // setup present
    b += data_len ? '\0' : (in ? '<' : '>');  // data present
    put64(b, t.time_us / 1000000);
    put32(b, static_cast<uint32_t>(t.time_us % 1000000));
    // The negative errno is stored as its two's complement bit pattern: -115 becomes 0xFFFFFF8D.
    put32(b, static_cast<uint32_t>(submit ? -LINUX_EINPROGRESS : linux_status(t)));
    put32(b, static_cast<uint32_t>(submit ? t.requested : t.actual()));  // URB length
    put32(b, static_cast<uint32_t>(data_len));                           // captured data
    if (control && submit) {
        b += static_cast<char>(t.setup->request_type);
        b += static_cast<char>(t.setup->request);
        put16(b, t.setup->value);
        put16(b, t.setup->index);
        put16(b, t.setup->length);
    } else {
        put64(b, 0);
    }
    put32(b, 0);  // interval
    put32(b, 0);  // start frame
    put32(b, 0);  // transfer flags
    put32(b, 0);  // iso descriptors
    if (data_len && t.data) b.append(reinterpret_cast<const char*>(t.data), data_len);
    // The heads take 28 + 64 = 92 bytes, a multiple of 4, so this pads just the data. The captured
    // length above does not count the padding.
    pad4(b);
    if (!submit && (!t.complete() || note)) {
        option(b, 1, note ? note : trace_result_text(t));  // opt_comment: what went wrong
        put32(b, 0);
    }
    // The 4 added bytes are the trailing length itself. An IN complete with 64 data bytes and no
    // comment has 92 + 64 + 4 = 160.
    const uint32_t total = static_cast<uint32_t>(b.size() + 4);
    put32(b, total);
    // Fills in the placeholder at bytes 4 to 7, low byte first.
    for (int i = 0; i < 4; i++) b[4 + i] = static_cast<char>(total >> (8 * i) & 0xFF);
    put(b);
}

bool trace_convert_text_to_pcapng(const std::string& in_path, const std::string& out_path,
                                  std::string& why) {
    std::ifstream in(in_path, std::ios::binary);
    if (!in) {
        why = "cannot read " + in_path;
        return false;
    }
    // The whole input is parsed before the output is opened, so a bad line leaves an existing
    // capture untouched.
    std::vector<Trace_Text_Event> events;
    std::string line;
    for (size_t number = 1; std::getline(in, line); number++) {
        // Blank lines are skipped but still counted, so the line number in an error matches the
        // file.
        if (line.empty() || line == "\r") continue;
        Trace_Text_Event e;
        std::string reason;
        if (!trace_parse_line(line, e, reason)) {
            why = in_path + ":" + std::to_string(number) + ": " + reason;
            return false;
        }
        events.push_back(std::move(e));
    }
    FILE* f = MOL::output_open(out_path, "wb", "capture");
    if (!f) {
        why = "cannot write " + out_path + ": " + std::strerror(errno);
        return false;
    }
    Pcapng_Trace_Writer writer(f);
    uint64_t ms = 0;
    // Each event, CLOSE included, takes one millisecond: the third gets 2000 microseconds. The
    // stamp serves open(), while a transfer carries its time in its record.
    for (const Trace_Text_Event& e : events) {
        writer.stamp(ms * 1000);
        if (e.kind == Trace_Text_Event::OPEN)
            writer.open(e.vid, e.pid);
        else if (e.kind == Trace_Text_Event::CLOSE)
            writer.close();
        else
            writer.transfer(e.record(ms * 1000));
        ms++;
    }
    // Called explicitly because the destructor would discard the result of the last flush and
    // close.
    if (!writer.finish()) {
        why = MOL::output_error();
        return false;
    }
    return true;
}

}  // namespace USB
