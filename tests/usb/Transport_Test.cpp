// Endpoint transport of the connection, observed at the virtual module and in
// the traffic log.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "sim/Sim_Handlers.h"
#include "support/Sim_Test_Support.h"
#include "support/Test_Support.h"
#include "usb/UIDC2.h"
#include "usb/USB_Trace.h"

using namespace zevra_test;

namespace {

// Test-only command byte (unused by the system): replies with the packet's
// bytes 1.. as reply bytes 0.., so a test chooses the reply it reads.
void echo_reply(Sim::Virtual_Module& m, const uint8_t* p, size_t n) {
    // Byte 0 is the command itself and is left out: the packet 77 07 01 02 prepares the reply 07
    // 01 02.
    m.reply(p + 1, n - 1);
}
ZEVRA_SIM_EP1(0x77, echo_reply);

// The member order matters. Members are destroyed in reverse, so the connection goes first, while
// the virtual bus and the scratch directory still exist.
struct Open_Connection : ::testing::Test {
    Scratch_Dir dir;
    Sim_Bus bus{"AWG_KE:7"};
    USB::UIDC2 usb;
    void SetUp() override {
        usb.ini_sn(0x100, 7);
        ASSERT_TRUE(usb.is_device_exist());
        // The search exchanges packets with the module as well. Clearing them lets a test count
        // from its own first transfer.
        bus.module(7).clear_received();
    }
    // Taken from the module's side, so it shows what arrived rather than what the connection
    // believes it sent.
    std::vector<uint8_t> sent() { return bus.module(7).last_ep1(); }
    // Reads the whole file afresh on each call. Tests note its size first and compare only the
    // text added after that.
    std::string log() { return read_file(dir.file("usb_phy.log")); }
};

TEST_F(Open_Connection, command_packets_carry_exactly_their_bytes) {
    uint32_t words[70];
    for (uint32_t i = 0; i < 70; i++) words[i] = 0x100 + i;  // only low bytes travel
    const uint8_t raw[3] = {0x10, 0x20, 0x30};
    // The opcode takes one of the 64 bytes, leaving room for words[0] to words[62], whose low
    // bytes are 00 to 3E.
    std::vector<uint8_t> full(64);
    full[0] = 0xFF;
    for (int i = 1; i < 64; i++) full[i] = static_cast<uint8_t>(i - 1);
    // 64 words are offered with an opcode in front, so the last one does not fit and the packet
    // again ends in 3E.
    std::vector<uint8_t> opcode64(64);
    opcode64[0] = 0xA5;
    for (int i = 1; i < 64; i++) opcode64[i] = static_cast<uint8_t>(i - 1);
    // Without an opcode all 64 bytes are data, so this packet runs from 00 to 3F and words 64 to
    // 69 are dropped.
    std::vector<uint8_t> words64(64);
    for (int i = 0; i < 64; i++) words64[i] = static_cast<uint8_t>(i);

    // Several arguments are wider than a byte to show that only the low one travels: 0x1A5 gives
    // A5 and 0x3FF gives FF. The cpu_command forms add a closing 00, the write forms do not. The
    // 00 in the last row is data, the low byte of words[0], which is 0x100.
    struct Case {
        const char* what;
        std::function<void(USB::UIDC2&)> send;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"cpu_command0", [](USB::UIDC2& u) { u.cpu_command0(0x14); }, {0x14, 0x00}},
        {"cpu_command1 true",
         [](USB::UIDC2& u) { u.cpu_command1(0x34, true); },
         {0x34, 0x01, 0x00}},
        {"cpu_command1 false",
         [](USB::UIDC2& u) { u.cpu_command1(0x34, false); },
         {0x34, 0x00, 0x00}},
        {"cpu_command1 value",
         [](USB::UIDC2& u) { u.cpu_command1(0x12, 0x1A5u); },
         {0x12, 0xA5, 0x00}},
        {"cpu_command1 int", [](USB::UIDC2& u) { u.cpu_command1(0x12, 2); }, {0x12, 0x02, 0x00}},
        {"cpu_command2",
         [](USB::UIDC2& u) { u.cpu_command2(0xCA, 0x18, 0x2A); },
         {0xCA, 0x18, 0x2A, 0x00}},
        {"cpu_command3",
         [](USB::UIDC2& u) { u.cpu_command3(0x1C8, 0x301, 0x2, 0x3FF); },
         {0xC8, 0x01, 0x02, 0xFF, 0x00}},
        {"write(0xFF, words)", [&](USB::UIDC2& u) { u.write(0xFF, words); }, full},
        {"write_EP1(opcode, words, 64)", [&](USB::UIDC2& u) { u.write_EP1(0xA5u, words, 64); },
         opcode64},
        {"write_EP1(opcode, words, 2)",
         [&](USB::UIDC2& u) { u.write_EP1(0xA5u, words, 2); },
         {0xA5, 0x00, 0x01}},
        {"write_EP1(u8 opcode, bytes, 3)",
         [&](USB::UIDC2& u) { u.write_EP1(uint8_t(0x5A), raw, 3); },
         {0x5A, 0x10, 0x20, 0x30}},
        {"write_EP1(bytes, 3)", [&](USB::UIDC2& u) { u.write_EP1(raw, 3); }, {0x10, 0x20, 0x30}},
        {"write_EP1(words, 70) is cut to 64", [&](USB::UIDC2& u) { u.write_EP1(words, 70); },
         words64},
        {"write(opcode, words, 1)", [&](USB::UIDC2& u) { u.write(0x33, words, 1); }, {0x33, 0x00}},
    };
    // The search has already advanced the counter, so the cases count on from its present value,
    // one step per packet.
    uint32_t count = usb.EP1OUT_batch_count;
    for (const Case& c : cases) {
        c.send(usb);
        EXPECT_EQ(hex_bytes(sent()), hex_bytes(c.bytes)) << c.what;
        EXPECT_EQ(usb.EP1OUT_batch_count, ++count) << c.what;
    }
}

TEST_F(Open_Connection, reads_split_the_reply_as_each_operation_says) {
    // The echo command makes the reply 07 01 02 followed by zeros. Each form of read below splits
    // these same bytes in its own way.
    const uint8_t ask[4] = {0x77, 0x07, 0x01, 0x02};
    usb.write_EP1(ask, 4);
    uint32_t first = 99;
    uint32_t words[64];
    // The fill value marks words the read leaves alone, which words[63] relies on.
    std::memset(words, 0xEE, sizeof words);
    // Reply byte 0 goes to first, and bytes 1 to 63 go to words[0] to words[62].
    usb.read(first, words);
    EXPECT_EQ(first, 7u);
    EXPECT_EQ(words[0], 1u);
    EXPECT_EQ(words[1], 2u);
    EXPECT_EQ(words[62], 0u);
    EXPECT_EQ(words[63], 0xEEEEEEEEu) << "read fills only words 0 to 62";

    // The reply is taken by one read; the next read finds nothing prepared.
    uint8_t bytes[64];
    std::memset(bytes, 0xEE, sizeof bytes);
    usb.read_EP1(bytes);
    for (uint8_t b : bytes) ASSERT_EQ(b, 0);

    // A read uses up the reply, so the question is sent again before each of the remaining reads.
    usb.write_EP1(ask, 4);
    EXPECT_EQ(usb.cpu_response(), 7);
    usb.write_EP1(ask, 4);
    // This form discards reply byte 0, so words[0] is 1. The read_EP1 below keeps it, so all[0] is
    // 7 and the 2 moves to index 2.
    usb.read(words);
    EXPECT_EQ(words[0], 1u);
    EXPECT_EQ(words[1], 2u);
    usb.write_EP1(ask, 4);
    uint32_t all[64];
    usb.read_EP1(all);
    EXPECT_EQ(all[0], 7u);
    EXPECT_EQ(all[2], 2u);
    EXPECT_EQ(usb.EP1IN_batch_count, 5u + 2u) << "two reads were made by the search";
}

TEST_F(Open_Connection, endpoint2_sends_at_most_1024_bytes) {
    std::vector<uint8_t> data(1100);
    for (size_t i = 0; i < data.size(); i++) data[i] = static_cast<uint8_t>(i);
    // The 76 bytes beyond 1024 are dropped, not sent as a second packet: the module receives two
    // packets for the two calls, and the counter says 2.
    usb.write_EP2(data.data(), 1100);
    usb.write_EP2(data.data(), 5);
    const auto& r = bus.module(7).received();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].kind, Sim::Received::EP2);
    EXPECT_EQ(r[0].data.size(), 1024u);
    EXPECT_EQ(r[1].data, std::vector<uint8_t>(data.begin(), data.begin() + 5));
    EXPECT_EQ(usb.EP2_batch_count, 2u);
}

TEST_F(Open_Connection, traffic_dump_follows_op_bits) {
    const std::string header = "          0  1  2  3  4  5  6  7  8  9  a  b  c  d  e  f\n";
    size_t before = log().size();
    // The assignment replaces all the bits, so the open bit has to be carried over from the old
    // value.
    usb.op = USB::OP_VERBOSE | USB::OP_DUMP_EP1 | (usb.op & USB::OP_OPEN);
    // Taken before the command, because the heading shows the counter as it stood before the
    // packet was counted.
    const uint32_t n = usb.EP1OUT_batch_count;
    usb.cpu_command1(0x34, true);
    char heading[32];
    std::snprintf(heading, sizeof heading, "EP1OUT[%6u]-->>\n", n);
    // The number in front of a row is the index of its 16-byte block, not a byte offset.
    EXPECT_EQ(log().substr(before), std::string("\n") + heading + header + "      0  34 01 00\n");

    // Without bit 2 nothing is written, but the counter still advances.
    usb.op &= ~USB::OP_VERBOSE;
    before = log().size();
    usb.cpu_command0(0x14);
    EXPECT_EQ(log().size(), before);
    EXPECT_EQ(usb.EP1OUT_batch_count, n + 2);

    // Endpoint-1 IN: 64 bytes, four rows.
    usb.op |= USB::OP_VERBOSE;
    before = log().size();
    const uint32_t in = usb.EP1IN_batch_count;
    uint8_t reply[64];
    usb.read_EP1(reply);
    std::snprintf(heading, sizeof heading, "EP1IN[%6u]-->>\n", in);
    // No reply has been prepared by the two commands above, so the read gives 64 zeros and the
    // four rows differ only in their index.
    std::string zeros16;
    for (int i = 0; i < 16; i++) zeros16 += " 00";
    EXPECT_EQ(log().substr(before), std::string("\n") + heading + header + "      0 " + zeros16 +
                                        "\n" + "      1 " + zeros16 + "\n" + "      2 " + zeros16 +
                                        "\n" + "      3 " + zeros16 + "\n");

    // Endpoint 2 needs bit 4 as well; a 17-byte block has rows 0 and 1.
    before = log().size();
    uint8_t data[17];
    for (int i = 0; i < 17; i++) data[i] = static_cast<uint8_t>(0xA0 + i);
    // The endpoint-2 bit is still clear, so this packet must leave the log as it was. It does
    // advance the counter.
    usb.write_EP2(data, 17);
    EXPECT_EQ(log().size(), before);
    usb.op |= USB::OP_DUMP_EP2;
    usb.write_EP2(data, 17);
    std::fflush(usb.log_file);  // the endpoint-2 dump is not flushed per packet
    // Here the counter is read after the write, so one is taken off to get the number in the
    // heading.
    std::snprintf(heading, sizeof heading, "EP2[%6u]-->>\n", usb.EP2_batch_count - 1);
    EXPECT_EQ(log().substr(before), std::string("\n") + heading + header +
                                        "      0  A0 A1 A2 A3 A4 A5 A6 A7 A8 A9 AA AB AC AD AE AF\n"
                                        "      1  B0\n");
}

TEST_F(Open_Connection, control_transfers_and_their_messages) {
    // Opened after SetUp has made its search, so the trace holds just the four transfers below.
    Trace_File trace(dir.file("trace.txt"));
    const uint32_t words[3] = {0x101, 0x02, 0x303};
    // Empties the message text, so the comparison further down sees only what these calls add.
    usb.cleanup();
    usb.write_rom(0x10, 3, words);
    // The form without a request code uses A0. The next call names its own, A3, as the first
    // argument.
    usb.write_ram(0xE600, 1, words);
    usb.write_ram(0xA3, 0x2000, 2, words);
    uint32_t got[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    usb.read_fw(0x20, 4, got);
    // Only write_rom and read_fw leave a message. The two write_ram calls add nothing, not even
    // the one that stalls.
    EXPECT_STREQ(usb.get_usb_message(), "Write 3 bytes @0010\nRead 4 bytes @0020\n");
    const auto lines = trace.lines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "CTRL 40 A9 0010 0000 3: 01 02 03");
    EXPECT_EQ(lines[1], "CTRL 40 A0 E600 0000 1: 01");
    // A programmed module has no loader: it stalls external-memory writes.
    EXPECT_EQ(lines[2], "FAIL CTRL 40 A3 2000 0000 2: TRANSFER_PIPE got 0: 01 02");
    // What read_fw hands back is what travelled.
    std::vector<uint8_t> back(got, got + 4);
    EXPECT_EQ(lines[3], "CTRL C0 A9 0020 0000 4: " + hex_bytes(back));
    const auto& r = bus.module(7).received();
    // The stalled request counts too, since the module received it before refusing it.
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0].kind, Sim::Received::CONTROL);
    EXPECT_EQ(r[0].setup.request, 0xA9);
    EXPECT_EQ(r[0].data, (std::vector<uint8_t>{1, 2, 3}));
}

TEST(Transport_Without_Module, control_transfers_are_refused_with_a_message) {
    Scratch_Dir dir;
    Sim_Bus bus("AWG_KE:7");
    Trace_File trace(dir.file("trace.txt"));
    USB::UIDC2 usb;
    usb.ini_sn(0x100, 9);  // not attached: the connection stays closed
    ASSERT_FALSE(usb.is_device_exist());
    usb.cleanup();
    const uint32_t words[2] = {1, 2};
    // Marker values: a refused read must leave the caller's words as they were, which is checked
    // after the loop.
    uint32_t got[2] = {0xAB, 0xCD};
    struct Case {
        const char* what;
        std::function<void()> call;
    } cases[] = {
        {"write_rom", [&] { usb.write_rom(0, 2, words); }},
        {"write_ram", [&] { usb.write_ram(0xE600, 1, words); }},
        {"write_ram request", [&] { usb.write_ram(0xA3, 0, 2, words); }},
        {"read_fw", [&] { usb.read_fw(0, 2, got); }},
    };
    for (const Case& c : cases) {
        c.call();
        EXPECT_STREQ(usb.get_usb_message(), "Device NOT exists!!\n") << c.what;
        EXPECT_TRUE(usb.op & USB::OP_MESSAGE) << c.what;
        // Each case needs this reset, because messages add up and the comparison expects a single
        // line. It must also clear the message bit.
        usb.cleanup();
        EXPECT_FALSE(usb.op & USB::OP_MESSAGE) << c.what;
        EXPECT_STREQ(usb.get_usb_message(), "") << c.what;
    }
    EXPECT_EQ(got[0], 0xABu);
    EXPECT_EQ(got[1], 0xCDu);
    // A line that begins with CTRL would be a control transfer that completed.
    for (const std::string& l : trace.lines()) EXPECT_NE(l.rfind("CTRL", 0), 0u) << l;
}

TEST(Transport_Without_Module, commands_go_nowhere_and_read_zeros) {
    Scratch_Dir dir;
    Sim_Bus bus("AWG_KE:7");
    USB::UIDC2 usb;  // never searched
    // Had this echo command reached the module, the read below would return 05 06 instead of
    // zeros.
    usb.cpu_command2(0x77, 5, 6);
    uint8_t reply[64];
    std::memset(reply, 0xEE, sizeof reply);
    // The read has to overwrite the 0xEE filling with zeros, so a caller without a connection does
    // not see old buffer contents.
    usb.read_EP1(reply);
    for (uint8_t b : reply) ASSERT_EQ(b, 0);
    EXPECT_TRUE(bus.module(7).received().empty());
    // The counters count calls, not deliveries, so they advance although the module received
    // nothing.
    EXPECT_EQ(usb.EP1OUT_batch_count, 1u);
    EXPECT_EQ(usb.EP1IN_batch_count, 1u);
}

TEST(Trace_Format, lines_of_each_kind) {
    Scratch_Dir dir;
    Sim_Bus bus("AWG_KA:3");
    Trace_File trace(dir.file("trace.txt"));
    {
        USB::UIDC2 usb;
        usb.ini_sn(0x100, 3);
        usb.cpu_command1(0x34, true);
        uint8_t reply[64];
        usb.read_EP1(reply);
        const uint8_t data[2] = {0xAB, 0x01};
        usb.write_EP2(data, 2);
        usb.write_EP2(data, 0);
        // Closes the connection explicitly. The destructor that runs at the end of this block must
        // not add a second CLOSE, as the expected list has only one.
        usb.kill();
    }
    const auto lines = trace.lines();
    std::string zeros63;
    for (int i = 0; i < 63; i++) zeros63 += " 00";
    // Empty strings and "FF request" are markers, not text to match: those lines depend on the
    // module's reply, so the loop checks their form instead.
    const std::vector<std::string> expected = {
        "OPEN 5168:0100",
        "EP1OUT 64: FD" + zeros63,  // device information, a full packet
        "",                         // (reply, checked below)
        "FF request",               // (leftovers of the reply, checked below)
        "",
        "EP1OUT 3: 34 01 00",
        "EP1IN 64: 00" + zeros63,
        "EP2OUT 2: AB 01",
        "EP2OUT 0:",
        "CLOSE",
    };
    // Must stop the test on a mismatch, since the loop indexes both lists with the same i.
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < lines.size(); i++) {
        if (expected[i] == "FF request") {
            // The firmware request carries bytes 1 to 63 of the reply before it.
            ASSERT_GE(lines[i - 1].size(), 12u);
            // "EP1IN 64: " is 10 characters and the first byte two more, so position 12 is the
            // blank before byte 1. The rest of the reply line is compared as it stands.
            EXPECT_EQ(lines[i], "EP1OUT 64: FF" + lines[i - 1].substr(12)) << "line " << i;
        } else if (expected[i].empty()) {
            EXPECT_EQ(lines[i].rfind("EP1IN 64: ", 0), 0u) << lines[i];
            // Each byte takes three characters, a blank and two digits: 9 for the heading and 192
            // for the bytes make 201.
            EXPECT_EQ(lines[i].size(), std::string("EP1IN 64:").size() + 64 * 3) << lines[i];
        } else {
            EXPECT_EQ(lines[i], expected[i]) << "line " << i;
        }
    }
}

}  // namespace
