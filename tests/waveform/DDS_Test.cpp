// The DDS phase-reset command, observed at the virtual module.
#include <gtest/gtest.h>

#include "support/Sim_Test_Support.h"
#include "support/Test_Support.h"
#include "usb/UIDC2.h"
#include "waveform/DDS.h"

namespace zevra_test {
namespace {

// Each case drives phase_reset and checks two places: the bit the DDS object keeps, and the four
// bytes module 3 received.
TEST(DDS_Test, PhaseResetSendsTheBitAndAZeroArgument) {
    Scratch_Dir dir;
    Sim_Bus bus{"DSM_KB:3"};
    USB::UIDC2 usb;
    usb.ini_sn(0x101, 3);
    ASSERT_TRUE(usb.is_device_exist());
    MOL::DDS dds(usb);
    // Only the lowest bit counts: 3 is binary 11 and gives 1, 2 is binary 10 and gives 0.
    struct Case {
        uint32_t on, bit;
    } cases[] = {{1, 1}, {0, 0}, {3, 1}, {2, 0}};
    for (const Case& c : cases) {
        bus.module(3).clear_received();
        dds.phase_reset(c.on);
        EXPECT_EQ(dds.phase_reset_bit, c.bit) << c.on;
        EXPECT_EQ(hex_bytes(bus.module(3).last_ep1()),
                  hex_bytes({0x6A, static_cast<uint8_t>(c.bit), 0x00, 0x00}))
            << c.on;
    }
}

}  // namespace
}  // namespace zevra_test
