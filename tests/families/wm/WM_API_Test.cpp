// The WM API class against the virtual module: binding and categorisation,
// the signature slot, the clock, the timing-control cache, the PLL resets,
// the command entry and the group scan.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "families/wm/WM_API.h"
#include "frontend/Shell_Session.h"
#include "families/wm/WM_CLR.h"
#include "sim/Sim.h"
#include "sim/Sim_Device_Core.h"
#include "sim/Sim_FPGA.h"
#include "families/wm/Sim_WM.h"
#include "support/Core_Wire.h"
#include "support/Sim_Test_Support.h"
#include "support/Test_Support.h"

namespace {

using MOL::WM::WM_API;
using zevra_test::read_file;

using Bus = zevra_test::Sim_Bus;

// Follows the WM API object from binding to download and compares its cached properties with the
// simulated module's registers, packets and signature slots. The binding test builds its own bus
// for each case, while the fixture binds module 3 and drops the traffic and log text of that
// binding, so later checks see just what the test causes. Signature slots link two paths: saving
// packs the current settings into the slot for the clock, and setting a clock unpacks them and
// searches for the stored phases. Shell and command lines act on the same properties.
std::vector<std::string> wire_starting(const Sim::Virtual_Module& m, const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& p : zevra_test::ep1_packets(m))
        if (p.compare(0, prefix.size(), prefix) == 0) out.push_back(p);
    return out;
}

struct Bind_Case {
    const char* entry;
    uint32_t sn;
    uint32_t id;
    const char* name;
    bool fpga;
    const char* cat_line;
};

TEST(WM_API_Binding, Categorisation) {
    // A sub-category extends the name but keeps the id, whereas a foreign category or an absent
    // serial number leaves the object unknown and without FPGA. The last row asks for 8 on a bus
    // that holds just 3.
    const Bind_Case cases[] = {
        {"WM_KA:3", 3, 0x4000, "WM_KA", true, "Device CAT:    7\n"},
        {"WM_KA:3:subcat=2", 3, 0x4000, "WM_KA; VT_KA", true, "Device SUBCAT: 2\n"},
        {"WM_KA:3:cat=6", 3, 0, "Unknown Device", false, "Device CAT:    6\n"},
        {"WM_KA:3", 8, 0, "Unknown Device", false, "Device CAT:    0\n"},  // no such module
    };
    for (const Bind_Case& c : cases) {
        zevra_test::Scratch_Dir dir;
        Bus bus(c.entry);
        WM_API api;
        api.ini(c.sn);
        EXPECT_EQ(api.get_module_id(), c.id) << c.entry << " sn " << c.sn;
        EXPECT_EQ(api.get_module_name_string(), c.name) << c.entry;
        EXPECT_EQ(api.get_is_fpga_exist(), c.fpga) << c.entry;
        const std::string log = read_file("Waveform_Module_function.log");
        EXPECT_NE(log.find(c.fpga ? "FPGA Exist: true\n" : "FPGA Exist: faalse\n"),
                  std::string::npos)
            << c.entry;
        EXPECT_NE(log.find(c.cat_line), std::string::npos) << c.entry;
        EXPECT_NE(log.find("WM::WM API ini done!!\n"), std::string::npos);
        EXPECT_EQ(api.ini_file_name, "WM_win0.ini");
        // Guards the lookup as well: in the row for serial number 8 there is no module to read
        // registers from.
        if (c.fpga) {
            // the default: DAC out of reset
            EXPECT_EQ(Sim::find(c.sn)->state<Sim::Sim_FPGA>().sfr[12] & 0x20, 0x20) << c.entry;
            EXPECT_EQ(api.get_version_asic(), 0u);
        }
        // the logs keep their family names
        EXPECT_FALSE(zevra_test::file_exists("WM_KA_SN003_function.log"));
    }
}

class WM_API_Bound : public ::testing::Test {
  protected:
    void SetUp() override {
        api.ini(3);
        vm = Sim::find(3);
        // Stops the setup before the pointer is used; the tests and the helpers below dereference
        // vm without checking it.
        ASSERT_NE(vm, nullptr);
        vm->clear_received();
        api.wm->log.log_purge();
    }
    std::string log() const { return read_file("Waveform_Module_function.log"); }
    Sim::Sim_WM& wm() { return vm->state<Sim::Sim_WM>(); }
    Sim::Sim_FPGA& fpga() { return vm->state<Sim::Sim_FPGA>(); }

    // Members are destroyed in reverse order, so the API object goes first, then the bus it is
    // bound to, and last the directory that holds the logs.
    zevra_test::Scratch_Dir dir;
    Bus bus{"WM_KA:3"};
    WM_API api;
    Sim::Virtual_Module* vm = nullptr;
};

TEST_F(WM_API_Bound, SignatureSave) {
    // The same phase at every setting makes the result independent of which tsel0 and tsel2
    // settings are in force.
    for (uint8_t& p : wm().tsel0_phase) p = 5;
    for (uint8_t& p : wm().tsel2_phase) p = 9;
    api.set_sel(2);
    api.set_tsel1(1);
    api.tc_set(0, true);
    api.tc_set(3, true);
    api.signature_save();
    // The slot index is the clock in steps of 100 MHz. The test sets no clock, so this is the one
    // the object starts with.
    const uint8_t* slot = Sim::signature_slots(*vm).slot[40];  // 4000 MHz
    // Byte 0 holds tsel1 above sel (1 and 2 give 0x12), byte 1 one bit per timing flag (0 and 3
    // give 0x09), and byte 2 the tsel2 phase above the tsel0 phase (9 and 5 give 0x95).
    EXPECT_EQ(std::vector<uint8_t>(slot, slot + 8),
              (std::vector<uint8_t>{0x12, 0x09, 0x95, 0, 0, 0, 0, 0}));
    EXPECT_NE(
        log().find(
            "Save Signature at 4000 MHz\nS[0]:12 S[1]:09 S[2]:95 S[3]:00 S[4]:00 S[5]:00 S[6]:00 "
            "S[7]:00 \nTSEL1:       1\nTSEL0 Phase: 5\nTSEL2 Phase: 9\n"),
        std::string::npos);
}

TEST_F(WM_API_Bound, SignatureReportClock) {
    const uint8_t slot[8] = {0x21, 0, 0x3C, 0, 0, 0, 0, 0};
    // The clock is cut toward zero, so 1234.9 prints as 1234 and -3.5 as -3. NaN and 1e12, which
    // do not fit a 32-bit integer, print as 0.
    const struct {
        double mhz;
        const char* line;
    } cases[] = {
        {1234.9, "Save Signature at 1234 MHz\n"},
        {-3.5, "Save Signature at -3 MHz\n"},
        {std::nan(""), "Save Signature at 0 MHz\n"},
        {1e12, "Save Signature at 0 MHz\n"},
    };
    for (const auto& c : cases) {
        api.wm->log.log_purge();
        api.signature_report(c.mhz, slot);
        // The settings printed are decoded from the slot passed in, not from the object: 0x21
        // yields TSEL1 2, and 0x3C yields phases 12 and 3.
        EXPECT_EQ(log(), std::string(c.line) +
                             "S[0]:21 S[1]:00 S[2]:3C S[3]:00 S[4]:00 S[5]:00 S[6]:00 S[7]:00 \n"
                             "TSEL1:       2\nTSEL0 Phase: 12\nTSEL2 Phase: 3\n")
            << c.mhz;
    }
}

TEST_F(WM_API_Bound, ClockRecallsTheSlot) {
    uint8_t* slot = Sim::signature_slots(*vm).slot[12];  // 1200 MHz
    // Unpacks to sel 1 and tsel1 3 from 0x31, flags 0, 2, 5 and 7 from 0xA5, and tsel0 phase 2 and
    // tsel2 phase 12 from 0xC2.
    const uint8_t stored[8] = {0x31, 0xA5, 0xC2, 0, 0, 0, 0, 0};
    for (int i = 0; i < 8; ++i) slot[i] = stored[i];
    wm().tsel0_phase[0] = 0x2;  // tsel0 phase 2 is measured at setting 0
    wm().tsel2_phase[1] = 0xC;  // tsel2 phase 12 at setting 1
    // The slot and the phases have to be in place by now, since this one call does the recall, the
    // phase search and the resets.
    api.set_Clock(1200);

    EXPECT_EQ(api.get_Clock(), 1200);
    EXPECT_EQ(api.get_sel(), 1);
    EXPECT_EQ(api.get_tsel1(), 3);
    for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(api.tc_get(i), ((0xA5 >> i) & 1) != 0) << i;
    EXPECT_EQ(api.__tsel0_phase, 2);
    EXPECT_EQ(api.__tsel2_phase, 0xC);
    // sel and tsel1 reach the module, the flags do not
    EXPECT_EQ(fpga().sfr[12] & 3, 1);
    EXPECT_EQ((fpga().sfr[14] >> 6) & 3, 3);
    // Bit 0 can show this because flag 0 is set in 0xA5 and tsel1 lies in bits 6 and 7. Bit 7
    // could not, as tsel1 = 3 sets it too.
    EXPECT_EQ(fpga().sfr[14] & 1, 0);
    // the phases found, then the PLL resets and the DDR reset were pulsed
    EXPECT_EQ(api.get_tsel0(), 0);
    EXPECT_EQ(api.get_tsel2(), 1);
    // A count of falling edges per register and bit: 1 means that the bit was raised and dropped
    // exactly once.
    EXPECT_EQ(wm().falls[15][3], 1u);
    EXPECT_EQ(wm().falls[15][2], 1u);
    EXPECT_EQ(wm().falls[15][5], 1u);
    EXPECT_EQ(wm().falls[14][1], 1u);
    EXPECT_EQ(wm().falls[15][0], 1u);
    EXPECT_EQ(wm().falls[12][5], 1u);
    EXPECT_NE(log().find("Found TSEL0 Signed Phase!!\n"), std::string::npos);
    EXPECT_NE(log().find("Found TSEL2 Signed Phase!!\n"), std::string::npos);
}

TEST_F(WM_API_Bound, ResetPllOrder) {
    api.reset_pll();
    // Bits 3, 2 and 5 of register 15 and then bit 1 of register 14 are pulsed, each one released
    // before the next is raised. The edge counts of the clock test cannot show this order.
    EXPECT_EQ(wire_starting(*vm, "CA 17"),
              (std::vector<std::string>{"CA 17 0F 08 00", "CA 17 0F 00 00", "CA 17 0F 04 00",
                                        "CA 17 0F 00 00", "CA 17 0F 20 00", "CA 17 0F 00 00",
                                        "CA 17 0E 02 00", "CA 17 0E 00 00"}));
}

// Flags 0 to 7 are cached. The steps build on each other: flag 3 gives 0x08, flag 7 makes it 0x88,
// and clearing flag 3 leaves 0x80. Index 9 still causes one write, but changes neither the
// register value nor the cache.
TEST_F(WM_API_Bound, TimingControlCache) {
    const struct {
        uint8_t x;
        bool y;
        uint8_t sfr14;
        bool cached;
    } steps[] = {{3, true, 0x08, true},
                 {7, true, 0x88, true},
                 {3, false, 0x80, false},
                 {9, true, 0x80, false}};
    for (const auto& s : steps) {
        const size_t writes = wire_starting(*vm, "CA 17 0E").size();
        api.tc_set(s.x, s.y);
        EXPECT_EQ(fpga().sfr[14], s.sfr14) << int(s.x);
        EXPECT_EQ(api.tc_get(s.x), s.cached) << int(s.x);
        EXPECT_EQ(wire_starting(*vm, "CA 17 0E").size(), writes + 1) << int(s.x);
    }
    EXPECT_FALSE(api.tc_get(200));
}

TEST_F(WM_API_Bound, PropertiesAndCommandEntry) {
    // Zero is refused with a log line and the former value, 32, stays in force.
    api.set_freq_B(0);
    EXPECT_EQ(api.get_freq_B(), 32u);
    EXPECT_NE(log().find("freq_B 0 refused"), std::string::npos);
    api.parser("!A 40\n");
    EXPECT_EQ(api.get_freq_A(), 0x40u);
    api.parser("!constant FFF\n");
    EXPECT_EQ(api.wm->wave_kind, 2u);
    EXPECT_EQ(api.wm->constant_value, 0xFFFu);
    const std::string commands = read_file("WM_KA.log");
    // Each command is logged without its line feed and the log adds one of its own, so the two
    // entries follow each other directly.
    EXPECT_NE(commands.find("WM CMD: !A 40\nWM CMD: !constant FFF\n"), std::string::npos);

    api.set_tsel3(2);
    EXPECT_EQ(fpga().sfr[16] & 3, 2);
    api.set_tsel2(3);
    EXPECT_EQ(api.get_tsel2(), 3);
    api.set_rz(true);
    api.set_index_reset(true);
    EXPECT_EQ(fpga().sfr[12] & 0x80, 0x80);
    EXPECT_EQ(fpga().sfr[15] & 0x02, 0x02);
}

TEST_F(WM_API_Bound, CommandEntryCutsThenDropsTheLastCharacter) {
    // This makes 2004 characters. Cutting to 1023 and dropping one leaves 1022, and the
    // hexadecimal number ends at the first z, which gives 5.
    const std::string over_long = "!A 5" + std::string(2000, 'z');
    const struct {
        std::string text, line;
        uint32_t freq_A;
    } cases[] = {
        {"!A 40\n", "!A 40", 0x40},
        {"!A 40", "!A 4", 0x4},  // no line feed: the last digit goes
        {"", "", 0x4},
        // cut to 1023 characters first, then the last of those dropped
        {over_long, over_long.substr(0, 1022), 0x5},
    };
    for (const auto& c : cases) {
        // Removing and reopening the log for each row lets the whole file be compared with a
        // single line.
        std::remove("WM_KA.log");
        api.wm->command_log_close();
        api.wm->command_log_open("WM_KA.log", "");
        api.parser(c.text);
        EXPECT_EQ(read_file("WM_KA.log"), "WM CMD: " + c.line + "\n") << c.text.size();
        EXPECT_EQ(api.get_freq_A(), c.freq_A) << c.text.size();
    }
}

TEST_F(WM_API_Bound, GoDownloadsThePlanes) {
    api.set_freq_A(3);
    api.go();
    const std::vector<uint32_t> got = wm().samples(false);
    size_t wrong = 0;
    // Mismatches are counted so that a bad download reports one failure and not one per sample.
    for (uint32_t i = 0; i < got.size(); ++i)
        if (got[i] != api.wm->fc(i)) ++wrong;
    EXPECT_EQ(wrong, 0u);
    // Also proves that something was sent, since an empty sample list would leave the mismatch
    // count at 0.
    EXPECT_EQ(wm().streams, 48u);
}

TEST(WM_Group, ScansProductId2) {
    zevra_test::Scratch_Dir dir;
    {
        Bus bus("WM_KA:3,FHM_KA:4,WM_KA:5,AWG_KE:6");
        MOL::WM::WM_Group_API group;
        // Just the WM modules count, and they keep their bus order. An index past the end, such as
        // 2 here, returns 0.
        ASSERT_EQ(group.get_number(), 2);
        EXPECT_EQ(group.get_sn(0), 3);
        EXPECT_EQ(group.get_sn(1), 5);
        EXPECT_EQ(group.get_sn(2), 0);
        group.Dispose();
        EXPECT_EQ(group.get_number(), 0);
    }
    // The first bus ended with the block above, so the new group scans a bus without any WM
    // module.
    Bus empty("AWG_KE:6");
    MOL::WM::WM_Group_API none;
    EXPECT_EQ(none.get_number(), 0);
}

}  // namespace

namespace {

TEST_F(WM_API_Bound, ShellDrivesThePropertyTable) {
    MOL::Shell_Target target;
    target.properties = WM_API::property_table().bind(api);
    target.parser = [this](const std::string& line) { api.parser(line); };
    std::ostringstream out, err;
    MOL::Shell_Session shell(std::move(target), out, err);
    // Assignments print nothing to out, even the refused freq_B, and a property name alone prints
    // its value in decimal. "!A 11" is read as hexadecimal, hence freq_A = 17.
    std::istringstream in(":sel 2\n:sel\n:freq_B 0\n:freq_B\n:tsel3 1\n!A 11\n:freq_A\n");
    EXPECT_EQ(shell.run(in), 0);
    EXPECT_EQ(out.str(), "sel = 2\nfreq_B = 32\nfreq_A = 17\n");
    EXPECT_EQ(fpga().sfr[12] & 3, 2);
    EXPECT_EQ(fpga().sfr[16] & 3, 1);
}

}  // namespace
