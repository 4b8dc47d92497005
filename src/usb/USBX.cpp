#include "usb/USBX.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstring>

#include "files/Utilities.h"
#include "log/Debug_Dump.h"
#include "log/MY_LOG.h"
#include "log/Output_Check.h"
#include "usb/USB_Trace.h"

namespace USB {

std::string Device_Handle::error_name(int code) const {
    switch (code) {
        case TRANSFER_IO:
            return "TRANSFER_IO";
        case TRANSFER_NO_DEVICE:
            return "TRANSFER_NO_DEVICE";
        case TRANSFER_TIMEOUT:
            return "TRANSFER_TIMEOUT";
        case TRANSFER_PIPE:
            return "TRANSFER_PIPE";
        default:
            return "TRANSFER_OTHER";
    }
}

void USB_DEVICE_INFO::debugdump(FILE* f) const {
    MOL::debugdump_title(f, "USB_DEVICE_INFO");
    MOL::debugdump_content(f, "name", name.c_str());
    MOL::debugdump_content(f, "alias", alias.c_str());
    MOL::debugdump_content(f, "cat", cat);
    MOL::debugdump_content(f, "subcat", subcat);
    MOL::debugdump_content(f, "aux", aux);
    MOL::debugdump_content(f, "sn", sn);
    MOL::debugdump_end(f, "USB_DEVICE_INFO");
}

USBX::USBX() = default;

USBX::~USBX() {
    close_handle();
}

// Clearing the failure run gives the next module its full share of log lines. held_ is not
// touched, so a hold outlasts the handle until release_hold(). A second call, such as the
// destructor's after an explicit close, finds no handle and traces nothing.
void USBX::close_handle() {
    failures_in_row_ = 0;
    if (handle) {
        handle.reset();
        trace_close();
    }
}

void USBX::set_timeouts(unsigned ep1_ms, unsigned ep2_ms) {
    ep1_timeout_ = ep1_ms;
    ep2_timeout_ = ep2_ms;
}

void USBX::reportf(const char* format, ...) {
    char line[1024];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(line, sizeof line, format, ap);
    va_end(ap);
    report(line);
}

namespace {
// Orders failures across all connections of the process.
std::atomic<uint64_t> failure_serial{0};
}  // namespace

void USBX::transfer_done(int result, size_t expected, const char* what) {
    if (result == static_cast<int>(expected)) {
        failures_in_row_ = 0;
        return;
    }
    if (handle) {
        failed_transfers_++;
        last_transfer_error_ = failure_text(what, result, expected);
        last_failure_serial_ = ++failure_serial;
    }
    if (++failures_in_row_ > FAILURE_LOG_LIMIT) return;
    log_failure(what, result, expected);
    if (failures_in_row_ == FAILURE_LOG_LIMIT && log_file) {
        std::fprintf(
            log_file,
            "%u transfers failed in a row; further failures are not logged until one succeeds\n",
            FAILURE_LOG_LIMIT);
        MOL::output_flush(log_file);
    }
}

std::string USBX::failure_text(const char* what, int result, size_t expected) const {
    char text[160];
    if (result >= 0) {
        std::snprintf(text, sizeof text, "%s: short transfer, %d of %zu bytes", what, result,
                      expected);
    } else {
        std::string name = handle ? handle->error_name(result) : std::string("no device open");
        std::snprintf(text, sizeof text, "%s: failed, %s", what, name.c_str());
    }
    return text;
}

void USBX::log_failure(const char* what, int result, size_t expected) {
    if (!log_file) return;
    std::fprintf(log_file, "%s\n", failure_text(what, result, expected).c_str());
    MOL::output_flush(log_file);
}

void USBX::watch_after_transfer() {
    // The hold latches: once it is set, watch is not asked again. An empty watch never causes a
    // hold.
    if (watch && !held_ && !watch()) held_ = true;
}

void USBX::keep_arrived(uint8_t* data, size_t n, int result) const {
    if (result >= static_cast<int>(n)) return;
    // The bytes that arrived stay (also when the transfer then timed out or
    // failed); whatever did not arrive reads as zero.
    size_t got = result > 0             ? static_cast<size_t>(result)
                 : result < 0 && handle ? handle->arrived_before_failure()
                                        : 0;
    got = std::min(got, n);
    std::memset(data + got, 0, n - got);
}

void USBX::ep_out(uint8_t endpoint, const uint8_t* data, size_t n, unsigned timeout_ms) {
    if (held_) {
        ++dropped_transfers_;
        return;
    }
    const char* what = endpoint == EP2_OUT ? "EP2OUT" : "EP1OUT";
    if (!handle) {  // no module open: the transfer goes nowhere
        trace_transfer(endpoint, data, n, TRANSFER_NO_DEVICE, nullptr);
        return;
    }
    int r = handle->write_endpoint(endpoint, data, n, timeout_ms);
    trace_transfer(endpoint, data, n, r, handle.get());
    transfer_done(r, n, what);
    watch_after_transfer();
}

void USBX::ep_in(uint8_t* data, size_t n) {
    std::memset(data, 0, n);
    if (held_) {
        ++dropped_transfers_;
        return;
    }
    int r = TRANSFER_NO_DEVICE;
    if (handle) {
        r = handle->read_endpoint(EP1_IN, data, n, ep1_timeout_);
        keep_arrived(data, n, r);
        transfer_done(r, n, "EP1IN");
    }
    trace_transfer(EP1_IN, data, n, r, handle.get());
    if (handle) watch_after_transfer();
}

int USBX::control_transfer(const Control_Setup& setup, uint8_t* data, unsigned timeout_ms) {
    int r = TRANSFER_NO_DEVICE;
    const bool in = (setup.request_type & 0x80) != 0;
    if (held_) {
        ++dropped_transfers_;
        if (in) std::memset(data, 0, setup.length);
        return r;
    }
    if (handle) r = handle->control(setup, data, timeout_ms);
    if (in) keep_arrived(data, setup.length, r);
    trace_control(setup, data, r, handle.get());
    transfer_done(r, setup.length, "CTRL");
    if (handle) watch_after_transfer();
    return r;
}

// ---------------------------------------------------------------- EP1 OUT

void USBX::write_EP1(const uint8_t* bytes, uint32_t n) {
    size_t len = std::min<size_t>(n, EP1_PACKET);
    if (log_file && (op & OP_VERBOSE) && (op & OP_DUMP_EP1)) {
        std::fprintf(log_file, "\n");
        std::fprintf(log_file, "EP1OUT[%6d]-->>\n", static_cast<int>(EP1OUT_batch_count));
        print_hex_format(bytes, len);
        MOL::output_flush(log_file);
    }
    EP1OUT_batch_count++;
    ep_out(EP1_OUT, bytes, len, ep1_timeout_);
}

void USBX::write_EP1(const uint32_t* words, uint32_t n) {
    uint8_t packet[EP1_PACKET] = {};
    size_t len = std::min<size_t>(n, EP1_PACKET);
    for (size_t i = 0; i < len; i++) packet[i] = static_cast<uint8_t>(words[i] & 0xFF);
    write_EP1(packet, static_cast<uint32_t>(len));
}

void USBX::write_EP1(uint8_t opcode, const uint8_t* bytes, uint32_t n) {
    uint8_t packet[EP1_PACKET] = {};
    packet[0] = opcode;
    size_t data = std::min<size_t>(n, EP1_PACKET - 1);
    if (bytes) std::memcpy(packet + 1, bytes, data);
    // The opcode takes one of the 64 places: n = 3 sends 4 bytes, n = 64 sends 64 and drops the
    // last data byte. A null bytes pointer keeps this length, with zeros after the opcode.
    write_EP1(packet, static_cast<uint32_t>(std::min<size_t>(size_t(n) + 1, EP1_PACKET)));
}

void USBX::write_EP1(uint32_t opcode, const uint32_t* words, uint32_t n) {
    uint8_t packet[EP1_PACKET] = {};
    packet[0] = static_cast<uint8_t>(opcode & 0xFF);
    size_t data = std::min<size_t>(n, EP1_PACKET - 1);
    for (size_t i = 0; words && i < data; i++)
        packet[i + 1] = static_cast<uint8_t>(words[i] & 0xFF);
    write_EP1(packet, static_cast<uint32_t>(std::min<size_t>(size_t(n) + 1, EP1_PACKET)));
}

// ---------------------------------------------------------------- EP1 IN

void USBX::read_EP1(uint8_t* bytes) {
    ep_in(bytes, EP1_PACKET);
    if (log_file && (op & OP_VERBOSE) && (op & OP_DUMP_EP1)) {
        std::fprintf(log_file, "\n");
        std::fprintf(log_file, "EP1IN[%6d]-->>\n", static_cast<int>(EP1IN_batch_count));
        print_hex_format(bytes, EP1_PACKET);
        MOL::output_flush(log_file);
    }
    EP1IN_batch_count++;
}

void USBX::read_EP1(uint32_t* words) {
    uint8_t bytes[EP1_PACKET];
    read_EP1(bytes);
    for (size_t i = 0; i < EP1_PACKET; i++) words[i] = bytes[i];
}

// Writes 63 words only; a 64-word buffer keeps its old last word.
void USBX::read(uint32_t& first, uint32_t* words) {
    uint8_t bytes[EP1_PACKET];
    read_EP1(bytes);
    first = bytes[0];
    for (size_t i = 1; i < EP1_PACKET; i++) words[i - 1] = bytes[i];
}

void USBX::read(uint32_t* words) {
    uint32_t first = 0;
    read(first, words);
}

uint8_t USBX::cpu_response() {
    uint8_t bytes[EP1_PACKET];
    read_EP1(bytes);
    return bytes[0];
}

void USBX::cpu_response(uint8_t* bytes) {
    read_EP1(bytes);
}

// ---------------------------------------------------------------- EP2 OUT

void USBX::write_EP2(const uint8_t* bytes, uint32_t n) {
    size_t len = std::min<size_t>(n, EP2_MAX);
    if (log_file && (op & OP_VERBOSE) && (op & OP_DUMP_EP2)) {
        std::fprintf(log_file, "\n");
        std::fprintf(log_file, "EP2[%6d]-->>\n", static_cast<int>(EP2_batch_count));
        print_hex_format(bytes, len);
    }
    EP2_batch_count++;
    ep_out(EP2_OUT, bytes, len, ep2_timeout_);
}

// ---------------------------------------------------------------- dumps

void USBX::print_hex_format(const uint8_t* bytes, size_t n) {
    if (!log_file) return;
    const std::string text = MOL::hex_dump_text(bytes, n, false);
    std::fwrite(text.data(), 1, text.size(), log_file);
}

void USBX::read_identity_reply(uint32_t* const numbers[4], std::string& name,
                               std::string& alias) const {
    for (size_t k = 0; k < 4; k++) *numbers[k] = word_buffer[k];
    size_t i = 4;  // reply byte 5
    std::string* texts[2] = {&name, &alias};
    for (std::string* text : texts) {
        text->clear();
        for (; i < 63 && (word_buffer[i] & 0xFF) != 0; i++)
            text->push_back(static_cast<char>(word_buffer[i] & 0xFF));
        i++;  // the terminating zero
    }
}

void USBX::device_info() {
    // The opcode takes the first byte, so 63 of the 64 words go out.
    write_EP1(0xFDu, word_buffer, 64);
    uint32_t first = 0;
    read(first, word_buffer);
    // The order must match reply bytes 1 to 4. If the read fails completely, the zeros it leaves
    // overwrite di with zero numbers and empty texts.
    uint32_t* const numbers[4] = {&di.cat, &di.subcat, &di.aux, &di.sn};
    read_identity_reply(numbers, di.name, di.alias);
    report("\n\n---- Device Info ----\n\n");
    reportf("Device Name : %s\n", di.name.c_str());
    reportf("Device Alias: %s\n", di.alias.c_str());
    reportf("Cat         : %d.%d\n", static_cast<int>(di.cat), static_cast<int>(di.subcat));
    reportf("AUX code    : %d\n", static_cast<int>(di.aux));
    reportf("SN          : %d\n", static_cast<int>(di.sn));
}

void USBX::debugdump(FILE* f) {
    MOL::debugdump_title(f, "USBX");
    MOL::debugdump_content(f, "op", op);
    MOL::debugdump_content(f, "EP1OUT_batch_count", EP1OUT_batch_count);
    MOL::debugdump_content(f, "EP1IN_batch_count", EP1IN_batch_count);
    MOL::debugdump_content(f, "EP2_batch_count", EP2_batch_count);
    MOL::debugdump_content(f, "EP4_batch_count", EP4_batch_count);
    MOL::debugdump_content(f, "EP6_batch_count", EP6_batch_count);
    MOL::debugdump_content(f, "EP8_batch_count", EP8_batch_count);
    di.debugdump(f);
    MOL::debugdump_end(f, "USBX");
}

}  // namespace USB
