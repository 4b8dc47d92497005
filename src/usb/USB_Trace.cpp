/*
 * Hands each open, close and transfer of a device to the active trace writers, and reads the text
 * form back into events. The writers sit in one process-wide tap: one file writer, set by the
 * environment or by a call, and further ones added by code. A transfer is described once in a
 * record that borrows the caller's buffers, gets a time and a result, and is passed to each writer
 * in turn. The text writer and the parser share one line format, so a change to either must be
 * matched in the other.
 */
#include "usb/USB_Trace.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "files/Time_Source.h"
#include "files/Utilities.h"
#include "log/Output_Check.h"
#include "usb/Trace_Buffer.h"
#include "usb/USB_Pcapng.h"

namespace USB {

namespace {

// Values other than 0x81 and 0x02 are tagged EP1OUT. Control transfers do not depend on the tag,
// since their head replaces it.
const char* endpoint_tag(uint8_t endpoint) {
    return endpoint == 0x81 ? "EP1IN" : endpoint == 0x02 ? "EP2OUT" : "EP1OUT";
}

// " XX" for every byte value, four bytes apiece so that each is one store.
struct Hex_Table {
    uint32_t pair[256];
    Hex_Table() {
        static const char digits[] = "0123456789ABCDEF";
        for (unsigned b = 0; b < 256; b++) {
            // Byte 0xA7 becomes ' ', 'A', '7' and a zero that only fills the fourth place.
            const char text[4] = {' ', digits[b >> 4], digits[b & 0xF], 0};
            std::memcpy(&pair[b], text, 4);
        }
    }
};

// Each store writes 4 bytes but advances 3, so the next one overwrites the filler zero. For 2
// bytes the string grows by 7, the stores cover offsets 0 to 3 and 3 to 6, and the final resize
// cuts it back to 6.
void append_hex(std::string& s, const uint8_t* data, size_t n) {
    static const Hex_Table table;
    if (n == 0) return;
    const size_t at = s.size();
    s.resize(at + 3 * n + 1);  // the last store writes one byte beyond
    char* p = &s[at];
    for (size_t i = 0; i < n; i++, p += 3) std::memcpy(p, &table.pair[data[i]], 4);
    s.resize(at + 3 * n);
}

// Digits are produced from the last to the first, hence the filling from the end of the array. The
// loop body runs before its test so that 0 gives "0"; a 64-bit value needs at most 20 digits.
void append_decimal(std::string& s, size_t v) {
    char text[24];
    char* end = text + sizeof text;
    char* p = end;
    do {
        *--p = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v);
    s.append(p, end);
}

// "<tag> n: bb bb ..."
void append_line(std::string& s, const char* tag, const uint8_t* data, size_t n) {
    s += tag;
    s += ' ';
    append_decimal(s, n);
    s += ':';
    append_hex(s, data, n);
}

// The completed form or the FAIL form of a transfer record.
void append_text_line(std::string& s, const Trace_Transfer& t) {
    // The head, such as "CTRL 40 A0 E600 0000", takes 20 characters and a terminator. The length
    // is added later, as for the other endpoints.
    char control[32];
    const char* head = endpoint_tag(t.endpoint);
    if (t.setup) {
        std::snprintf(control, sizeof control, "CTRL %02X %02X %04X %04X", t.setup->request_type,
                      t.setup->request, t.setup->value, t.setup->index);
        head = control;
    }
    if (t.complete()) return append_line(s, head, t.data, t.requested);
    s += "FAIL ";
    s += head;
    s += ' ';
    append_decimal(s, t.requested);
    s += ": ";
    s += trace_result_text(t);
    // OUT: the bytes offered; IN: those that arrived.
    const size_t shown = t.is_in() ? t.actual() : t.requested;
    // A failed IN transfer of 4 bytes that stopped after 2 reads "FAIL EP1IN 4: short got 2: 01
    // 02". With no bytes to show, the second colon is left out too, and the parser accepts that.
    if (shown && t.data) {
        s += ':';
        append_hex(s, t.data, shown);
    }
}

// The text writer: one line per event, buffered (Trace_Buffer) and handed
// to the file after a failed transfer, at a close and as the buffer says.
class Text_Trace_Writer : public Trace_Writer {
  public:
    explicit Text_Trace_Writer(FILE* f) : out_(f) {}
    void open(uint16_t vid, uint16_t pid) override {
        char text[32];
        std::snprintf(text, sizeof text, "OPEN %04X:%04X\n", vid, pid);
        out_.put(text, std::strlen(text));
    }
    void close() override {
        out_.put("CLOSE\n", 6);
        out_.flush();
    }
    void transfer(const Trace_Transfer& t) override {
        // One string per thread keeps its capacity between calls and lets threads compose their
        // lines without sharing it.
        thread_local std::string line;
        line.clear();
        append_text_line(line, t);
        line += '\n';
        // The line end is part of the same put as the text, so a line goes to the buffer in one
        // piece. Incomplete transfers are flushed at once, unless the put itself failed.
        if (out_.put(line.data(), line.size()) && !t.complete()) out_.flush();
    }
    void flush() override { out_.flush(); }

  private:
    Trace_Buffer out_;
};

// The comparison is case-sensitive, so a path ending in ".PCAPNG" does not select the capture
// form.
bool ends_with(const std::string& s, const char* tail) {
    const size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// Holds the current writers. The environment is looked at on first use, not at start-up, and just
// once; the flag is set before the file is opened, so a failed open is not tried again with each
// event.
struct Tap {
    bool env_read = false;
    std::shared_ptr<Trace_Writer> file;
    std::vector<std::shared_ptr<Trace_Writer>> others;

    void ensure() {
        if (env_read) return;
        env_read = true;
        const char* path = std::getenv("ZEVRA_TRACE");
        if (path && *path) open_file(path);
    }
    void open_file(const char* path) {
        // The old writer is let go first: a null or empty path therefore ends the file trace, and
        // a failed open leaves no file writer rather than the previous one.
        file.reset();
        if (!path || !*path) return;
        const char* forced = std::getenv("ZEVRA_TRACE_FORMAT");
        bool pcapng = ends_with(path, ".pcapng");
        // The variable overrides the suffix in both directions: "text" makes run.pcapng a text
        // file. Other values leave the choice to the suffix.
        if (forced && std::strcmp(forced, "pcapng") == 0) pcapng = true;
        if (forced && std::strcmp(forced, "text") == 0) pcapng = false;
        // A capture file is one section, written afresh; the text form appends.
        if (FILE* f = MOL::output_open(path, pcapng ? "wb" : "a", "trace")) {
            if (pcapng)
                file = std::make_shared<Pcapng_Trace_Writer>(f);
            else
                file = std::make_shared<Text_Trace_Writer>(f);
        }
    }
    template <class F>
    void each(F f) {
        ensure();
        if (file) f(*file);
        for (auto& w : others) f(*w);
    }
    // Lets the transfer functions return before they build a record when nobody listens.
    bool any() {
        ensure();
        return file || !others.empty();
    }
};

// Never destroyed, so connections that outlive static destruction (a client's
// global object) still find it.
Tap& tap() {
    static Tap* t = new Tap;
    return *t;
}

// Stamps the record once, so all writers see the same time. A null handle means the transfer was
// never sent. The error name and the count of arrived bytes are asked of the handle only for a
// negative result; a short transfer carries its count in the result itself.
void deliver(Trace_Transfer& t, int result, const Device_Handle* handle) {
    t.time_us = trace_now_us();
    t.result = result;
    t.sent = handle != nullptr;
    if (handle && result < 0) {
        t.error = handle->error_name(result);
        t.arrived = handle->arrived_before_failure();
    }
    tap().each([&](Trace_Writer& w) { w.transfer(t); });
}

}  // namespace

uint64_t trace_now_us() {
    using namespace std::chrono;
    auto real_us = [] {
        return static_cast<uint64_t>(
            duration_cast<microseconds>(system_clock::now().time_since_epoch()).count());
    };
    // Virtual time counts from the moment the tap first asked for the time,
    // so a trace reads as one run whichever clock stamped its events; stamps
    // never go backwards. A clock that reads behind the last stamp (the
    // process switched between real and virtual time) continues from that
    // stamp, so the intervals it measures stay exact.
    static const uint64_t origin = real_us();
    static uint64_t last = 0, shift = 0;
    const MOL::Time_Source& clock = MOL::Time_Source::instance();
    const uint64_t now = clock.is_virtual() ? origin + clock.now_ms() * 1000 : real_us();
    // If the last stamp was 10000 and the clock now reads 4000, the shift becomes 6000 and the
    // stamp stays 10000; a reading of 4500 then gives 10500. The shift can only grow, and since
    // now is below last here, the subtraction cannot wrap.
    if (now + shift < last) shift = last - now;
    last = now + shift;
    return last;
}

std::string trace_line(const char* tag, const uint8_t* data, size_t n) {
    std::string s;
    append_line(s, tag, data, n);
    return s;
}

// The sent test comes before the result because an unsent transfer may also hold a negative
// result. These texts are what trace_parse_line looks for, so their wording is part of the file
// format.
std::string trace_result_text(const Trace_Transfer& t) {
    if (t.complete()) return "ok";
    if (!t.sent) return "not sent (no connection)";
    if (t.result < 0)
        return (t.error.empty() ? std::string("TRANSFER_OTHER") : t.error) + " got " +
               std::to_string(t.actual());
    return "short got " + std::to_string(t.actual());
}

std::string trace_text_line(const Trace_Transfer& t) {
    std::string s;
    append_text_line(s, t);
    return s;
}

void trace_set_file(const char* path) {
    // Marks the environment as read, so a later event cannot replace this choice with the file
    // named there.
    tap().env_read = true;
    tap().open_file(path);
}

void trace_add_writer(std::shared_ptr<Trace_Writer> writer) {
    if (writer) tap().others.push_back(std::move(writer));
}

// Compares addresses and removes each matching entry, so a writer added twice is gone after one
// call. The file writer is not in this list and stays.
void trace_remove_writer(const Trace_Writer* writer) {
    auto& o = tap().others;
    for (auto it = o.begin(); it != o.end();) it = it->get() == writer ? o.erase(it) : it + 1;
}

void trace_clear_writers() {
    tap().others.clear();
}

void trace_flush() {
    tap().each([&](Trace_Writer& w) { w.flush(); });
}

void trace_open(uint16_t vid, uint16_t pid) {
    tap().each([&](Trace_Writer& w) { w.open(vid, pid); });
}

void trace_close() {
    tap().each([&](Trace_Writer& w) { w.close(); });
}

// The record lives on the stack and points at the caller's data, so its pointers hold only for the
// length of the call.
void trace_transfer(uint8_t endpoint, const uint8_t* data, size_t n, int result,
                    const Device_Handle* handle) {
    if (!tap().any()) return;
    Trace_Transfer t;
    t.endpoint = endpoint;
    t.data = data;
    t.requested = n;
    deliver(t, result, handle);
}

// The requested size comes from the setup packet, so data must cover setup.length bytes wherever a
// writer reads that many.
void trace_control(const Control_Setup& setup, const uint8_t* data, int result,
                   const Device_Handle* handle) {
    if (!tap().any()) return;
    Trace_Transfer t;
    t.setup = &setup;
    t.data = data;
    t.requested = setup.length;
    deliver(t, result, handle);
}

// ---------------------------------------------------------------- reading the text form

int transfer_error_from_name(const std::string& name) {
    // Looks for a part of the name, so a prefix does not matter. Unknown names become
    // TRANSFER_OTHER, while the parser keeps the full name in the event for the packet comment.
    if (name.find("TIMEOUT") != std::string::npos) return TRANSFER_TIMEOUT;
    if (name.find("PIPE") != std::string::npos) return TRANSFER_PIPE;
    if (name.find("NO_DEVICE") != std::string::npos) return TRANSFER_NO_DEVICE;
    if (name.find("IO") != std::string::npos) return TRANSFER_IO;
    return TRANSFER_OTHER;
}

// The record points into this event's bytes and setup, so the event must outlive it and stay
// unchanged meanwhile. The requested size is the byte count, which the parser has brought to the
// length stated in the line.
Trace_Transfer Trace_Text_Event::record(uint64_t time_us) const {
    Trace_Transfer t;
    t.time_us = time_us;
    t.endpoint = endpoint;
    t.setup = control ? &setup : nullptr;
    t.data = bytes.data();
    t.requested = bytes.size();
    t.result = result;
    t.arrived = arrived;
    t.sent = sent;
    t.error = error;
    return t;
}

namespace {

bool parse_hex_field(const std::string& text, unsigned long max, unsigned long& value) {
    // Digits only: strtoul would also take blanks, a sign and "0x".
    if (text.empty() || text.size() > 4 ||
        text.find_first_not_of("0123456789ABCDEFabcdef") != std::string::npos)
        return false;
    char* end = nullptr;
    value = std::strtoul(text.c_str(), &end, 16);
    return *end == 0 && value <= max;
}

// Nine digits at most keep the value within 32 bits, so strtoul cannot overflow even where
// unsigned long is that narrow.
bool parse_decimal(const std::string& text, unsigned long max, unsigned long& value) {
    // As the writer puts it: no leading zero ("01" is not a length).
    if (text.empty() || text.size() > 9 ||
        text.find_first_not_of("0123456789") != std::string::npos ||
        (text.size() > 1 && text[0] == '0'))
        return false;
    value = std::strtoul(text.c_str(), nullptr, 10);
    return value <= max;
}

// " bb bb ..." (each byte after one blank) into bytes.
bool parse_bytes(const std::string& text, std::vector<uint8_t>& bytes) {
    // Each byte takes three characters, blank included. Empty text passes and yields no bytes. On
    // failure the bytes read so far stay in the vector.
    if (text.size() % 3) return false;
    for (size_t i = 0; i < text.size(); i += 3) {
        unsigned long v = 0;
        if (text[i] != ' ' || !parse_hex_field(text.substr(i + 1, 2), 0xFF, v) ||
            text.substr(i + 1, 2).size() != 2)
            return false;
        bytes.push_back(static_cast<uint8_t>(v));
    }
    return true;
}

// Two blanks in a row give an empty word, which spoils the word count or a width check in
// parse_head. A blank at the very end gives none, which is why parse_head tests for it separately.
std::vector<std::string> words(const std::string& s) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < s.size()) {
        size_t j = s.find(' ', i);
        if (j == std::string::npos) j = s.size();
        out.push_back(s.substr(i, j - i));
        i = j + 1;
    }
    return out;
}

// The head of a transfer line up to the length ("EP1IN 64", "CTRL 40 A9 0010 0000 3").
bool parse_head(const std::string& head, Trace_Text_Event& e, size_t& n, std::string& why) {
    // One blank between the words, none before the colon.
    if (head.empty() || head.back() == ' ')
        return why = "unknown transfer '" + MOL::echo_text(head) + "'", false;
    const std::vector<std::string> w = words(head);
    unsigned long len = 0;
    if (w.size() == 2 && (w[0] == "EP1OUT" || w[0] == "EP1IN" || w[0] == "EP2OUT")) {
        e.endpoint = w[0] == "EP1IN" ? 0x81 : w[0] == "EP2OUT" ? 0x02 : 0x01;
        // The limit depends on the endpoint: 1024 bytes for EP2OUT, 64 for the two others.
        if (!parse_decimal(w[1], w[0] == "EP2OUT" ? 1024 : 64, len))
            return why = "bad length '" + MOL::echo_text(w[1]) + "'", false;
        n = len;
        return true;
    }
    if (w.size() == 6 && w[0] == "CTRL") {
        unsigned long type = 0, request = 0, value = 0, index = 0;
        // Fixed widths, as the writer puts them ("CTRL 40 A0 E600 0000").
        if (w[1].size() != 2 || w[2].size() != 2 || w[3].size() != 4 || w[4].size() != 4)
            return why = "bad control transfer '" + MOL::echo_text(head) + "'", false;
        if (!parse_hex_field(w[1], 0xFF, type) || !parse_hex_field(w[2], 0xFF, request) ||
            !parse_hex_field(w[3], 0xFFFF, value) || !parse_hex_field(w[4], 0xFFFF, index) ||
            !parse_decimal(w[5], 0xFFFF, len))
            return why = "bad control transfer '" + MOL::echo_text(head) + "'", false;
        e.control = true;
        e.endpoint = 0;
        e.setup = Control_Setup{static_cast<uint8_t>(type), static_cast<uint8_t>(request),
                                static_cast<uint16_t>(value), static_cast<uint16_t>(index),
                                static_cast<uint16_t>(len)};
        n = len;
        return true;
    }
    why = "unknown transfer '" + MOL::echo_text(head) + "'";
    return false;
}

}  // namespace

// Tries CLOSE, then OPEN, then a transfer, whose head ends at the first colon. The event is reset
// first, so one object can be reused for many lines, but after a false return it may be partly
// filled.
bool trace_parse_line(const std::string& raw, Trace_Text_Event& e, std::string& why) {
    e = Trace_Text_Event{};
    std::string line = raw;
    // Accepts files with CRLF line ends, from which getline leaves the '\r'.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line == "CLOSE") return e.kind = Trace_Text_Event::CLOSE, true;
    unsigned long vid = 0, pid = 0;
    // "OPEN 1234:5678" is exactly 14 characters with the colon at index 9. A malformed OPEN falls
    // through and is refused as a transfer.
    if (line.size() == 14 && line.compare(0, 5, "OPEN ") == 0 && line[9] == ':' &&
        parse_hex_field(line.substr(5, 4), 0xFFFF, vid) &&
        parse_hex_field(line.substr(10, 4), 0xFFFF, pid)) {
        e.kind = Trace_Text_Event::OPEN;
        e.vid = static_cast<uint16_t>(vid);
        e.pid = static_cast<uint16_t>(pid);
        return true;
    }
    const bool fail = line.compare(0, 5, "FAIL ") == 0;
    const std::string body = fail ? line.substr(5) : line;
    const size_t colon = body.find(':');
    if (colon == std::string::npos) return why = "not a trace line", false;
    size_t n = 0;
    if (!parse_head(body.substr(0, colon), e, n, why)) return false;
    std::string rest = body.substr(colon + 1);
    const bool in = e.control ? (e.setup.request_type & 0x80) != 0 : e.endpoint == 0x81;
    if (!fail) {
        if (!parse_bytes(rest, e.bytes) || e.bytes.size() != n)
            return why = "bad data bytes", false;
        // A result equal to the length marks the transfer as having moved everything.
        e.result = static_cast<int>(n);
        return true;
    }
    // " <reason>[: bytes]"
    std::string reason = rest, data;
    const size_t data_at = rest.find(':');
    if (data_at != std::string::npos) {
        reason = rest.substr(0, data_at);
        data = rest.substr(data_at + 1);
    }
    if (reason.empty() || reason[0] != ' ') return why = "bad failure", false;
    reason = reason.substr(1);
    size_t got = 0;
    if (reason == "not sent (no connection)") {
        e.sent = false;
        e.result = TRANSFER_NO_DEVICE;
    } else {
        // The search runs from the end, so an error name that itself contains " got " stays whole.
        // In "TRANSFER_TIMEOUT got 2" the name ends before the blank and the count is 2, which may
        // not exceed the requested length.
        const size_t g = reason.rfind(" got ");
        unsigned long k = 0;
        if (g == std::string::npos || !parse_decimal(reason.substr(g + 5), n, k))
            return why = "bad failure '" + MOL::echo_text(reason) + "'", false;
        const std::string what = reason.substr(0, g);
        if (what.empty()) return why = "bad failure '" + MOL::echo_text(reason) + "'", false;
        got = k;
        if (what == "short") {
            if (k >= n) return why = "a short transfer moved all its bytes", false;
            e.result = static_cast<int>(k);
        } else {
            e.error = what;
            e.result = transfer_error_from_name(what);
            e.arrived = k;
        }
    }
    if (!parse_bytes(data, e.bytes)) return why = "bad data bytes", false;
    // Mirrors the writer: a failed IN line shows what arrived, an OUT line what was offered. An
    // unsent IN transfer therefore cannot list bytes. Leaving the bytes out is accepted in either
    // direction.
    const size_t expected = in ? got : n;
    if (!data.empty() && e.bytes.size() != expected)
        return why = "wrong number of data bytes", false;
    // Fills up with zeros so that record() reports the requested length: an IN transfer that got 2
    // of 4 bytes keeps those 2 and gains two zeros, with the real count held in the result or in
    // arrived.
    e.bytes.resize(n, 0);
    return true;
}

}  // namespace USB
