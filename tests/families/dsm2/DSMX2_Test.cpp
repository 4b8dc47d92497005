// The DSM2 API class against the virtual module: the categorisation, the
// defaults, the data length worked out from the chirp words, the run-control
// order and the reference-voltage line.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "families/dsm2/DSMX2.h"
#include "frontend/Shell_Session.h"
#include "families/dsm2/DSM2_CLR.h"
#include "sim/Sim.h"
#include "sim/Sim_FPGA.h"
#include "sim/Virtual_Module.h"
#include "support/Core_Wire.h"
#include "support/Test_Support.h"

using MOL::DSM2::DSMX2;

namespace {

// There is no SetUp: a test calls bind() with the module entry it wants, and may do so repeatedly.
// regs() and control_writes() need that call first, since it sets vm.
class DSMX2_Test : public ::testing::Test {
  protected:
    void TearDown() override {
        // The API object goes before the simulator, so it is never left holding a module that has
        // been reset away. bind() keeps the same order.
        api.reset();
        Sim::reset();
    }
    void bind(const std::string& entry, uint32_t sn = 9) {
        api.reset();
        Sim::reset();
        // The module has to be configured before ini() looks for it. An entry with a serial number
        // other than sn gives the "not found" situation.
        ASSERT_TRUE(Sim::configure(entry));
        api = std::make_unique<DSMX2>();
        api->ini(sn);
        vm = Sim::find(sn);
    }
    Sim::Sim_FPGA& regs() { return vm->state<Sim::Sim_FPGA>(); }
    // SFR 9 values written, in order.
    std::vector<int> control_writes() {
        std::vector<int> out;
        // The prefix is nine characters long, so the two hexadecimal digits of the written value
        // start at position 9.
        for (const std::string& p : zevra_test::ep1_packets(*vm))
            if (p.rfind("CA 17 09 ", 0) == 0) out.push_back(std::stoi(p.substr(9, 2), nullptr, 16));
        return out;
    }

    zevra_test::Scratch_Dir dir;
    std::unique_ptr<DSMX2> api;
    // Not owned. It refers to the module found after the latest reset, so it must not be kept
    // across a bind().
    Sim::Virtual_Module* vm = nullptr;
};

TEST_F(DSMX2_Test, Categorisation) {
    struct Case {
        const char* entry;
        uint32_t id;
        const char* name;
        bool level, full, fpga;
    };
    // Bit 0 of subcat takes level control away and bit 1 adds the full-length marker, so 3 does
    // both. The last two rows have no FPGA and fall back to the name DSM2, yet report the same
    // module id.
    const Case cases[] = {
        {"DSM_KC:9", 0x3200, "DSM_KC", true, false, true},
        {"DSM_KC:9:subcat=1", 0x3200, "DSM_KC", false, false, true},
        {"DSM_KC:9:subcat=2", 0x3200, "DSM_KC", true, true, true},
        {"DSM_KC:9:subcat=3", 0x3200, "DSM_KC", false, true, true},
        {"SYN_KA:9", 0x3200, "DSM2", false, false, false},
        {"DSM_KC:8", 0x3200, "DSM2", false, false, false},  // not found
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        bind(c.entry);
        EXPECT_EQ(api->dsm->module_0.module_id, c.id);
        EXPECT_EQ(api->get_module_name_string(), c.name);
        EXPECT_EQ(api->get_is_with_level_control(), c.level);
        EXPECT_EQ(api->get_is_with_full_length_marker(), c.full);
        EXPECT_EQ(api->get_is_fpga_exist(), c.fpga);
    }
    EXPECT_EQ(api->waveform_ext, "wf2");
}

TEST_F(DSMX2_Test, DefaultsLeaveLengthSixteenAndWidthSeven) {
    bind("DSM_KC:9");
    EXPECT_EQ(api->get_datalength(), 16u);   // (0x10000000 - 0x1000000) / 0x1000000 + 1
    EXPECT_EQ(api->get_marker_width(), 7u);  // the computation gave 3, the default then 7
    EXPECT_EQ(api->get_chirp1(), 0x1000000u);
    EXPECT_EQ(api->get_chirp2(), 0x10000000u);
    EXPECT_EQ(api->get_chirp3(), 0x1000000u);
    // The value is the clock bit plus divider 2 at bit 2: 0x01 | 0x08.
    EXPECT_EQ(regs().sfr[8], 0x09);         // clock on, divider 2
    EXPECT_EQ(regs().sfr[9] & 0x26, 0x02);  // free run, not armed, no DDS reset
    EXPECT_EQ(api->dsm->module.DATAN, 1200u);
    // The three lines went through the family command entry.
    EXPECT_NE(zevra_test::read_file("DSM_KC_SN009_API.log")
                  .find("DSM CMD: !clock 1\nDSM CMD: !clock_div 2\nDSM CMD: !datan 1200\n"),
              std::string::npos);
}

TEST_F(DSMX2_Test, DataLengthFromTheChirpWords) {
    bind("DSM_KC:9");
    struct Case {
        const char* what;
        uint32_t c1, c2, c3;
        uint32_t length;
        uint32_t width;  // 0x55: left as it was
    };
    // With n = (c2 - c1) / c3 in whole numbers, the length is n + 1 and, for n below 64, the width
    // is n / 4. The third row has n = 40 / 4 = 10, so 11 and 2; n = 63 gives 15, and 64 no longer
    // sets a width. In the second row 1 - 2 wraps to 0xFFFFFFFF and adding 1 gives 0. A step of 0
    // gives the largest length.
    const Case cases[] = {
        {"step 0", 0x1000000, 0x10000000, 0, 0xFFFFFFFF, 0x55},
        {"end below start wraps", 2, 1, 1, 0, 0x55},
        {"short chirp sets the width", 0, 40, 4, 11, 2},
        {"long chirp leaves the width", 0, 1000, 1, 1001, 0x55},
        {"n of 63", 0, 63, 1, 64, 15},
        {"n of 64", 0, 64, 1, 65, 0x55},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        api->set_chirp1(c.c1);
        api->set_chirp2(c.c2);
        // Placed just before the chirp3 call, so a width other than 0x55 afterwards was set by
        // that call.
        api->set_marker_width(0x55);
        api->set_chirp3(c.c3);
        EXPECT_EQ(api->get_datalength(), c.length);
        EXPECT_EQ(api->get_marker_width(), c.width);
    }
}

TEST_F(DSMX2_Test, AbortAndFreeRunOrder) {
    bind("DSM_KC:9");
    regs().sfr[9] = 0x06;  // running free and armed
    vm->clear_received();
    api->set_abort(true);
    // Abort is raised first, then free run and arm are dropped one at a time: 0x06 becomes 0x16,
    // 0x14 and 0x10.
    EXPECT_EQ(control_writes(), (std::vector<int>{0x16, 0x14, 0x10}));
    vm->clear_received();
    api->set_free_run(true);
    // Abort, left on by the step above, is cleared in a write of its own before the run bit goes
    // on. Arming below also takes two writes, though abort is already off and the first one
    // repeats 0x02.
    EXPECT_EQ(control_writes(), (std::vector<int>{0x00, 0x02}));
    vm->clear_received();
    api->set_arm(true);
    EXPECT_EQ(control_writes(), (std::vector<int>{0x02, 0x06}));
    vm->clear_received();
    api->set_arm(false);
    EXPECT_EQ(control_writes(), (std::vector<int>{0x02}));
}

TEST_F(DSMX2_Test, LevelControlOnlyWhereTheModuleHasIt) {
    for (const char* entry : {"DSM_KC:9", "DSM_KC:9:subcat=3"}) {
        SCOPED_TRACE(entry);
        bind(entry);
        regs().sfr[32] = 0;
        // The defaults leave 0x09 here. Clearing the module's register gives a result of 0x60, so
        // the marker setters start from the module's value.
        regs().sfr[8] = 0;
        api->set_level_control_chirp(true);
        api->set_level_control_upward_marker(true);
        api->set_level_control_downward_marker(true);
        const bool has = api->get_is_with_level_control();
        EXPECT_EQ(regs().sfr[32], has ? 3 : 0);
        EXPECT_EQ(regs().sfr[8], has ? 0x60 : 0);
    }
}

TEST_F(DSMX2_Test, StrobeVrefSendsDatanWithoutACommandLogLine) {
    bind("DSM_KC:9");
    const std::string command_log = "DSM_KC_SN009_API.log";
    ASSERT_TRUE(zevra_test::file_exists(command_log));
    const std::string before = zevra_test::read_file(command_log);
    // The defaults leave DATAN at 1200; clearing it makes the 900 below clearly the work of this
    // call.
    api->dsm->module.DATAN = 0;
    api->set_strobe_vref(900);
    EXPECT_EQ(api->dsm->module.DATAN, 900u);
    EXPECT_EQ(zevra_test::read_file(command_log), before);
    // The contrast to the call above: a line given to parser() does appear in the command log.
    api->parser("!chirp1 5\n");
    EXPECT_EQ(api->get_chirp1(), 5u);
    EXPECT_NE(zevra_test::read_file(command_log).find("DSM CMD: !chirp1 5\n"), std::string::npos);
}

}  // namespace

namespace {

TEST_F(DSMX2_Test, PropertiesByNameThroughAShellSession) {
    bind("DSM_KC:9");
    MOL::Shell_Target target;
    // The session reaches the object in two ways: lines starting with ":" go through these
    // properties, and command lines such as "!clock_div 3" through the parser below.
    target.properties = DSMX2::property_table().bind(*api);
    target.parser = [this](const std::string& line) { api->parser(line); };
    std::ostringstream out, err;
    MOL::Shell_Session session(std::move(target), out, err);
    EXPECT_TRUE(session.line(":chirp3 0"));
    EXPECT_TRUE(session.line(":datalength"));
    EXPECT_TRUE(session.line("!clock_div 3"));
    EXPECT_FALSE(session.line(":is_with_level_control yes please"));
    // The step of 0 set through the session gives the length 0xFFFFFFFF, printed in decimal.
    EXPECT_NE(out.str().find("datalength = 4294967295"), std::string::npos) << out.str();
    EXPECT_EQ(regs().sfr[8] & 0x1C, 3 << 2);
}

}  // namespace
