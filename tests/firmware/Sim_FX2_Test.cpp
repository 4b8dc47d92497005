#include <gtest/gtest.h>

#include <string>

#include "sim/Sim.h"
#include "sim/Sim_FX2.h"
#include "support/Test_Support.h"
#include "usb/USB_IDC.h"

namespace {

class Sim_FX2 : public ::testing::Test {
protected:
    void TearDown() override { Sim::reset(); }
    zevra_test::Scratch_Dir dir;
};

TEST_F(Sim_FX2, EntriesNameWhatABareControllerBecomes) {
    struct Case {
        const char* entries;
        bool ok;
        int aux;  // the target's device aux code, -1: no target
    };
    const Case cases[] = {
        {"FX2:7>AWG_KE", true, 1},
        {"AWG_KA:3, FX2:7>AWG_KE:aux=3", true, 3},
        {"FX2:7", true, -1},
        {"AWG_KE:7>DSM_KB", false, -1},
        {"FX2:7>FX2", false, -1},
        {"FX2:7>NO_SUCH_MODEL", false, -1},
        {"FX2:7>AWG_KE:aux=999", false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries);
        Sim::reset();
        std::string error;
        EXPECT_EQ(Sim::configure_targets(c.entries, &error), c.ok) << error;
        if (!c.ok) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        Sim::Virtual_Module* fx2 = nullptr;
        for (size_t i = 0; i < Sim::count(); ++i)
            if (Sim::module(i)->identity().model == "FX2") fx2 = Sim::module(i);
        ASSERT_NE(fx2, nullptr);
        Sim::FX2_State& st = Sim::fx2(*fx2);
        EXPECT_EQ(st.stage, Sim::FX2_State::Stage::bare);
        EXPECT_EQ(st.has_target, c.aux >= 0);
        if (c.aux >= 0) {
            EXPECT_EQ(st.target.aux, c.aux);
            EXPECT_EQ(st.target.sn, 7u);
            EXPECT_EQ(st.target.pid, 0x100);
        }
        // Discovery sees the configured modules only, not the target's template.
        USB::USB_IDC probe;
        probe.ini_sn(0x100, 7);
        EXPECT_FALSE(probe.is_device_exist());
    }
}

// Which stage answers which request: the chip answers 0xA0 always, external
// memory needs the loader, the boot memory needs firmware in RAM.
TEST_F(Sim_FX2, RequestsAreAnsweredByTheRightStage) {
    ASSERT_TRUE(Sim::configure_targets("FX2:7>AWG_KE"));
    Sim::Virtual_Module* m = Sim::find(7);
    USB::USB_IDC usb;
    usb.ini_generic();
    ASSERT_TRUE(usb.is_device_exist());
    const uint32_t byte[1] = {0x5A};
    usb.write_ram(0xA3, 0x2000, 1, byte);
    usb.write_rom(0x0010, 1, byte);
    EXPECT_EQ(Sim::fx2(*m).memory[0x2000], 0);
    EXPECT_EQ(Sim::boot_memory(*m)[0x0010], 0xFF);

    const uint32_t hold[1] = {1}, release[1] = {0};
    usb.write_ram(0xA0, 0xE600, 1, hold);
    usb.write_ram(0xA0, 0x0000, 1, byte);
    usb.write_ram(0xA0, 0xE600, 1, release);
    EXPECT_EQ(Sim::fx2(*m).stage, Sim::FX2_State::Stage::loader);
    EXPECT_EQ(m->identity().name, "Buffer_Downloader");

    usb.ini_sn(0x100, 7);
    ASSERT_TRUE(usb.is_device_exist());
    usb.write_ram(0xA3, 0x2000, 1, byte);
    usb.write_rom(0x0010, 1, byte);
    uint32_t back[1] = {0};
    usb.read_fw(0x0010, 1, back);
    EXPECT_EQ(Sim::fx2(*m).memory[0x2000], 0x5A);
    EXPECT_EQ(back[0], 0x5Au);
}

}  // namespace
