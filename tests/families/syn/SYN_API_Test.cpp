// The SYN API class against the virtual module: categorisation, defaults,
// the code properties and the command entry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "families/shared/DDS_Group_API.h"
#include "families/syn/SYN.h"
#include "families/syn/SYN_CLR.h"
#include "sim/Sim.h"
#include "families/syn/Sim_SYN.h"
#include "sim/Virtual_Module.h"
#include "support/Test_Support.h"

using W = Sim::Sim_SYN::Write;

namespace {

class SYN_API_Test : public ::testing::Test {
  protected:
    void TearDown() override {
        api.reset();
        Sim::reset();
    }
    void bind(const std::string& entry, uint32_t sn = 4) {
        api.reset();
        Sim::reset();
        ASSERT_TRUE(Sim::configure(entry));
        api = std::make_unique<MOL::SYN::SYN>();
        api->ini(sn);
        vm = Sim::find(sn);
    }
    Sim::Sim_SYN& syn() { return vm->state<Sim::Sim_SYN>(); }

    zevra_test::Scratch_Dir dir;
    std::unique_ptr<MOL::SYN::SYN> api;
    Sim::Virtual_Module* vm = nullptr;
};

TEST_F(SYN_API_Test, CategorisationAndDefaults) {
    bind("SYN_KA:4");
    EXPECT_EQ(api->get_module_id(), 0x3100u);
    EXPECT_EQ(api->get_module_name_string(), "SYN_KA");
    EXPECT_TRUE(api->get_is_fpga_exist());
    EXPECT_EQ(api->get_version_asic(), 0u);
    // The common binding tail switches burst mode on (SFR 10 bit 2, which on
    // this module is half of the rz pair); then the defaults: reset off,
    // sync-in pulse, rz off, which clears it again.
    EXPECT_EQ(syn().writes,
              (std::vector<W>{{10, 0x04}, {10, 0x04}, {10, 0x54}, {10, 0xA4}, {10, 0xA0}}));

    bind("DSM_KC:4");
    EXPECT_EQ(api->get_module_name_string(), "Unknown Device");
    EXPECT_TRUE(syn().writes.empty());
}

TEST_F(SYN_API_Test, CodePropertiesLoadTheSynthesizer) {
    bind("SYN_KA:4");
    api->set_frequency_code_cha(0x11223344);
    api->set_frequency_code_chb(0x55667788);
    api->set_phase_code_cha(0x123);
    api->set_phase_code_chb(0x456);
    EXPECT_EQ(syn().loaded[0].frequency, 0x11223344u);
    EXPECT_EQ(syn().loaded[1].frequency, 0x55667788u);
    EXPECT_EQ(syn().loaded[0].phase, 0x123u);
    EXPECT_EQ(syn().loaded[1].phase, 0x456u);
    EXPECT_EQ(syn().strobes, 4u);
}

TEST_F(SYN_API_Test, CommandEntry) {
    bind("SYN_KA:4");
    api->parser("!phaseb 100\n");
    EXPECT_EQ(syn().loaded[1].phase, 0x100u);
    EXPECT_NE(zevra_test::read_file("SYN_KA_SN004_API.log").find("SYN CMD: !phaseb 100\n"),
              std::string::npos);
}

TEST_F(SYN_API_Test, GroupsOfTheSharedProductId) {
    ASSERT_TRUE(Sim::configure("SYN_KA:4,DSM_KC:5,WM_KA:6"));
    MOL::SYN::SYN_Group_API syn_group;
    MOL::DSM2::DSM_Group_API dsm2_group;
    EXPECT_EQ(syn_group.get_number(), 2);
    EXPECT_EQ(dsm2_group.get_sn(1), 5);
}

}  // namespace
