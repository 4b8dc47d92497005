// The FHM API class against the virtual module: the module found at
// construction, binding and categorisation, the defaults, the gains and the
// command entry.
#include <gtest/gtest.h>

#include <string>

#include "families/fhm/FHM_API.h"
#include "families/fhm/FHM_CLR.h"
#include "sim/Sim.h"
#include "families/fhm/Sim_FHM.h"
#include "sim/Sim_FPGA.h"
#include "support/Sim_Test_Support.h"
#include "support/Test_Support.h"

namespace {

using MOL::FHM::FHM_API;
using zevra_test::read_file;

using Bus = zevra_test::Sim_Bus;

// Runs the API object against simulated buses described by short entry strings. A table test
// follows it from construction, which already settles the module found, through ini, which
// categorises it, to Dispose. A second test calls the setters and the command entry, then reads
// their effect back from the simulated module's state. Log files are read by bare name, so both
// tests keep a Scratch_Dir alive while they run.
struct Find_Case {
    const char* entries;
    bool exists;
    uint32_t sn;
    const char* name;
};

// Entries are taken in bus order, not by serial number: with FHM_KA 9 listed before 5, module 9 is
// bound and WM_KA is passed over. With cat=3 the module is still found and keeps serial number 6,
// yet ini leaves it unknown with id 0.
TEST(FHM_API_Binding, FirstModuleFoundAtConstruction) {
    const Find_Case cases[] = {
        {"FHM_KA:6", true, 6, "FHM_KA"},
        {"WM_KA:2,FHM_KA:9,FHM_KA:5", true, 9, "FHM_KA"},
        {"FHM_KA:6:cat=3", true, 6, "Unknown Device"},
        {"WM_KA:2", false, 0, "Unknown Device"},
    };
    for (const Find_Case& c : cases) {
        zevra_test::Scratch_Dir dir;
        Bus bus(c.entries);
        FHM_API api;
        EXPECT_EQ(api.get_is_device_exist(), c.exists) << c.entries;
        EXPECT_EQ(api.my_series_number, c.sn) << c.entries;
        api.ini();
        EXPECT_EQ(api.fhm->usb.is_device_exist(), c.exists) << c.entries;
        EXPECT_EQ(api.get_module_name_string(), c.name) << c.entries;
        const bool known = std::string(c.name) == "FHM_KA";
        EXPECT_EQ(api.get_module_id(), known ? 0x3600u : 0u) << c.entries;
        const std::string log = read_file("FHM_KA_function.log");
        EXPECT_NE(log.find("FHM::FHM API ini done!!\n"), std::string::npos);
        EXPECT_NE(log.find(known ? "FPGA Exist: true\n" : "FPGA Exist: faalse\n"),
                  std::string::npos)
            << c.entries;
        // The last row has no module behind serial number 0, so its lookup must not be
        // dereferenced.
        if (known) {
            const Sim::Sim_FPGA& fpga = Sim::find(c.sn)->state<Sim::Sim_FPGA>();
            EXPECT_EQ(fpga.sfr[11], 1);
            EXPECT_EQ(fpga.sfr[42], 16);
            EXPECT_EQ(api.fhm->module.DATAN, 1100u);
        }
        api.Dispose();
        EXPECT_FALSE(api.get_is_device_exist());
    }
}

TEST(FHM_API_Binding, GainsDdsAndCommandEntry) {
    zevra_test::Scratch_Dir dir;
    Bus bus("FHM_KA:6");
    FHM_API api;
    api.ini();
    Sim::Virtual_Module* vm = Sim::find(6);
    ASSERT_NE(vm, nullptr);
    api.set_gain_i(0x20);
    api.set_gain_q(0x31);
    EXPECT_EQ(vm->state<Sim::Sim_FHM>().gain_i, 0x20);
    EXPECT_EQ(vm->state<Sim::Sim_FHM>().gain_q, 0x31);
    api.dds_iq(1, true);
    api.dds_rz(0, true);
    api.dds_reset(true);
    api.dds_sync(true);
    const Sim::Sim_FPGA& fpga = vm->state<Sim::Sim_FPGA>();
    // Three calls share register 12: dds_rz(0) sets bit 1, dds_iq(1) bit 2 and dds_reset bit 5,
    // and 0x02 + 0x04 + 0x20 = 0x26.
    EXPECT_EQ(fpga.sfr[12], 0x26);
    EXPECT_EQ(fpga.sfr[17] & 1, 1);

    api.parser("!D\n");
    const std::vector<uint32_t> words = vm->state<Sim::Sim_FHM>().words();
    ASSERT_EQ(words.size(), 128u);
    for (uint32_t i = 0; i < words.size(); ++i) EXPECT_EQ(words[i], i << 24);
    EXPECT_NE(read_file("FHM_KA.log").find("FHM CMD: !D\n"), std::string::npos);
}

}  // namespace
