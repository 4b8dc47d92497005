// The FHM device class against the virtual module: the test-table
// download, the gains, the DDS register bits and the front function.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "families/fhm/FHM_CLR.h"
#include "families/fhm/Sim_FHM.h"
#include "sim/Sim_FPGA.h"
#include "sim/Sim_SRAM.h"
#include "support/WM_Family_Rig.h"

namespace {

using MOL::FHM::FHM_CLR;
using Rig = zevra_test::WM_Family_Rig<FHM_CLR>;
using zevra_test::occurrences;

// Exercises the device class directly, below the API layer, through a rig that binds it to one
// simulated module. A call on the device turns into packets on ep1 or ep2, a change in the
// simulated state and lines in the log, and the tests compare these three views with each other.
// Table tests build a new rig for each case, so packet counts and log text belong to that case
// alone.
constexpr uint32_t SN = 4;
const char* const ENTRY = "FHM_KA:4";

TEST(FHM_Download, OnePacketOfTheTestTable) {
    Rig rig(ENTRY, SN);
    rig.dev->dump_data();
    const auto sent = rig.ep2();
    ASSERT_EQ(sent.size(), 1u);
    const std::vector<uint8_t>& p = sent[0];
    // Three header bytes and 128 words of four bytes make 515. Header bytes 1 and 2, taken low
    // byte first, give 0x0200, which is the 512 bytes of payload.
    ASSERT_EQ(p.size(), 515u);
    EXPECT_EQ(p[0], 0x03);
    EXPECT_EQ(p[1], 0x00);
    EXPECT_EQ(p[2], 0x02);
    for (uint32_t i = 0; i < 128; ++i) {
        // Word i fills bytes 3 + 4i to 6 + 4i; the last one, i = 127, ends at byte 514, the end of
        // the packet.
        const std::vector<uint8_t> word(p.begin() + 3 + 4 * i, p.begin() + 7 + 4 * i);
        ASSERT_EQ(word, (std::vector<uint8_t>{0, 0, 0, static_cast<uint8_t>(i)})) << i;
    }
    // what the module holds
    const std::vector<uint32_t> words = rig.sim<Sim::Sim_FHM>().words();
    ASSERT_EQ(words.size(), 128u);
    // The index travels in the fourth byte and the module assembles words low byte first, so 0, 0,
    // 0, 5 is held as 0x05000000.
    for (uint32_t i = 0; i < 128; ++i) EXPECT_EQ(words[i], i << 24);
    EXPECT_EQ(rig.sim<Sim::Sim_FHM>().streams, 1u);

    const std::string log = rig.log_text();
    EXPECT_NE(log.find("Dump_Finale dumps 512 bytes\n"), std::string::npos);
    // The whole table fits into the closing packet, so no intermediate stream packet may be
    // logged.
    EXPECT_EQ(log.find("Dump_Stream dumps"), std::string::npos);
}

TEST(FHM_Download, StatusReadsAreLogged) {
    // A download reads the status once more than the module reports busy, so 3 busy polls take 4
    // reads. The reads stop at 100, and a module that is still busy then, as with 500, gives the
    // error line.
    const struct {
        uint32_t busy, reads;
        bool error;
    } cases[] = {{0, 1, false}, {3, 4, false}, {500, 100, true}};
    for (const auto& c : cases) {
        Rig rig(ENTRY, SN);
        rig.sim<Sim::Sim_SRAM>().busy_polls_per_stream = c.busy;
        rig.dev->dump_data();
        EXPECT_EQ(rig.ep1_starting("DC").size(), c.reads) << c.busy;
        const std::string log = rig.log_text();
        EXPECT_EQ(occurrences(log, "; Waiting USB_EP2_IN_SERVICE!!\n"), c.reads) << c.busy;
        EXPECT_EQ(log.find("Error in Downloading!!\n") != std::string::npos, c.error) << c.busy;
    }
}

struct Gain_Case {
    bool i;
    uint8_t v;
    const char* wire;
    const char* logged;  // nullptr: no gain line
};

TEST(FHM_Gains, MicrocontrollerRequests) {
    const Gain_Case cases[] = {
        {true, 0x20, "CC 01 20 00", "Gain I: 20\n"},
        {true, 0x05, "CC 01 05 00", "Gain I: 05\n"},
        {false, 0x20, "CC 02 20 00", nullptr},
    };
    for (const Gain_Case& c : cases) {
        // Gains do not depend on the FPGA: the same packet must go out with and without one,
        // unlike the DDS register bits.
        for (bool with_fpga : {true, false}) {
            Rig rig(ENTRY, SN, with_fpga);
            if (c.i)
                rig.dev->gain_i(c.v);
            else
                rig.dev->gain_q(c.v);
            // Comparing the whole list also proves that a gain call sends a single packet. Its
            // second byte tells I (01) from Q (02) and its third carries the value.
            EXPECT_EQ(rig.ep1(), (std::vector<std::string>{c.wire}));
            const auto& sim = rig.sim<Sim::Sim_FHM>();
            EXPECT_EQ(c.i ? sim.gain_i : sim.gain_q, c.v);
            const std::string log = rig.log_text();
            if (c.logged) {
                EXPECT_NE(log.find(c.logged), std::string::npos) << c.wire;
            } else {
                EXPECT_EQ(log.find("Gain"), std::string::npos) << c.wire;
            }
        }
    }
}

struct Bit_Case {
    const char* name;
    void (*op)(FHM_CLR&, bool);
    int reg, bit;  // reg -1: nothing is sent
};

TEST(FHM_Registers, DdsBits) {
    // For channels 0 and 1, dds_iq uses bit 2n and dds_rz bit 2n + 1 of register 12. Higher
    // channel numbers have no bit and must be ignored.
    const Bit_Case cases[] = {
        {"dds_iq 0", [](FHM_CLR& d, bool on) { d.dds_iq(0, on); }, 12, 0},
        {"dds_rz 0", [](FHM_CLR& d, bool on) { d.dds_rz(0, on); }, 12, 1},
        {"dds_iq 1", [](FHM_CLR& d, bool on) { d.dds_iq(1, on); }, 12, 2},
        {"dds_rz 1", [](FHM_CLR& d, bool on) { d.dds_rz(1, on); }, 12, 3},
        {"dds_reset", [](FHM_CLR& d, bool on) { d.dds_reset(on); }, 12, 5},
        {"dds_sync", [](FHM_CLR& d, bool on) { d.dds_sync(on); }, 17, 0},
        {"dds_iq 2", [](FHM_CLR& d, bool on) { d.dds_iq(2, on); }, -1, 0},
        {"dds_rz 7", [](FHM_CLR& d, bool on) { d.dds_rz(7, on); }, -1, 0},
    };
    for (const Bit_Case& c : cases) {
        // Setting a bit from 00 and clearing it from FF shows that the other seven stay untouched:
        // for bit 5 the results are 0x20 and 0xDF.
        for (uint8_t before : {0x00, 0xFF}) {
            Rig rig(ENTRY, SN);
            auto& fpga = rig.sim<Sim::Sim_FPGA>();
            // The start value is put straight into the simulated registers, so the FF cases pass
            // only when the untouched bits are taken from the module.
            for (uint8_t& r : fpga.sfr) r = before;
            const bool on = before == 0;
            c.op(*rig.dev, on);
            if (c.reg < 0) {
                EXPECT_TRUE(rig.ep1().empty()) << c.name;
                continue;
            }
            const uint8_t want = on ? static_cast<uint8_t>(before | (1u << c.bit))
                                    : static_cast<uint8_t>(before & ~(1u << c.bit));
            EXPECT_EQ(fpga.sfr[c.reg], want) << c.name;
            EXPECT_EQ(rig.ep1_starting("CA 17").size(), 1u) << c.name;
        }
    }
}

TEST(FHM_Registers, WithoutFpgaNothingIsSent) {
    Rig rig(ENTRY, SN, false);
    rig.dev->dds_iq(1, true);
    rig.dev->dds_reset(true);
    rig.dev->dds_sync(true);
    EXPECT_TRUE(rig.ep1().empty());
    // The ep1 check has to come before this call, because a download puts its own status reads on
    // ep1. The table itself is sent even without an FPGA.
    rig.dev->dump_data();
    EXPECT_EQ(rig.ep2().size(), 1u);
}

struct Line_Case {
    const char* line;
    bool caught, download;
};

TEST(FHM_Parser, Lines) {
    // The character after the bang selects the command, so "!Anything" is caught just like "!A". A
    // trailing CR LF does not disturb "!D", while a line without the bang is not caught.
    const Line_Case cases[] = {
        {"!A", true, false},    {"!Anything", true, false}, {"!D", true, true},
        {"!D\r\n", true, true}, {"!X", false, false},       {"D", false, false},
        {"", false, false},
    };
    for (const Line_Case& c : cases) {
        Rig rig(ENTRY, SN);
        rig.dev->parser(c.line);
        EXPECT_EQ(rig.ep2().size(), c.download ? 1u : 0u) << c.line;
        const std::string log = rig.log_text();
        EXPECT_NE(log.find(std::string("FHM_Parser::parser( ") + c.line + " )\n"),
                  std::string::npos)
            << c.line;
        EXPECT_EQ(log.find("FHM_CLR::parser catches: ( ") != std::string::npos, c.caught) << c.line;
        // Every line ends in exactly one of two ways, caught or reported as a null command; this
        // includes the empty line.
        EXPECT_EQ(log.find("Null Command: ( ") != std::string::npos, !c.caught) << c.line;
        EXPECT_EQ(log.find("Dump Data\n") != std::string::npos, c.download) << c.line;
    }
}

TEST(FHM_Parser, LongLineIsBounded) {
    Rig rig(ENTRY, SN);
    const std::string line = "!A" + std::string(4000, 'z');
    rig.dev->parser(line.c_str());
    // The line has 4002 characters. Just the start of the logged text is compared, so the test
    // does not fix the length at which it is cut.
    EXPECT_NE(rig.log_text().find("FHM_CLR::parser catches: ( !Azzz"), std::string::npos);
}

TEST(FHM_Device, LogsAndBinding) {
    Rig rig(ENTRY, SN);
    EXPECT_TRUE(rig.dev->usb.is_device_exist());
    EXPECT_EQ(zevra_test::read_file("FHM_KA.log"), "FHM_KA Default Log File initiated!!\n");
    EXPECT_EQ(rig.dev->log.name(), "FHM_KA_function");
    // Constructing a second device starts the function log afresh: the file then holds its opening
    // line alone, not an addition to the first device's text.
    FHM_CLR fresh;
    EXPECT_EQ(zevra_test::read_file("FHM_KA_function.log"),
              "FHM generic function log file initiadted\n");
    EXPECT_EQ(fresh.fc(77), 77u);
}

}  // namespace
