// The traffic tap: every transfer of every connection passes through here,
// whatever the backend. With ZEVRA_TRACE=<file> (or trace_set_file) a text
// writer appends one line per transfer, flushed per line:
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
// Hexadecimal in upper case, bytes as two digits separated by one blank, n in
// decimal. A line with n = 0 ends after the colon ("EP1OUT 0:").
// Further writers (e.g. pcap) implement Trace_Writer and are added with
// trace_add_writer; the connection classes only call the trace_* functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "usb/USB_Backend.h"

namespace USB {

class Trace_Writer {
public:
    virtual ~Trace_Writer() = default;
    virtual void open(uint16_t vid, uint16_t pid) = 0;
    virtual void close() = 0;
    // endpoint 0x01, 0x81 or 0x02; data as moved (IN: as the caller sees it)
    virtual void transfer(uint8_t endpoint, const uint8_t* data, size_t n) = 0;
    virtual void control(const Control_Setup& setup, const uint8_t* data, size_t n) = 0;
};

// Replaces the text writer's file (nullptr or "" stops it). Reads ZEVRA_TRACE
// on first use when never set.
void trace_set_file(const char* path);
// Adds another writer (kept until trace_clear_writers).
void trace_add_writer(std::shared_ptr<Trace_Writer> writer);
void trace_clear_writers();

// Called by the connection classes.
void trace_open(uint16_t vid, uint16_t pid);
void trace_close();
void trace_transfer(uint8_t endpoint, const uint8_t* data, size_t n);
void trace_control(const Control_Setup& setup, const uint8_t* data, size_t n);

// The text line of one transfer (without "\n"); used by the text writer and
// by tests. tag is "EP1OUT", "EP1IN", "EP2OUT".
std::string trace_line(const char* tag, const uint8_t* data, size_t n);

}  // namespace USB
