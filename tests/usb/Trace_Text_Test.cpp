// The text form of the traffic trace: what a transfer that completed, failed,
// came back short or was never sent is written as, the records the writers
// receive, and reading the text form back.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "files/Time_Source.h"
#include "support/Sim_Test_Support.h"
#include "support/Test_Support.h"
#include "usb/UIDC2.h"
#include "usb/USB_Trace.h"

using namespace zevra_test;

namespace {

// A device whose every transfer moves all its bytes, one byte, times out, or
// times out after one byte arrived.
enum class Outcome { FULL, SHORT_BY_ALL_BUT_ONE, TIMEOUT, TIMEOUT_AFTER_ONE };

// Each endpoint and control call ends in result(), so the one Outcome given at construction
// decides how transfers end in both directions. Reads go through fill(), which also puts the
// arrived bytes into the caller's buffer. Endpoint number, written bytes and timeout play no part.
class Scripted_Handle : public USB::Device_Handle {
  public:
    explicit Scripted_Handle(Outcome o) : outcome_(o) {}
    int write_endpoint(uint8_t, const uint8_t*, size_t n, unsigned) override { return result(n); }
    int read_endpoint(uint8_t, uint8_t* data, size_t n, unsigned) override { return fill(data, n); }
    int control(const USB::Control_Setup& s, uint8_t* data, unsigned) override {
        // Bit 7 of the request type is the USB direction bit: C0 has it set and reads from the
        // device, 40 has it clear and writes to it.
        return (s.request_type & 0x80) ? fill(data, s.length) : result(s.length);
    }
    // The name is the same for any code, because a timeout is the only failure result() can
    // return. The FAIL lines in expected_lines() carry this exact text.
    std::string error_name(int) const override { return "LIBUSB_ERROR_TIMEOUT"; }
    // A failed transfer returns a negative code, which leaves no room for a byte count, so the
    // count is asked for separately here.
    size_t arrived_before_failure() const override {
        return outcome_ == Outcome::TIMEOUT_AFTER_ONE ? 1 : 0;
    }

  private:
    int result(size_t n) const {
        switch (outcome_) {
            case Outcome::FULL:
                return static_cast<int>(n);
            case Outcome::SHORT_BY_ALL_BUT_ONE:
                return 1;
            default:
                // Both timeout outcomes return the same code. They differ only in what
                // arrived_before_failure() reports.
                return USB::TRANSFER_TIMEOUT;
        }
    }
    // Stores only the bytes that arrived, even when the call fails. A 4-byte read gives A0 A1 A2
    // A3 under FULL, while TIMEOUT_AFTER_ONE stores A0 and still returns the timeout code.
    int fill(uint8_t* data, size_t n) const {
        const int r = result(n);
        const size_t arrived = r >= 0 ? static_cast<size_t>(r) : arrived_before_failure();
        for (size_t i = 0; i < arrived; i++) data[i] = static_cast<uint8_t>(0xA0 + i);
        return r;
    }
    Outcome outcome_;
};

struct Transfer_Call {
    // Used only in failure messages. The expected line is found by the row's position.
    const char* what;
    std::function<void(USB::UIDC2&)> call;
};

// These are 32-bit words, but a control transfer sends one byte for each, so three of them appear
// as "3: 01 02 03".
const uint32_t WORDS[3] = {1, 2, 3};

// The order is fixed by expected_lines(): row i here is compared with entry i of each outcome's
// list, so a new row needs a new line in all of those lists.
const Transfer_Call CALLS[] = {
    {"command", [](USB::UIDC2& u) { u.cpu_command1(0x34, true); }},
    {"reply",
     [](USB::UIDC2& u) {
         uint8_t r[64];
         u.read_EP1(r);
     }},
    {"data",
     [](USB::UIDC2& u) {
         const uint8_t d[2] = {0xAB, 0x01};
         u.write_EP2(d, 2);
     }},
    {"control out", [](USB::UIDC2& u) { u.write_rom(0x10, 3, WORDS); }},
    {"control in",
     [](USB::UIDC2& u) {
         // read_fw hands back one word per byte, so a 4-byte read needs four words.
         uint32_t got[4];
         u.read_fw(0x20, 4, got);
     }},
};

// Repeats the pattern fill() writes, A0 upwards, as trace text. Each byte brings its own leading
// blank, so the result follows "EP1IN 64:" directly; 64 bytes run from A0 to DF.
std::string reply_bytes(int n) {
    std::string s;
    char b[8];
    for (int i = 0; i < n; i++) {
        std::snprintf(b, sizeof b, " %02X", (0xA0 + i) & 0xFF);
        s += b;
    }
    return s;
}

// Expected line of each call (rows of CALLS) for each way a transfer ends.
struct Expected {
    // More than a label: trace_of() picks the Outcome by this string, and the read-back test
    // compares it with "complete" and "no connection". A string trace_of() does not recognise runs
    // as FULL.
    const char* how;
    std::vector<std::string> lines;
};

// In a failed OUT transfer the line lists all the bytes that were to be sent, whatever the count
// after "got". A failed IN transfer lists only what arrived: "got 1: 34 01 00" for the command,
// but "got 1: A0" for the reply.
std::vector<Expected> expected_lines() {
    return {
        {"no connection",
         {"FAIL EP1OUT 3: not sent (no connection): 34 01 00",
          "FAIL EP1IN 64: not sent (no connection)",
          "FAIL EP2OUT 2: not sent (no connection): AB 01",
          "FAIL CTRL 40 A9 0010 0000 3: not sent (no connection): 01 02 03",
          "FAIL CTRL C0 A9 0020 0000 4: not sent (no connection)"}},
        {"failed",
         {"FAIL EP1OUT 3: LIBUSB_ERROR_TIMEOUT got 0: 34 01 00",
          "FAIL EP1IN 64: LIBUSB_ERROR_TIMEOUT got 0",
          "FAIL EP2OUT 2: LIBUSB_ERROR_TIMEOUT got 0: AB 01",
          "FAIL CTRL 40 A9 0010 0000 3: LIBUSB_ERROR_TIMEOUT got 0: 01 02 03",
          "FAIL CTRL C0 A9 0020 0000 4: LIBUSB_ERROR_TIMEOUT got 0"}},
        {"timed out after one byte",
         {"FAIL EP1OUT 3: LIBUSB_ERROR_TIMEOUT got 1: 34 01 00",
          "FAIL EP1IN 64: LIBUSB_ERROR_TIMEOUT got 1: A0",
          "FAIL EP2OUT 2: LIBUSB_ERROR_TIMEOUT got 1: AB 01",
          "FAIL CTRL 40 A9 0010 0000 3: LIBUSB_ERROR_TIMEOUT got 1: 01 02 03",
          "FAIL CTRL C0 A9 0020 0000 4: LIBUSB_ERROR_TIMEOUT got 1: A0"}},
        {"short",
         {"FAIL EP1OUT 3: short got 1: 34 01 00", "FAIL EP1IN 64: short got 1: A0",
          "FAIL EP2OUT 2: short got 1: AB 01", "FAIL CTRL 40 A9 0010 0000 3: short got 1: 01 02 03",
          "FAIL CTRL C0 A9 0020 0000 4: short got 1: A0"}},
        {"complete",
         {"EP1OUT 3: 34 01 00", "EP1IN 64:" + reply_bytes(64), "EP2OUT 2: AB 01",
          "CTRL 40 A9 0010 0000 3: 01 02 03", "CTRL C0 A9 0020 0000 4: A0 A1 A2 A3"}},
    };
}

// Runs one call on a connection in the given state and returns its trace lines.
std::vector<std::string> trace_of(const Transfer_Call& c, const char* how, int serial) {
    // A separate file name for each run keeps the lines of one call apart from those of the calls
    // before it.
    const std::string name = "trace_" + std::to_string(serial) + ".txt";
    Trace_File trace(name);
    USB::UIDC2 usb;
    const std::string h = how;
    if (h != "no connection") {
        const Outcome o = h == "failed"                     ? Outcome::TIMEOUT
                          : h == "timed out after one byte" ? Outcome::TIMEOUT_AFTER_ONE
                          : h == "short"                    ? Outcome::SHORT_BY_ALL_BUT_ONE
                                                            : Outcome::FULL;
        // Setting the handle and the open bit by hand bypasses the search, so no OPEN line and no
        // search traffic get into the trace and the call's own line is the only one.
        usb.handle = std::make_unique<Scripted_Handle>(o);
        usb.op |= USB::OP_OPEN;
    }
    c.call(usb);
    std::vector<std::string> lines = trace.lines();
    usb.handle.reset();  // no CLOSE line from the destructor
    return lines;
}

TEST(Trace_Text, each_outcome_gives_its_own_line_form) {
    Scratch_Dir dir;
    int serial = 0;
    for (const Expected& e : expected_lines()) {
        for (size_t i = 0; i < std::size(CALLS); i++) {
            const std::vector<std::string> lines = trace_of(CALLS[i], e.how, serial++);
            // Exactly one line per transfer is part of the rule being tested, and it must hold
            // before lines[0] is used.
            ASSERT_EQ(lines.size(), 1u) << e.how << " " << CALLS[i].what;
            EXPECT_EQ(lines[0], e.lines[i]) << e.how << " " << CALLS[i].what;
        }
    }
}

// Goes round the full circle, from text to event to record and back to text, which must be
// identical. The same expected lines serve as input, so a form added there is checked for reading
// too.
TEST(Trace_Text, lines_read_back_as_the_records_that_wrote_them) {
    for (const Expected& e : expected_lines()) {
        for (const std::string& line : e.lines) {
            USB::Trace_Text_Event ev;
            std::string why;
            ASSERT_TRUE(USB::trace_parse_line(line, ev, why)) << line << ": " << why;
            ASSERT_EQ(ev.kind, USB::Trace_Text_Event::TRANSFER) << line;
            const USB::Trace_Transfer t = ev.record(0);
            EXPECT_EQ(USB::trace_text_line(t), line);
            EXPECT_EQ(t.complete(), std::string(e.how) == "complete") << line;
            EXPECT_EQ(t.sent, std::string(e.how) != "no connection") << line;
        }
    }
    USB::Trace_Text_Event ev;
    std::string why;
    ASSERT_TRUE(USB::trace_parse_line("OPEN 5168:0100", ev, why));
    EXPECT_EQ(ev.kind, USB::Trace_Text_Event::OPEN);
    // The ids are hexadecimal: "0100" is 0x100, not one hundred.
    EXPECT_EQ(ev.pid, 0x100);
    // A transfer of zero bytes is valid and has nothing after the colon.
    ASSERT_TRUE(USB::trace_parse_line("EP1OUT 0:", ev, why));
    EXPECT_TRUE(ev.bytes.empty());
    // The first rows break the counts or ranges: three bytes announced and two given, a five-digit
    // value in a 16-bit field, a "short" transfer that got all 64, 5 bytes received of 4
    // requested, or a "got" count that disagrees with the bytes listed.
    for (const char* bad :
         {"", "HELLO", "EP1OUT 3: 34 01", "EP1OUT 3: 34 01 0", "EP1OUT 65:", "EP3OUT 1: 00",
          "CTRL 40 A9 10000 0000 0:", "FAIL EP1IN 64: short got 64",
          "FAIL EP1IN 64: short got 2: A0", "FAIL EP1IN 4: TIMEOUT got 5",
          "FAIL EP1IN 4: TIMEOUT got 1: 00 00", "OPEN 5168-0100",
          // Hexadecimal fields are digits only: no blank, sign or 0x in them
          // (the fuzzer's first find: " 2" read as a byte).
          "EP1IN 4: FD 01  2 00", "EP1IN 2: +1 00", "EP1IN 2: -1 00", "OPEN  168:0100",
          "OPEN 0x68:0100",
          "CTRL 40 A9 0x10 0000 0:", "CTRL 40 A9 -010 0000 0:", "CTRL +4 A9 0010 0000 0:",
          // Widths as the writer puts them (the fuzzer's second find).
          "CTRL 40 A0 E600 000 1: 01", "CTRL 40 A0 E600 0000 01: 01", "CTRL 4 A0 E600 0000 1: 01",
          "EP1OUT 03: 34 01 00", "FAIL EP1IN 4: short got 01: 00", "CTRL 40 A0 E600 0000 1 : 01",
          "EP1OUT 1 : 34", "EP1OUT  1: 34"})
        EXPECT_FALSE(USB::trace_parse_line(bad, ev, why)) << bad;
}

// Records every transfer the tap hands to the writers.
struct Recorder : USB::Trace_Writer {
    std::vector<USB::Trace_Transfer> seen;
    void open(uint16_t, uint16_t) override {}
    void close() override {}
    void transfer(const USB::Trace_Transfer& t) override {
        // The record is copied because it is examined after the transfer call has returned. The
        // two pointers are cleared in the copy, so only the fields held by value can be used
        // later.
        seen.push_back(t);
        seen.back().setup = nullptr;  // points at the caller's setup
        seen.back().data = nullptr;
    }
};

TEST(Trace_Records, carry_time_endpoint_lengths_and_result) {
    Scratch_Dir dir;
    Sim_Bus bus("AWG_KE:7");
    auto rec = std::make_shared<Recorder>();
    USB::trace_add_writer(rec);
    USB::UIDC2 usb;
    usb.cpu_command0(0x14);  // before the search: nowhere to go
    usb.ini_sn(0x100, 7);
    // Drops the unsent command and the search's own transfers, so that entries 0, 1 and 2 are the
    // three calls below.
    rec->seen.clear();
    usb.cpu_command0(0x14);
    // The argument is in milliseconds and the records count microseconds, hence the 250000
    // expected between the command and the reply.
    MOL::my_sleep(250);
    uint8_t reply[64];
    usb.read_EP1(reply);
    usb.write_ram(0xA3, 0x2000, 2, WORDS);  // a programmed module stalls this request
    // Done before the checks, because a failing ASSERT leaves the test at once and would leave the
    // recorder registered.
    USB::trace_clear_writers();

    ASSERT_EQ(rec->seen.size(), 3u);
    const USB::Trace_Transfer& out = rec->seen[0];
    EXPECT_EQ(out.endpoint, 0x01);
    EXPECT_EQ(out.requested, 2u);
    EXPECT_EQ(out.result, 2);
    EXPECT_TRUE(out.sent);
    EXPECT_TRUE(out.complete());
    const USB::Trace_Transfer& in = rec->seen[1];
    EXPECT_EQ(in.endpoint, 0x81);
    EXPECT_EQ(in.requested, 64u);
    EXPECT_EQ(in.actual(), 64u);
    // Virtual time: the sleep between the two shows exactly.
    EXPECT_EQ(in.time_us - out.time_us, 250000u);
    const USB::Trace_Transfer& stalled = rec->seen[2];
    EXPECT_EQ(stalled.endpoint, 0x00);
    // The result keeps the error code, while actual() turns the failure into a count of 0. The
    // result text shows the error name and that count together.
    EXPECT_EQ(stalled.result, USB::TRANSFER_PIPE);
    EXPECT_EQ(stalled.error, "TRANSFER_PIPE");
    EXPECT_EQ(stalled.actual(), 0u);
    EXPECT_FALSE(stalled.complete());
    EXPECT_EQ(USB::trace_result_text(stalled), "TRANSFER_PIPE got 0");
    EXPECT_EQ(USB::trace_result_text(out), "ok");
}

TEST(Trace_Text, a_closed_connection_traces_what_follows_as_not_sent) {
    Scratch_Dir dir;
    Sim_Bus bus("AWG_KE:7");
    Trace_File trace("purge.txt");
    USB::UIDC2 usb;
    usb.ini_sn(0x100, 7);
    usb.kill();
    usb.cpu_command0(0x15);
    const std::vector<std::string> lines = trace.lines();
    // The search writes a number of lines that does not matter here, so only the last two are
    // compared, and there must be at least two to index.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "CLOSE");
    EXPECT_EQ(lines.back(), "FAIL EP1OUT 2: not sent (no connection): 15 00");
}

}  // namespace
