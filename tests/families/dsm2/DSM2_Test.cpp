// The DSM2 register map through DSM2_CLR against the virtual module: what
// each operation sends, what the module's FPGA registers then hold, what the
// getters read back, and the family command lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "families/dsm2/DSM2_CLR.h"
#include "files/MODULE_ID.h"
#include "sim/Sim_FPGA.h"
#include "support/DDS_Family_Fixture.h"
#include "support/Sim_Test_Support.h"

using MOL::DSM2::DSM2_CLR;
using MOL::DSM2::DSM2_Engine;

namespace {

// Checks look at three places: the packets sent, the module's registers through regs(), and the
// host's copy in dev->fpga.sfr. The last two can differ, and several tests make them differ on
// purpose to show which one an operation starts from.
class DSM2_Test : public zevra_test::DDS_Family_Fixture<DSM2_CLR> {
  protected:
    void SetUp() override {
        bind("DSM_KC:9", 9, "MY_LOG.log");
        dev->common.version_asic = 0;  // as the categorisation of a DSM_KC sets it
    }
    // Supplies this family's log prefix, so tests pass just the line.
    bool caught(const std::string& line) {
        return DDS_Family_Fixture::caught(line, "DSM2_CLR::parser catches: ( ");
    }
    Sim::Sim_FPGA& regs() { return vm->state<Sim::Sim_FPGA>(); }
    // Builds the value from four neighbouring registers with the lowest one as the low byte. It
    // starts at reg + 3 and shifts down to reg: 0x12, 0x34, 0x56, 0x78 gives 0x12345678.
    uint32_t module_u32(int reg) {
        uint32_t v = 0;
        for (int k = 3; k >= 0; --k) v = (v << 8) | regs().sfr[reg + k];
        return v;
    }
};

TEST_F(DSM2_Test, ChirpOneIsSentLowByteFirstToTheLowestRegister) {
    // Each packet carries one register, its number in the third byte and its value in the fourth,
    // so a 32-bit word takes four, for registers 10 to 13.
    dev->chirp1_set(0x12345678);
    EXPECT_EQ(wire(), (std::vector<std::string>{"CA 17 0A 78 00", "CA 17 0B 56 00",
                                                "CA 17 0C 34 00", "CA 17 0D 12 00"}));
}

TEST_F(DSM2_Test, ThirtyTwoBitValuesReachTheirRegistersAndReadBack) {
    struct Case {
        const char* what;
        void (DSM2_Engine::*set)(uint32_t);
        uint32_t (DSM2_Engine::*get)();
        int reg;
    };
    const Case cases[] = {
        {"chirp1", &DSM2_Engine::chirp1_set, &DSM2_Engine::chirp1_get, 10},
        {"chirp2", &DSM2_Engine::chirp2_set, &DSM2_Engine::chirp2_get, 14},
        {"chirp3", &DSM2_Engine::chirp3_set, &DSM2_Engine::chirp3_get, 18},
        {"datalength", &DSM2_Engine::datalength_set, &DSM2_Engine::datalength_get, 24},
    };
    // Four different bytes, so a swapped byte order shows. The value also changes from row to row,
    // wrapping at 32 bits, so a getter that reads a neighbour's registers is noticed.
    uint32_t v = 0xA1B2C3D4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        (dev.get()->*c.set)(v);
        // The module is checked on its own before the getter; otherwise a setter and getter that
        // share the same wrong register would agree with each other.
        EXPECT_EQ(module_u32(c.reg), v);
        EXPECT_EQ((dev.get()->*c.get)(), v);
        v = v * 7 + 0x01010101;
    }
    // Neighbours stay apart: chirp1 is still what it was set to.
    EXPECT_EQ(dev->chirp1_get(), 0xA1B2C3D4u);
}

TEST_F(DSM2_Test, ClockRegisterChangesOnlyItsFieldOfTheHostCopy) {
    struct Case {
        const char* what;
        uint8_t copy;
        void (*op)(DSM2_Engine&);
        uint8_t written;
    };
    // Bit 0 is the clock, bit 1 the polarity and bits 2 to 4 the divider. With a copy of 0x03,
    // divider 5 gives 0x14 | 0x03 = 0x17. Divider 9 keeps its low three bits, 1, which gives 0x04.
    const Case cases[] = {
        {"clock_div 5", 0x03, [](DSM2_Engine& e) { e.clock_div_set(5); }, 0x17},
        {"clock_div 9 keeps 3 bits", 0x00, [](DSM2_Engine& e) { e.clock_div_set(9); }, 0x04},
        {"clock off", 0x1F, [](DSM2_Engine& e) { e.clock(false); }, 0x1E},
        {"clock on", 0x60, [](DSM2_Engine& e) { e.clock(true); }, 0x61},
        {"polarity on", 0x01, [](DSM2_Engine& e) { e.clock_pol_set(true); }, 0x03},
        {"polarity off", 0x03, [](DSM2_Engine& e) { e.clock_pol_set(false); }, 0x01},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dev->fpga.sfr[8] = c.copy;
        regs().sfr[8] = 0xAA;  // the module's value is not read
        clear();
        c.op(*dev);
        EXPECT_EQ(wire(), (std::vector<std::string>{"CA 17 08 " +
                                                    zevra_test::hex_bytes({c.written}) + " 00"}));
        EXPECT_EQ(regs().sfr[8], c.written);
    }
    // Unlike the setters, the getter reads the module: 0x14 >> 2 is 5, while the last row left the
    // divider at 0.
    regs().sfr[8] = 0x14;
    EXPECT_EQ(dev->clock_div_get(), 5);
}

TEST_F(DSM2_Test, ControlBitsAreChangedOnTheModulesValue) {
    struct Case {
        const char* what;
        void (DSM2_Engine::*op)(bool);
        int bit;
    };
    const Case cases[] = {
        {"free_run", &DSM2_Engine::free_run, 1},
        {"arm", &DSM2_Engine::arm, 2},
        {"abort", &DSM2_Engine::abort, 4},
        {"ddsrst", &DSM2_Engine::ddsrst, 5},
        {"triangle", &DSM2_Engine::triangle_chirp, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dev->fpga.sfr[9] = 0;  // a stale host copy must not matter
        // Bits 0 and 7 belong to none of the operations below, so they must survive both the set
        // and the clear.
        regs().sfr[9] = 0x81;
        (dev.get()->*c.op)(true);
        EXPECT_EQ(regs().sfr[9], 0x81 | (1 << c.bit));
        (dev.get()->*c.op)(false);
        EXPECT_EQ(regs().sfr[9], 0x81);
    }
    // acc works on the host copy.
    dev->fpga.sfr[9] = 0x40;
    // The two copies are set apart so that the result tells them apart: 0x40 from the host with
    // bit 0 added is 0x41, whereas the module's 0xFF would have stayed 0xFF.
    regs().sfr[9] = 0xFF;
    dev->acc(true);
    EXPECT_EQ(regs().sfr[9], 0x41);
}

TEST_F(DSM2_Test, MarkerWindowTakesTheModulesForm) {
    struct Case {
        bool full;
        void (DSM2_Engine::*op)(uint32_t);
        std::vector<std::string> sent;
    };
    // The short form has one register for each value, so 0x123 is cut to 0x23. The full form sends
    // four bytes, low byte first, to registers 34 to 37 for the start and 38 to 41 for the width.
    const Case cases[] = {
        {false, &DSM2_Engine::marker_start_set, {"CA 17 1C 23 00"}},
        {true,
         &DSM2_Engine::marker_start_set,
         {"CA 17 22 23 00", "CA 17 23 01 00", "CA 17 24 00 00", "CA 17 25 00 00"}},
        {false, &DSM2_Engine::marker_width_set, {"CA 17 1D 23 00"}},
        {true,
         &DSM2_Engine::marker_width_set,
         {"CA 17 26 23 00", "CA 17 27 01 00", "CA 17 28 00 00", "CA 17 29 00 00"}},
    };
    for (const Case& c : cases) {
        dev->with_full_length_marker = c.full;
        clear();
        (dev.get()->*c.op)(0x123);
        EXPECT_EQ(wire(), c.sent);
    }
    // The getters read the one-byte registers 28 and 29, whichever form the last case selected.
    regs().sfr[28] = 0x42;
    regs().sfr[29] = 0x07;
    EXPECT_EQ(dev->marker_start_get(), 0x42u);
    EXPECT_EQ(dev->marker_width_get(), 0x07u);
}

TEST_F(DSM2_Test, ResetTimeThreeSharesItsRegisterWithLevelControl) {
    // The register takes one byte, so 0x1FF becomes 0xFF. Switching level control off then clears
    // bits 0 and 1, and the reset time reads back as 0xFC; whoever sets both has to mind the
    // order.
    dev->reset_t3_set(0x1FF);
    EXPECT_EQ(regs().sfr[32], 0xFF);  // level-control bits 0-1 set with it
    dev->level_control_chirp(false);
    EXPECT_EQ(regs().sfr[32], 0xFC);
    EXPECT_EQ(dev->reset_t3_get(), 0xFCu);
    dev->reset_t1_set(0x234);
    dev->reset_t2_set(0x17);
    EXPECT_EQ(dev->reset_t1_get(), 0x34u);
    EXPECT_EQ(dev->reset_t2_get(), 0x17u);
    // Written behind the host's back: the result 0x43 shows that the operation starts from the
    // module's value and keeps its other bits.
    regs().sfr[32] = 0x40;
    dev->level_control_chirp(true);
    EXPECT_EQ(regs().sfr[32], 0x43);
}

TEST_F(DSM2_Test, MarkerSettersOfRegister23DoNotWrite) {
    regs().sfr[23] = 0x01;
    EXPECT_TRUE(dev->marker_enable_get());
    EXPECT_TRUE(dev->marker_polarity_get());
    clear();
    dev->marker_enable_set(false);
    dev->marker_polarity_set(false);
    EXPECT_TRUE(wire_starting("CA 17").empty());
    EXPECT_EQ(regs().sfr[23], 0x01);
}

TEST_F(DSM2_Test, ClockFrequencyStrobesAndReadsStatusNine) {
    regs().hsr[9] = 42;
    // The strobe raises bit 0 and lowers it again, on top of the host's copy. Bit 7 is set here to
    // show that it stays on in both packets, 0x81 and 0x80.
    dev->fpga.sfr[22] = 0x80;
    dev->parser("!freq");
    EXPECT_EQ(wire_starting("CA 17 16"),
              (std::vector<std::string>{"CA 17 16 81 00", "CA 17 16 80 00"}));
    EXPECT_NE(log_text().find("Detected Clock Freq: 42\n"), std::string::npos);
}

TEST_F(DSM2_Test, CommandLinesSetTheRegisters) {
    struct Case {
        const char* line;
        uint32_t (DSM2_Engine::*get)();
        uint32_t expect;
    };
    // The single commands take decimal numbers, and -1 becomes all ones. "!chirp" takes three
    // hexadecimal ones, so its 100 is 0x100. The "!chirp 5" rows follow it, so a chirp2 of 0
    // proves that the missing value was written and not just left.
    const Case cases[] = {
        {"!chirp1 100", &DSM2_Engine::chirp1_get, 100},
        {"!chirp2 70000\r\n", &DSM2_Engine::chirp2_get, 70000},
        {"!chirp3 -1", &DSM2_Engine::chirp3_get, 0xFFFFFFFF},
        {"!chirp 100 200 10", &DSM2_Engine::chirp1_get, 0x100},
        {"!chirp 100 200 10", &DSM2_Engine::chirp2_get, 0x200},
        {"!chirp 100 200 10", &DSM2_Engine::chirp3_get, 0x10},
        // Missing values are written as 0.
        {"!chirp 5", &DSM2_Engine::chirp1_get, 5},
        {"!chirp 5", &DSM2_Engine::chirp2_get, 0},
        {"!chirp1", &DSM2_Engine::chirp1_get, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        dev->parser(c.line);
        EXPECT_EQ((dev.get()->*c.get)(), c.expect);
    }
}

TEST_F(DSM2_Test, ClockDivLineIsNotTakenForClock) {
    dev->fpga.sfr[8] = 0;
    dev->parser("!clock_div 3");
    // The divider sits at bit 2, so 3 is written as 0x0C. Had the line been taken for "!clock",
    // the clock bit would have changed instead.
    EXPECT_EQ(regs().sfr[8], 0x0C);
    const std::string log = log_text();
    const size_t entry = log.find("DSM_Parser::parser( !clock_div 3 )\n");
    const size_t catches = log.find("DSM2_CLR::parser catches: ( !clock_div 3 )\n");
    ASSERT_NE(entry, std::string::npos) << log;
    ASSERT_NE(catches, std::string::npos) << log;
    EXPECT_LT(entry, catches);
    EXPECT_TRUE(caught("!clock 1"));
    // The lines build on one another: 0x0C plus the clock bit is 0x0D, and the polarity bit makes
    // it 0x0F below.
    EXPECT_EQ(regs().sfr[8], 0x0D);
    EXPECT_TRUE(caught("!clock_pol 1"));
    EXPECT_TRUE(caught("!acc 1"));
    EXPECT_TRUE(caught("!triangle 1"));
    EXPECT_EQ(regs().sfr[8], 0x0F);
    // Bit 0 comes from "!acc 1" and bit 6 from "!triangle 1".
    EXPECT_EQ(regs().sfr[9], 0x41);
}

TEST_F(DSM2_Test, LinesTheFamilyDoesNotKnowGoToTheCommonInterpreter) {
    // Without the leading "!" the family does not take the word, although it has an arm operation.
    EXPECT_FALSE(caught("arm"));
    EXPECT_FALSE(caught("!nonsense_line"));
    EXPECT_NE(log_text().find("Null Command: ( !nonsense_line )\n"), std::string::npos);
}

TEST_F(DSM2_Test, DatanIsSkippedOnSynKa) {
    dev->parser("!datan 900");
    EXPECT_EQ(dev->module.DATAN, 900u);
    const std::vector<std::string> on_kc = wire();
    // If nothing had been sent on the DSM_KC, the comparison below would pass without checking
    // anything.
    ASSERT_FALSE(on_kc.empty());
    dev->module_0.module_id = MOL::SYN_KA;
    clear();
    dev->parser("!datan 900");
    EXPECT_EQ(dev->module.DATAN, 900u);
    for (const std::string& p : wire())
        EXPECT_EQ(std::find(on_kc.begin(), on_kc.end(), p), on_kc.end()) << p;
    // The 900 above may simply be left from the first command, so DATAN is cleared and another
    // value tried; it has to stay 0.
    dev->module.DATAN = 0;
    dev->parser("!datan 1200");
    EXPECT_EQ(dev->module.DATAN, 0u);
}

TEST_F(DSM2_Test, WithoutFpgaNothingIsSentAndGettersReadZero) {
    dev->fpga.is_fpga_exist = false;
    // A value other than 0 in the module, so that a getter which still read it would not return
    // the expected 0.
    regs().sfr[10] = 0x55;
    dev->chirp1_set(7);
    dev->arm(true);
    dev->marker_start_set(3);
    EXPECT_TRUE(wire_starting("CA").empty());
    EXPECT_EQ(dev->chirp1_get(), 0u);
    EXPECT_EQ(dev->clock_freq(), 0);
}

TEST_F(DSM2_Test, OverlongLineIsCutToTheWorkingCopy) {
    // The command and its number stand at the front, so cutting the line loses nothing but blanks
    // and the tail.
    std::string line = "!chirp1 77" + std::string(3000, ' ') + "tail";
    EXPECT_TRUE(caught(line.c_str()));
    EXPECT_EQ(dev->chirp1_get(), 77u);
}

TEST_F(DSM2_Test, BindingResetsThePhaseAndRecordsTheSerialNumber) {
    bind("DSM_KC:12", 12, "MY_LOG.log");
    // A second object on the same module. Its binding ends by switching the phase reset off, which
    // is the last packet on the wire.
    DSM2_CLR other;
    other.device_ini(12);
    EXPECT_EQ(other.module_0.sn, 12u);
    EXPECT_EQ(other.module_0.module_id, 0x3200u);
    EXPECT_EQ(wire().back(), "6A 00 00 00");
}

}  // namespace
