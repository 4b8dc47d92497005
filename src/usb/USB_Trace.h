// The traffic tap: every transfer of every connection passes through here,
// whatever the backend, with what really happened to it: when it was made,
// the endpoint, the requested and the actual length, and the result.
//
// With ZEVRA_TRACE=<file> (or trace_set_file) one writer records the traffic:
// a file ending in ".pcapng" gets the pcapng writer (USB_Pcapng.h, Linux
// usbmon link type, opened by Wireshark and tshark), any other name the text
// writer; ZEVRA_TRACE_FORMAT=text or pcapng overrides the choice. The text
// writer appends one line per event:
//
//   OPEN VVVV:PPPP                      a device was opened
//   CLOSE                               it was closed
//   EP1OUT n: bb bb ...                 n bytes sent on endpoint 0x01
//   EP1IN n: bb bb ...                  n bytes received on endpoint 0x81
//   EP2OUT n: bb bb ...                 n bytes sent on endpoint 0x02
//   CTRL tt rr vvvv iiii n: bb ...      control transfer (request type,
//                                       request, wValue, wIndex, length), then
//                                       the data sent (0x40) or received (0xC0)
//
// Those lines stand only for transfers that completed in full. A transfer
// that failed, came back short or was never sent is written as
//
//   FAIL <head> n: not sent (no connection)[: bb ...]
//   FAIL <head> n: <error name> got k[: bb ...]
//   FAIL <head> n: short got k[: bb ...]
//
// where <head> is what the completed line would begin with ("EP1OUT",
// "CTRL 40 A9 0010 0000", ...), n the requested length, k the bytes moved,
// and the bytes are those offered (OUT: all n) or received (IN: the k that
// arrived; none when nothing did).
//
// Hexadecimal in upper case, bytes as two digits separated by one blank, n in
// decimal. A line with n = 0 ends after the colon ("EP1OUT 0:").
// The lines are buffered: they reach the file after a transfer that did not
// complete, at CLOSE, when trace_flush() or the output error is asked for,
// at exit and on SIGINT, SIGTERM and SIGHUP (usb/Trace_Buffer.h), and
// whenever a megabyte has gathered.
// Further writers implement Trace_Writer and are added with
// trace_add_writer; the connection classes only call the trace_* functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "usb/USB_Backend.h"

namespace USB {

// One transfer as the tap saw it.
struct Trace_Transfer {
    uint64_t time_us = 0;  // trace_now_us(): virtual time under the virtual module, else real
    uint8_t endpoint = 0;  // 0x01, 0x81, 0x02; 0x00 for a control transfer
    const Control_Setup* setup = nullptr;  // control transfers only
    const uint8_t* data = nullptr;  // OUT: the requested bytes offered; IN: the requested bytes as
                                    // the caller got them (what did not arrive reads as zero)
    size_t requested = 0;           // bytes asked for (wLength for control transfers)
    int result = 0;                 // bytes moved, or a negative Transfer_Error
    size_t arrived = 0;             // with an error: the bytes that moved before it (a time-out
                                    // after part of an IN transfer came in)
    bool sent = true;               // false: no connection was open, nothing went out
    std::string error;              // the backend's name of a negative result

    bool is_in() const {
        return setup ? (setup->request_type & 0x80) != 0 : (endpoint & 0x80) != 0;
    }
    size_t actual() const {
        if (!sent) return 0;
        const size_t moved = result < 0 ? arrived : static_cast<size_t>(result);
        return moved < requested ? moved : requested;
    }
    bool complete() const {
        return sent && result >= 0 && static_cast<size_t>(result) == requested;
    }
};

class Trace_Writer {
  public:
    virtual ~Trace_Writer() = default;
    virtual void open(uint16_t vid, uint16_t pid) = 0;
    virtual void close() = 0;
    virtual void transfer(const Trace_Transfer& t) = 0;
    // Hands on whatever the writer holds back (nothing by default).
    virtual void flush() {}
};

// Replaces the file writer (nullptr or "" stops it); the format follows the
// name and ZEVRA_TRACE_FORMAT (see the top of this file). Reads ZEVRA_TRACE
// on first use when never set.
void trace_set_file(const char* path);
// Adds another writer (kept until trace_clear_writers).
void trace_add_writer(std::shared_ptr<Trace_Writer> writer);
void trace_remove_writer(const Trace_Writer* writer);
void trace_clear_writers();
// Every writer hands what it holds to its file (Zevra_API::output_error and
// output_error_count call it first, so that they speak for the whole trace).
void trace_flush();

// Called by the connection classes. handle is the device the transfer went
// to (nullptr: no connection open, nothing was sent); result is what the
// backend returned, and names a negative result through handle->error_name
// (with handle->arrived_before_failure).
void trace_open(uint16_t vid, uint16_t pid);
void trace_close();
void trace_transfer(uint8_t endpoint, const uint8_t* data, size_t n, int result,
                    const Device_Handle* handle);
void trace_control(const Control_Setup& setup, const uint8_t* data, int result,
                   const Device_Handle* handle);

// Microseconds since the epoch for a trace record: the real time, or, while
// the time source is virtual, the virtual time counted from the first stamp;
// never less than the stamp before.
uint64_t trace_now_us();

// The text line of one transfer (without "\n"); used by the text writer and
// by tests. tag is "EP1OUT", "EP1IN", "EP2OUT" (or a control head).
std::string trace_line(const char* tag, const uint8_t* data, size_t n);
// The result of a transfer in words: "ok", "not sent (no connection)",
// "<error name> got k" (k: bytes that arrived before the error) or
// "short got k".
std::string trace_result_text(const Trace_Transfer& t);
// The text line of a transfer record: the completed form or the FAIL form.
std::string trace_text_line(const Trace_Transfer& t);

// One event read back from a text trace line.
struct Trace_Text_Event {
    enum Kind { OPEN, CLOSE, TRANSFER } kind = TRANSFER;
    uint16_t vid = 0, pid = 0;  // OPEN
    uint8_t endpoint = 0;       // TRANSFER: 0x01, 0x81, 0x02, or 0 with setup
    bool control = false;
    Control_Setup setup{};
    std::vector<uint8_t> bytes;  // the requested length; what did not travel reads as zero
    int result = 0;
    size_t arrived = 0;
    bool sent = true;
    std::string error;

    // The record of a TRANSFER event (points into this event).
    Trace_Transfer record(uint64_t time_us) const;
};
// Parses one line of the text form; false (with the reason) for a line that
// is not one.
bool trace_parse_line(const std::string& line, Trace_Text_Event& event, std::string& why);
// The Transfer_Error a backend's error name stands for (TIMEOUT, PIPE,
// NO_DEVICE, IO in the name; anything else TRANSFER_OTHER).
int transfer_error_from_name(const std::string& name);

}  // namespace USB
