// Base of the USB connection: transport state, the endpoint transfers, the
// transfer counters, the traffic dump and the debug dump.
//
// Transfers never report failure. A failed or short OUT transfer is lost
// silently; a failed or short IN transfer keeps the bytes that did arrive and
// reads as zeros where bytes are missing. Counters and the traffic dump
// advance either way. A failure is written to the traffic log with its error
// name, so a user can see why, and is counted (failed_transfers,
// last_transfer_error) so a caller can tell afterwards that one happened.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "usb/USB_Backend.h"
#include "usb/USB_DEVICE_INFO.h"

namespace USB {

// Bits of USBX::op.
enum : uint32_t {
    OP_OPEN = 0x1,                // a module is open on handle
    OP_BY_SN = 0x2,               // opened by serial number; reconnect repeats ini_sn
    OP_VERBOSE = 0x4,             // kill logs its steps; master switch of the dump
    OP_DUMP_EP1 = 0x8,            // dump endpoint-1 traffic (with OP_VERBOSE)
    OP_DUMP_EP2 = 0x10,           // dump endpoint-2 traffic (with OP_VERBOSE)
    OP_PASSED_OVER = 0x10000000,  // a module with the right ids did not match
    OP_MESSAGE = 0x20000000,      // usb_message holds a result
};

constexpr size_t EP1_PACKET = 64;
constexpr size_t EP2_MAX = 1024;
constexpr uint8_t EP1_OUT = 0x01;
constexpr uint8_t EP1_IN = 0x81;
constexpr uint8_t EP2_OUT = 0x02;

class USBX {
  public:
    USBX();
    virtual ~USBX();
    USBX(const USBX&) = delete;
    USBX& operator=(const USBX&) = delete;

    // Appends a line to the caller-visible message.
    virtual void report(const char* text) = 0;

    bool device_exist() const { return handle != nullptr; }

    // Device-information request (0xFD, a full packet of word_buffer
    // leftovers); fills di from the reply and reports the Device Info lines.
    void device_info();

    // ---- endpoint 1 OUT (at most 64 bytes a transfer)
    void write_EP1(const uint8_t* bytes, uint32_t n);
    void write_EP1(const uint32_t* words, uint32_t n);
    void write_EP1(uint8_t opcode, const uint8_t* bytes, uint32_t n);
    void write_EP1(uint32_t opcode, const uint32_t* words, uint32_t n);

    // ---- endpoint 1 IN (one 64-byte transfer each)
    void read_EP1(uint8_t* bytes);                // 64 bytes
    void read_EP1(uint32_t* words);               // 64 words, one byte each
    void read(uint32_t& first, uint32_t* words);  // byte 0 -> first, 1..63 -> words 0..62
    void read(uint32_t* words);                   // bytes 1..63 -> words 0..62
    uint8_t cpu_response();                       // byte 0 of a reply
    void cpu_response(uint8_t* bytes);            // as read_EP1(bytes)

    // ---- endpoint 2 OUT (at most 1024 bytes a transfer)
    void write_EP2(const uint8_t* bytes, uint32_t n);

    // Hex block of the traffic dump, to log_file (nothing without a log).
    void print_hex_format(const uint8_t* bytes, size_t n);

    // Endpoint time-outs in milliseconds (defaults 1000 for endpoint 1, 5000
    // for endpoint 2).
    void set_timeouts(unsigned ep1_ms, unsigned ep2_ms);
    unsigned ep1_timeout_ms() const { return ep1_timeout_; }
    unsigned ep2_timeout_ms() const { return ep2_timeout_; }

    virtual void debugdump(FILE* f);

    // ---- transfer failures: transfers made on a handle that failed or moved
    // fewer bytes than asked, since construction (never reset, like the batch
    // counters), and the description of the last one ("EP1IN: failed,
    // LIBUSB_ERROR_TIMEOUT", "EP2OUT: short transfer, 12 of 1023 bytes"; ""
    // while none failed). Transfers issued with no module open go nowhere and
    // are not counted. last_failure_serial() orders failures across
    // connections (0: none; larger is later).
    uint32_t failed_transfers() const { return failed_transfers_; }
    const std::string& last_transfer_error() const { return last_transfer_error_; }
    uint64_t last_failure_serial() const { return last_failure_serial_; }

    // ---- stopping a long operation between transfers. After every transfer
    // made on a handle, watch (when set) is asked whether to go on; once it
    // answers false the connection holds: the transfers that follow go
    // nowhere, as with no module open (IN transfers read zeros, nothing is
    // traced or counted as a failure), until release_hold().
    // dropped_transfers() counts the transfers a hold kept back, since
    // construction (never reset): a caller compares it before and after an
    // operation to tell whether the operation was cut short.
    std::function<bool()> watch;
    bool held() const { return held_; }
    uint32_t dropped_transfers() const { return dropped_transfers_; }
    void hold() { held_ = true; }  // holds at once, as a watch answering false would
    void release_hold() { held_ = false; }

    // ---- fields (the system's names)
    std::unique_ptr<Device_Handle> handle;
    uint32_t word_buffer[64] = {};
    FILE* log_file = nullptr;
    uint32_t op = 0;
    uint32_t EP1OUT_batch_count = 0;
    uint32_t EP1IN_batch_count = 0;
    uint32_t EP2_batch_count = 0;
    uint32_t EP4_batch_count = 0;
    uint32_t EP6_batch_count = 0;
    uint32_t EP8_batch_count = 0;
    USB_DEVICE_INFO di;

    // report() of a printf-style line (cut at 1023 characters).
    void reportf(const char* format, ...) __attribute__((format(printf, 2, 3)));

  protected:
    // Both identity replies (0xFF, 0xFD) share one layout: reply bytes 1 to 4
    // are four numbers, then from byte 5 a name and an alias, each ending at a
    // zero byte or at byte 63. Reads it from word_buffer (word k = byte k+1).
    void read_identity_reply(uint32_t* const numbers[4], std::string& name,
                             std::string& alias) const;
    // One transfer through the handle and the trace tap; failures are logged.
    void ep_out(uint8_t endpoint, const uint8_t* data, size_t n, unsigned timeout_ms);
    void ep_in(uint8_t* data, size_t n);
    // Returns bytes moved (negative on failure, already logged).
    int control_transfer(const Control_Setup& setup, uint8_t* data, unsigned timeout_ms);
    void log_failure(const char* what, int result, size_t expected);

  public:
    // Drops the handle (the vendor driver's close); traces CLOSE.
    void close_handle();

  private:
    // Consecutive failed transfers; after FAILURE_LOG_LIMIT of them the log
    // says so once and stays quiet until a transfer succeeds or the handle
    // changes (a vanished module would otherwise log every packet).
    static constexpr uint32_t FAILURE_LOG_LIMIT = 16;
    uint32_t failures_in_row_ = 0;
    uint32_t failed_transfers_ = 0;
    std::string last_transfer_error_;
    uint64_t last_failure_serial_ = 0;
    std::string failure_text(const char* what, int result, size_t expected) const;
    void transfer_done(int result, size_t expected, const char* what);
    bool held_ = false;
    uint32_t dropped_transfers_ = 0;
    void watch_after_transfer();
    // An IN transfer that moved fewer than n bytes: what did not arrive reads as zero.
    void keep_arrived(uint8_t* data, size_t n, int result) const;
    unsigned ep1_timeout_ = 1000;
    unsigned ep2_timeout_ = 5000;
};

}  // namespace USB
