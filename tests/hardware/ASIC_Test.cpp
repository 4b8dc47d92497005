// ASIC control word and control lines, and the SRAM port's endpoint-2
// packets, through the virtual module.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "files/Fast_Paths.h"
#include "hardware/FW_ASIC.h"
#include "hardware/SRAM_PORT.h"
#include "sim/Sim_ASIC.h"
#include "support/Module_Rig.h"

using zevra_test::hex;
using zevra_test::Module_Rig;
using zevra_test::Packet;
using Strings = std::vector<std::string>;

namespace {

// Module_Rig is built before the members, so usb already exists when asic binds to it. Tests
// compare the two ends: asic holds the host's copy of each register, held() what the virtual
// module took from the packets.
struct Asic_Rig : Module_Rig {
    MOL::FW_ASIC asic{usb};
    Sim::Sim_ASIC& held() { return sim<Sim::Sim_ASIC>(); }
};

// A full 64-byte packet starting with the given bytes, zeros after.
Packet full(std::initializer_list<uint8_t> head) {
    // The resize only pads, so a case lists just the bytes that matter and still demands zeros in
    // the rest of the 64.
    Packet p(head);
    p.resize(64, 0);
    return p;
}

}  // namespace

// Each case makes one call on a fresh rig and checks three things: the exact packet, the host's
// copy of the value and the value the module decoded from it. A mask applied on one side only
// would therefore show.
TEST(FW_ASIC, ControlWordPackets) {
    struct Word_Case {
        const char* name;
        std::function<void(MOL::FW_ASIC&)> run;
        Packet packet;
        std::function<bool(const MOL::FW_ASIC&, const Sim::Sim_ASIC&)> holds;
    };
    const Word_Case cases[] = {
        {"reg1", [](MOL::FW_ASIC& a) { a.set_reg1(0x5A); }, full({0x04, 0x5A, 0x01, 0x00}),
         [](const MOL::FW_ASIC& a, const Sim::Sim_ASIC& s) {
             return a.REG1 == 0x5A && s.reg[1] == 0x5A;
         }},
        {"reg2 keeps the low byte", [](MOL::FW_ASIC& a) { a.set_reg2(0x1FF); },
         full({0x04, 0xFF, 0x02, 0x00}),
         [](const MOL::FW_ASIC& a, const Sim::Sim_ASIC& s) {
             // 0x1FF loses bit 8 before it is stored as well as before it is sent, so host and
             // module agree on 0xFF.
             return a.REG2 == 0xFF && s.reg[2] == 0xFF;
         }},
        {"reg0", [](MOL::FW_ASIC& a) { a.set_reg0(0x81); }, full({0x04, 0x81, 0x00, 0x00}),
         [](const MOL::FW_ASIC& a, const Sim::Sim_ASIC& s) {
             return a.REG0 == 0x81 && s.reg[0] == 0x81;
         }},
        {"di full", [](MOL::FW_ASIC& a) { a.set_di(0x3FFFF); }, full({0x03, 0xFF, 0xFF, 0xC0}),
         [](const MOL::FW_ASIC& a, const Sim::Sim_ASIC& s) {
             // DI has 18 bits: two whole bytes, low one first, then bits 16 and 17 in the top two
             // bits of the fourth byte. For 0x3FFFF that is FF, FF and 3 << 6 = 0xC0.
             return a.DI == 0x3FFFF && s.di == 0x3FFFF;
         }},
        {"di drops bit 18", [](MOL::FW_ASIC& a) { a.set_di(0x40001); },
         full({0x03, 0x01, 0x00, 0x00}),
         [](const MOL::FW_ASIC& a, const Sim::Sim_ASIC& s) { return a.DI == 1 && s.di == 1; }},
        {"di bit 16", [](MOL::FW_ASIC& a) { a.set_di(0x10000); }, full({0x03, 0x00, 0x00, 0x40}),
         [](const MOL::FW_ASIC& a, const Sim::Sim_ASIC& s) {
             // Bit 16 alone lands in bit 6 of the fourth byte, giving 0x40, which pins the order
             // of the two top bits.
             return a.DI == 0x10000 && s.di == 0x10000;
         }},
        {"k", [](MOL::FW_ASIC& a) { a.set_k(5); }, full({0x01, 0x01}),
         [](const MOL::FW_ASIC& a, const Sim::Sim_ASIC& s) { return a.K == 1 && s.k == 1; }},
        {"conf", [](MOL::FW_ASIC& a) { a.set_conf(true); }, full({0x02, 0x01}),
         [](const MOL::FW_ASIC& a, const Sim::Sim_ASIC& s) { return a.CONF && s.conf == 1; }},
        {"cycle k", [](MOL::FW_ASIC& a) { a.cycle_k(300); }, full({0x08, 0x2C, 0x01}),
         [](const MOL::FW_ASIC&, const Sim::Sim_ASIC& s) { return s.k_pulses == 300; }},
        {"kbus", [](MOL::FW_ASIC& a) { a.kbus(true); }, full({0x06, 0x01}),
         [](const MOL::FW_ASIC&, const Sim::Sim_ASIC& s) { return s.kbus == 1; }},
        {"mode bit", [](MOL::FW_ASIC& a) { a.set_mode(true, 6); }, full({0x04, 0x40, 0x00}),
         [](const MOL::FW_ASIC& a, const Sim::Sim_ASIC& s) {
             // Setting mode bit 6 on a REG0 of 0 gives 1 << 6 = 0x40, sent as an ordinary REG0
             // write with command 04 and register number 0.
             return a.REG0 == 0x40 && s.reg[0] == 0x40;
         }},
    };
    for (const Word_Case& c : cases) {
        SCOPED_TRACE(c.name);
        Asic_Rig rig;
        c.run(rig.asic);
        // One call must cost one packet; the check is fatal because the next line indexes the
        // first packet.
        ASSERT_EQ(rig.ep1().size(), 1u);
        EXPECT_EQ(hex(rig.ep1()[0]), hex(c.packet));
        EXPECT_TRUE(c.holds(rig.asic, rig.held()));
    }
}

TEST(FW_ASIC, DiHalvesAndKToggle) {
    Asic_Rig rig;
    rig.asic.set_di(0x2ABCD);
    // Replaces bits 0 to 7 only: 0x2ABCD becomes 0x2AB11.
    rig.asic.set_di_low(0x11);
    EXPECT_EQ(rig.asic.DI, 0x2AB11u);
    // Replaces bits 8 to 15 only. Of 0x122 just 0x22 is used, and bits 16 and 17 keep their old
    // value 2, so 0x2AB11 becomes 0x22211.
    rig.asic.set_di_hi(0x122);
    EXPECT_EQ(rig.asic.DI, 0x22211u);
    EXPECT_EQ(rig.held().di, 0x22211u);
    rig.asic.toggle_k();
    rig.asic.toggle_k();
    EXPECT_EQ(rig.asic.K, 0u);
    // The three DI calls sent packets 0 to 2, so packet 3 is the first toggle, which raised K from
    // 0 to 1. The second brought it back to 0.
    EXPECT_EQ(hex(rig.ep1()[3]), hex(full({0x01, 0x01})));
}

// Unlike the control word, these commands go out as bare three-byte packets without padding. The
// first byte is the command, and the module files the value under it, so line[] is indexed by the
// same number.
TEST(FW_ASIC, ControlLines) {
    struct Line_Case {
        std::function<void(MOL::FW_ASIC&)> run;
        const char* packet;
        uint8_t cmd;
        uint8_t held;
    };
    const Line_Case cases[] = {
        {[](MOL::FW_ASIC& a) { a.ie(true); }, "0C 01 00", 0x0C, 1},
        {[](MOL::FW_ASIC& a) { a.reset(true); }, "28 01 00", 0x28, 1},
        {[](MOL::FW_ASIC& a) { a.stop(true); }, "29 01 00", 0x29, 1},
        {[](MOL::FW_ASIC& a) { a.wr(true); }, "2A 01 00", 0x2A, 1},
        {[](MOL::FW_ASIC& a) { a.ate(true); }, "2B 01 00", 0x2B, 1},
        {[](MOL::FW_ASIC& a) { a.div(0x1F3); }, "2D F3 00", 0x2D, 0xF3},
        {[](MOL::FW_ASIC& a) { a.ks(true); }, "2E 01 00", 0x2E, 1},
        {[](MOL::FW_ASIC& a) { a.hspc(true); }, "2F 01 00", 0x2F, 1},
        {[](MOL::FW_ASIC& a) { a.hstc(true); }, "30 01 00", 0x30, 1},
        {[](MOL::FW_ASIC& a) { a.rpss(true); }, "31 01 00", 0x31, 1},
        {[](MOL::FW_ASIC& a) { a.ck2s(true); }, "32 01 00", 0x32, 1},
        {[](MOL::FW_ASIC& a) { a.ckie(true); }, "33 01 00", 0x33, 1},
        {[](MOL::FW_ASIC& a) { a.pe(true); }, "34 01 00", 0x34, 1},
        {[](MOL::FW_ASIC& a) { a.set_null(0x1AB); }, "35 AB 00", 0x35, 0xAB},
    };
    for (const Line_Case& c : cases) {
        SCOPED_TRACE(c.packet);
        Asic_Rig rig;
        c.run(rig.asic);
        EXPECT_EQ(rig.ep1_hex(), Strings{c.packet});
        EXPECT_EQ(rig.held().line[c.cmd], c.held);
    }
    // The table looked at the module's side; this part looks at the host's copies, with several
    // lines set on one object to show that they do not disturb each other.
    Asic_Rig rig;
    rig.asic.reset(true);
    rig.asic.stop(true);
    rig.asic.ate(true);
    rig.asic.pe(true);
    rig.asic.div(0x1F3);
    EXPECT_TRUE(rig.asic.RESET && rig.asic.STOP && rig.asic.ATE && rig.asic.PE);
    // The host keeps the full value although only its low byte, F3, travels.
    EXPECT_EQ(rig.asic.DIV, 0x1F3u);
}

TEST(FW_ASIC, KeMirrorsIntoReg0WithoutSendingIt) {
    Asic_Rig rig;
    rig.asic.set_reg0(0x81);
    // Drops the REG0 packet, so that the list below holds nothing but what ke() sends.
    rig.clear();
    rig.asic.ke(true);
    EXPECT_EQ(rig.ep1_hex(), Strings{"2C 01 00"});
    // KE is bit 3 of the host's REG0: 0x81 | 0x08 = 0x89, and clearing it gives 0x81 again. The
    // next REG0 write from the host's copy would carry the bit to the module.
    EXPECT_EQ(rig.asic.REG0, 0x89u);
    EXPECT_TRUE(rig.asic.KE);
    EXPECT_EQ(rig.held().reg[0], 0x81);  // the module still holds the old REG0
    rig.asic.ke(false);
    EXPECT_EQ(rig.asic.REG0, 0x81u);
}

// The order is the point: the page number first, then PE low, a reset pulse, and PE put back to
// what it was. With PE already low the last packet still goes out, as a second 34 00 00, so the
// sequence has five packets either way.
TEST(FW_ASIC, InitialPageResetsWithPeRestored) {
    for (bool pe : {true, false}) {
        SCOPED_TRACE(pe);
        Asic_Rig rig;
        rig.asic.pe(pe);
        rig.clear();
        rig.asic.ip(5);
        EXPECT_EQ(rig.ep1_hex(), (Strings{"47 05 00", "34 00 00", "28 01 00", "28 00 00",
                                          pe ? "34 01 00" : "34 00 00"}));
        EXPECT_EQ(rig.asic.IP, 5);
        EXPECT_EQ(rig.asic.PE, pe);
        EXPECT_FALSE(rig.asic.RESET);
        EXPECT_EQ(rig.held().line[0x47], 5);
        // The pair 28 01 and 28 00 counts as one pulse.
        EXPECT_EQ(rig.held().reset_pulses, 1u);
    }
}

TEST(FW_ASIC, StatusReads) {
    Asic_Rig rig;
    // The status is planted in the module directly, while register 2 is written through the host,
    // so the second read also proves that the register number in C8 06 02 selects the right one.
    rig.held().status = 0x3C;
    rig.asic.set_reg2(0x77);
    rig.clear();
    EXPECT_EQ(rig.asic.asic_status(), 0x3C);
    EXPECT_EQ(rig.asic.asic_reg_status(2), 0x77);
    rig.asic.asic_reset_status();
    rig.asic.asic_reset_into();
    EXPECT_EQ(rig.ep1_hex(), (Strings{"C8 03 00", "C8 06 02 00", "C8 04 00", "C8 05 00"}));
    EXPECT_EQ(rig.held().status_resets, 1u);
    EXPECT_EQ(rig.held().into_resets, 1u);
}

// A packet is a code byte, a 16-bit payload length with the low byte first, and three bytes per
// word. A full one is 3 + 340 * 3 = 1023 bytes. The code holds the SRAM number's low two bits in
// bits 7 and 6 and its next two in bits 5 and 4. Its bottom two bits give the place in the stream:
// 0 first, 1 later, 2 last, 3 the only one.
TEST(SRAM_PORT, PacketFraming) {
    struct Frame {
        size_t size;
        uint8_t code;
        uint32_t length;
    };
    struct Stream_Case {
        const char* name;
        uint32_t ram;
        uint32_t words;
        std::vector<Frame> frames;
    };
    // SRAM 5 is binary 0101: low bits 01 give 0x40, high bits 01 give 0x10, and a lone packet adds
    // 3, hence 0x53. SRAM 12 is 1100, so 0x30 + 3 = 0x33. With exactly 340 words the full packet
    // has already left, and the flush closes the stream with an empty one, 0x82.
    const Stream_Case cases[] = {
        {"341 words on SRAM 1", 1, 341, {{1023, 0x40, 1020}, {6, 0x42, 3}}},
        {"2 words on SRAM 5", 5, 2, {{9, 0x53, 6}}},
        {"empty flush", 0, 0, {{3, 0x03, 0}}},
        {"exactly one full packet", 2, 340, {{1023, 0x80, 1020}, {3, 0x82, 0}}},
        {"three packets on SRAM 7", 7, 681, {{1023, 0xD0, 1020}, {1023, 0xD1, 1020}, {6, 0xD2, 3}}},
        {"SRAM 12 high bits", 12, 1, {{6, 0x33, 3}}},
    };
    for (const Stream_Case& c : cases) {
        SCOPED_TRACE(c.name);
        Module_Rig rig;
        MOL::SRAM_PORT port(rig.usb);
        port.assign_ram(c.ram);
        // Counting up from a 24-bit base makes each word unique, so a lost, repeated or swapped
        // word shows up at its position.
        for (uint32_t i = 0; i < c.words; ++i) port.write_ram_port(0xA00000u + i);
        port.flush_ram_port();
        const std::vector<Packet> sent = rig.ep2();
        ASSERT_EQ(sent.size(), c.frames.size());
        uint32_t word = 0;
        for (size_t k = 0; k < sent.size(); ++k) {
            const Packet& p = sent[k];
            ASSERT_EQ(p.size(), c.frames[k].size);
            EXPECT_EQ(p[0], c.frames[k].code);
            EXPECT_EQ(p[1] | p[2] << 8, static_cast<int>(c.frames[k].length));
            // The word counter runs on across packets, because the payloads joined together must
            // be the written words in order.
            for (size_t at = 3; at + 2 < p.size(); at += 3, ++word) {
                uint32_t expected = 0xA00000u + word;
                ASSERT_EQ(p[at] | p[at + 1] << 8 | p[at + 2] << 16, static_cast<int>(expected));
            }
        }
        // The loop above checks nothing in an empty payload; the total makes sure that no word is
        // missing.
        EXPECT_EQ(word, c.words);
        EXPECT_EQ(port.pending, 0u);
    }
}

TEST(SRAM_PORT, StreamAfterFlushAndKill) {
    Module_Rig rig;
    MOL::SRAM_PORT port(rig.usb);
    port.assign_ram(1);
    for (int i = 0; i < 340; ++i) port.write_ram_port(0x1234567);  // upper bits are lost
    port.flush_ram_port();
    // The 340th word fills the packet and sends it without a flush, which is why three packets are
    // expected: the full one, the empty one of the flush, and this one.
    for (int i = 0; i < 340; ++i) port.write_ram_port(1);
    std::vector<Packet> sent = rig.ep2();
    ASSERT_EQ(sent.size(), 3u);
    // The length 1020 is 0x03FC, sent as FC 03, and 0x1234567 goes out as 67 45 23 without its top
    // bits.
    EXPECT_EQ(hex(sent[0].data(), 6), "40 FC 03 67 45 23");
    EXPECT_EQ(sent[2][0], 0x41);  // the stream goes on as a later packet
    // Assigning the RAM, even the same one, starts a new stream; a flush alone does not. The empty
    // flush after it is then a lone packet, code 0x40 + 3.
    port.assign_ram(1);
    port.flush_ram_port();
    EXPECT_EQ(hex(rig.ep2().back()), "43 00 00");

    // After kill() words and flushes are dropped without a packet. ini(4) brings the port back on
    // SRAM 4, whose code for a lone packet is 0x10 + 3 = 0x13.
    port.kill();
    rig.clear();
    port.write_ram_port(5);
    port.flush_ram_port();
    EXPECT_TRUE(rig.ep2().empty());
    port.ini(4);
    port.write_ram_port(5);
    port.flush_ram_port();
    EXPECT_EQ(hex(rig.ep2().back()), "13 03 00 05 00 00");
}

// A packet size the buffer cannot hold, also one so near the top of its range
// that adding the bytes the copies may reach past a packet would wrap, or one
// with no room for a word, takes no word by either write (nothing kept or
// sent); the largest the buffer holds takes it.
TEST(SRAM_PORT, PacketSizeTheBufferCannotHoldTakesNoWords) {
    // pending counts payload bytes, so one accepted word gives 3. A size of 5 leaves two bytes
    // after the header, too few for a word.
    const struct {
        uint32_t size, pending;
    } cases[] = {
        {MOL::SRAM_PORT::PACKET_SIZE, 3},
        {MOL::SRAM_PORT::PACKET_SIZE + 1, 0},
        {0xFFFFFFFFu, 0},
        {0xFFFFFFFAu, 0},
        {5u, 0},
    };
    for (const auto& c : cases)
        for (bool block : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << "packet size " << c.size << (block ? ", block" : ", word"));
            Module_Rig rig;
            MOL::SRAM_PORT port(rig.usb);
            port.assign_ram(1);
            port.packet_size = c.size;
            const uint32_t word = 0x123456;
            if (block)
                port.write_ram_words(&word, 1);
            else
                port.write_ram_port(word);
            EXPECT_EQ(port.pending, c.pending);
            EXPECT_TRUE(rig.ep2().empty());
        }
}

// Long blocks through write_ram_words give the packets of one write_ram_port
// per word (each word ORed with the bits), with the four-word byte shuffle and
// with the plain copy that the fast paths off leave (which otherwise copies
// only a block's last 0-3 words), from any place in a packet, in blocks that
// end inside or across packets, the words' top byte ignored.
TEST(SRAM_PORT, LongBlocksGiveThePacketsOfWordByWordWrites) {
    // The fixed seed gives the same words on each run, so a failure can be repeated. The values
    // fill all 32 bits, which puts data in the top byte that must be ignored.
    std::mt19937 random(11);
    std::vector<uint32_t> words(5000);
    for (uint32_t& w : words) w = static_cast<uint32_t>(random());
    for (bool fast : {false, true})
        for (uint32_t lead : {0u, 1u, 2u, 3u, 5u, 340u})
            for (uint32_t or_bits : {0u, 0x30000u}) {
                SCOPED_TRACE(testing::Message() << (fast ? "shuffle" : "plain copy") << ", " << lead
                                                << " words before, or " << std::hex << or_bits);
                const MOL::Fast_Paths_Scope path(fast);
                Module_Rig rig;
                MOL::SRAM_PORT port(rig.usb);
                port.assign_ram(2);
                // The reference stream: the same words one at a time, through the same port and
                // under the same fast-path setting.
                for (uint32_t w : words) port.write_ram_port(w | or_bits);
                port.flush_ram_port();
                const std::vector<Packet> expected = rig.ep2();
                // 5000 words make 14 full packets and one of 240 words. The check keeps the
                // comparison from passing on an almost empty stream.
                ASSERT_GT(expected.size(), 10u);
                rig.clear();
                port.assign_ram(2);
                for (uint32_t i = 0; i < lead; ++i) port.write_ram_port(words[i] | or_bits);
                uint32_t at = lead;
                // 4093 leaves a remainder of 1 when divided by four, the single word follows at an
                // odd place, and the last block is cut to what is left. With no lead the blocks
                // are 4093, 1 and 906 words.
                for (uint32_t block : {4093u, 1u, 4096u})
                    if (at < words.size()) {
                        const uint32_t n =
                            std::min<uint32_t>(block, static_cast<uint32_t>(words.size()) - at);
                        port.write_ram_words(words.data() + at, n, or_bits);
                        at += n;
                    }
                ASSERT_EQ(at, words.size());
                port.flush_ram_port();
                const std::vector<Packet> got = rig.ep2();
                ASSERT_EQ(got.size(), expected.size());
                // The same packets, and their payloads the words' three low
                // bytes, least significant first.
                Packet payload, bytes;
                // Only the three header bytes are compared with the reference; the payload is
                // checked against the words themselves, so a fault shared by both ways of writing
                // would not go unnoticed.
                for (size_t p = 0; p < got.size(); ++p) {
                    ASSERT_GE(got[p].size(), 3u);
                    EXPECT_EQ(hex(got[p].data(), 3), hex(expected[p].data(), 3)) << "packet " << p;
                    payload.insert(payload.end(), got[p].begin() + 3, got[p].end());
                }
                for (uint32_t w : words)
                    for (int b = 0; b < 3; ++b)
                        bytes.push_back(static_cast<uint8_t>((w | or_bits) >> (8 * b)));
                EXPECT_EQ(payload, bytes);
            }
}
