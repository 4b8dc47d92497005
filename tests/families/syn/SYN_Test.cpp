// The SYN register map and load sequences through SYN_CLR against the
// virtual module, which keeps every SFR write in order and the codes its
// synthesizer takes over on each strobe.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "families/syn/SYN_CLR.h"
#include "sim/Sim_FPGA.h"
#include "families/syn/Sim_SYN.h"
#include "support/DDS_Family_Fixture.h"

using MOL::SYN::SYN_CLR;
using MOL::SYN::SYN_Engine;
using W = Sim::Sim_SYN::Write;

namespace {

// Checks the order and the values of the register writes that the SYN device makes for loads and
// control bits. The fixture binds a device to simulated module 4 and empties the module's write
// record, so a test sees just its own writes. Codes are compared twice: as bytes in the write list
// and as the values the synthesizer took over when strobed. Control bits are computed from the
// host copy in dev->fpga.sfr, so tests set that copy when they need a known start.
class SYN_Test : public zevra_test::DDS_Family_Fixture<SYN_CLR> {
  protected:
    void SetUp() override {
        bind("SYN_KA:4", 4, "MY_LOG.log");
        dev->common.version_asic = 0;  // as the SYN categorisation sets it
        dev->module_0.module_id = 0x3100;
        // Comes last because binding itself writes register 10, and that write would otherwise
        // head every expected list.
        syn().writes.clear();
    }
    bool caught(const std::string& line) {
        return DDS_Family_Fixture::caught(line, "SYN_CLR::parser catches: ( ");
    }
    Sim::Sim_SYN& syn() { return vm->state<Sim::Sim_SYN>(); }
};

TEST_F(SYN_Test, FrequencyLoadWritesTheCodeThenPulsesResetSyncStrobeSync) {
    dev->vina_set(0x01020304);
    // Registers 30 to 33 take the code low byte first. Register 10 then pulses reset (03, 00) and
    // sync-in (50, A0), register 11 strobes the code in (03, 00), and a second sync-in pulse
    // closes the load.
    const std::vector<W> expect = {{30, 0x04}, {31, 0x03}, {32, 0x02}, {33, 0x01},
                                   {10, 0x03}, {10, 0x00}, {10, 0x50}, {10, 0xA0},
                                   {11, 0x03}, {11, 0x00}, {10, 0x50}, {10, 0xA0}};
    EXPECT_EQ(syn().writes, expect);
    EXPECT_EQ(syn().loaded[0].frequency, 0x01020304u);
    EXPECT_EQ(syn().strobes, 1u);
}

TEST_F(SYN_Test, LoadSequencesInOrder) {
    struct Case {
        const char* what;
        void (SYN_Engine::*op)(uint32_t);
        uint32_t v;
        std::vector<W> writes;
    };
    const std::vector<W> reset_sync = {{10, 0x03}, {10, 0x00}, {10, 0x50}, {10, 0xA0}};
    const std::vector<W> strobe = {{11, 0x03}, {11, 0x00}};
    const std::vector<W> sync = {{10, 0x50}, {10, 0xA0}};
    auto cat = [](std::initializer_list<std::vector<W>> parts) {
        std::vector<W> out;
        for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    // Frequency loads write the code before the reset pulse, phase loads after it. The phase is
    // split into a low byte and four high bits, so 0x1ABC gives BC and 0A.
    const Case cases[] = {
        {"vinb_set", &SYN_Engine::vinb_set, 0xA0B0C0D0,
         cat({{{40, 0xD0}, {41, 0xC0}, {42, 0xB0}, {43, 0xA0}}, reset_sync, strobe, sync})},
        {"pina_set", &SYN_Engine::pina_set, 0x1ABC,
         cat({reset_sync, {{34, 0xBC}, {35, 0x0A}}, strobe, sync})},
        // Channel B's phase load has no closing sync-in pulse.
        {"pinb_set", &SYN_Engine::pinb_set, 0x0FED,
         cat({reset_sync, {{44, 0xED}, {45, 0x0F}}, strobe})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each load leaves A0 in the host copy of register 10. Without this clearing, the next
        // reset pulse would write A3, A0 instead of the expected 03, 00.
        dev->fpga.sfr[10] = dev->fpga.sfr[11] = 0;
        syn().writes.clear();
        (dev.get()->*c.op)(c.v);
        EXPECT_EQ(syn().writes, c.writes);
    }
    EXPECT_EQ(syn().loaded[1].frequency, 0xA0B0C0D0u);
    EXPECT_EQ(syn().loaded[0].phase, 0xABCu);  // bits 12 and up dropped
    EXPECT_EQ(syn().loaded[1].phase, 0xFEDu);
}

TEST_F(SYN_Test, PhaseBLoadIsTwoWritesShorterThanPhaseA) {
    dev->pina_set(1);
    const size_t a = syn().writes.size();
    syn().writes.clear();
    dev->pinb_set(1);
    // The two writes missing are the closing sync-in pulse: 10 writes for channel A against 8 for
    // channel B.
    EXPECT_EQ(syn().writes.size() + 2, a);
}

TEST_F(SYN_Test, ControlBitsFollowTheHostCopy) {
    struct Case {
        const char* what;
        uint8_t copy;
        void (*op)(SYN_Engine&);
        W written;
    };
    // synci replaces the high four bits with 5 or A, rz drives bits 2 and 3 together, and reset
    // drives bits 0 and 1 together. The remaining bits must come through from the copy.
    const Case cases[] = {
        {"synci on from 0F", 0x0F, [](SYN_Engine& e) { e.synci(true); }, {10, 0x5F}},
        {"synci off from 5F", 0x5F, [](SYN_Engine& e) { e.synci(false); }, {10, 0xAF}},
        {"rz on", 0x50, [](SYN_Engine& e) { e.rz(true); }, {10, 0x5C}},
        {"rz off", 0xAF, [](SYN_Engine& e) { e.rz(false); }, {10, 0xA3}},
        {"reset on", 0xA0, [](SYN_Engine& e) { e.reset(true); }, {10, 0xA3}},
        {"reset off", 0x5F, [](SYN_Engine& e) { e.reset(false); }, {10, 0x5C}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dev->fpga.sfr[10] = c.copy;
        // With 0x99 taken as the start, the first case would write 0x59 and not 0x5F.
        vm->state<Sim::Sim_FPGA>().sfr[10] = 0x99;  // the module is not read
        syn().writes.clear();
        c.op(*dev);
        EXPECT_EQ(syn().writes, std::vector<W>{c.written});
    }
}

TEST_F(SYN_Test, CommandLinesLoadHexadecimalCodes) {
    struct Case {
        const char* line;
        int channel;
        bool phase;
        uint32_t expect;
    };
    // The order of the rows matters: "!freqa" without a code follows a row that loaded 1234ABCD,
    // so finding 0 proves that a load took place.
    const Case cases[] = {
        {"!freqa 1234ABCD", 0, false, 0x1234ABCD},
        {"!freqa", 0, false, 0},  // a missing code loads 0
        {"!freqb 10\r\n", 1, false, 0x10},
        {"!phasea FFF", 0, true, 0xFFF},
        {"!phaseb 100", 1, true, 0x100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_TRUE(caught(c.line));
        const Sim::Sim_SYN::Channel& ch = syn().loaded[c.channel];
        EXPECT_EQ(c.phase ? ch.phase : ch.frequency, c.expect);
    }
    EXPECT_NE(log_text().find("SYN_Parser::parser( !phaseb 100 )\n"), std::string::npos);
}

TEST_F(SYN_Test, LineWithoutBangReachesOnlyTheCommonInterpreter) {
    EXPECT_FALSE(caught("freqa 10"));
    EXPECT_TRUE(syn().writes.empty());
    EXPECT_EQ(log_text().find("SYN_CLR::parser catches"), std::string::npos);
    // A line that is not caught still has to be answered, here by the null command report.
    EXPECT_NE(log_text().find("Null Command: ( freqa 10 )\n"), std::string::npos);
}

TEST_F(SYN_Test, WithoutFpgaNothingIsSent) {
    dev->fpga.is_fpga_exist = false;
    dev->vina_set(5);
    dev->parser("!phasea 3");
    EXPECT_TRUE(syn().writes.empty());
    EXPECT_TRUE(wire_starting("CA 17").empty());
}

TEST_F(SYN_Test, BindingSwitchesTheResetOff) {
    SYN_CLR other;
    // Must be set before device_ini: without the FPGA flag the register write checked below would
    // not be sent.
    other.fpga.is_fpga_exist = true;
    other.fpga.sfr[10] = 0;
    other.device_ini(4);
    EXPECT_TRUE(other.usb.is_device_exist());
    // SetUp emptied the record, so this single write comes from binding the second device to the
    // same module.
    EXPECT_EQ(syn().writes, (std::vector<W>{{10, 0x00}}));
    EXPECT_EQ(other.module_0.sn, 0u);  // the SYN binding does not record it
}

}  // namespace
