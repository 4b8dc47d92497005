/*
 * Drives a simulated FX2 controller through the life of an unprogrammed device: a configuration
 * entry places it on the virtual bus, a USB_IDC handle opens it, and requests move it on from the
 * bare stage. The tests look at both ends, what the USB side can open or read back and what the
 * simulator's own state holds. That state outlives a single configuration, so it is reset before
 * each entry and after each test.
 */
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
        const char* target;  // model the FX2 becomes, "": none
    };
    const Case cases[] = {
        {"FX2:7>AWG_KE", true, "AWG_KE"},       {"AWG_KA:3, FX2:7>DSM_KB", true, "DSM_KB"},
        {"FX2:7:after=AWG_KA", true, "AWG_KA"}, {"FX2:7", true, ""},
        {"FX2:7>NO_SUCH_MODEL", false, ""},     {"FX2:7>", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entries);
        Sim::reset();
        std::string error;
        EXPECT_EQ(Sim::configure(c.entries, &error), c.ok) << error;
        if (!c.ok) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        Sim::Virtual_Module* fx2 = Sim::find(7);
        ASSERT_NE(fx2, nullptr);
        Sim::FX2_State& st = Sim::fx2(*fx2);
        EXPECT_EQ(st.stage, Sim::FX2_State::Stage::bare);
        EXPECT_EQ(st.has_target, c.target[0] != 0);
        if (c.target[0]) {
            EXPECT_EQ(st.target.model, c.target);
            EXPECT_EQ(st.target.sn, 7u);
        }
        // Until it is loaded the controller is only the bare chip.
        USB::USB_IDC probe;
        // The bare chip does not answer to serial number 7 although Sim::find(7) knows it; only
        // the generic open finds it.
        probe.ini_sn(0x100, 7);
        EXPECT_FALSE(probe.is_device_exist());
        probe.ini_generic();
        EXPECT_TRUE(probe.is_device_exist());
    }
}

// Which stage answers which request: the chip answers 0xA0 always, external
// memory needs the loader, the boot memory needs firmware in RAM.
TEST_F(Sim_FX2, RequestsAreAnsweredByTheRightStage) {
    ASSERT_TRUE(Sim::configure("FX2:7>AWG_KE"));
    Sim::Virtual_Module* m = Sim::find(7);
    USB::USB_IDC usb;
    usb.ini_generic();
    ASSERT_TRUE(usb.is_device_exist());
    const uint32_t byte[1] = {0x5A};
    // Both writes come too early and must leave no mark: RAM keeps its 0 and the boot memory its
    // 0xFF.
    usb.write_ram(0xA3, 0x2000, 1, byte);
    usb.write_rom(0x0010, 1, byte);
    EXPECT_EQ(Sim::fx2(*m).memory[0x2000], 0);
    EXPECT_EQ(Sim::boot_memory(*m)[0x0010], 0xFF);

    const uint32_t hold[1] = {1}, release[1] = {0};
    // Code goes in while the CPU is held in reset through 0xE600; the release is what starts it
    // and changes the stage.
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
