// Failed transfers are counted and named by the connection and by the API
// object that owns it.
#include <gtest/gtest.h>

#include <string>

#include "families/awg/AWG_API.h"
#include "support/Sim_Test_Support.h"
#include "support/Test_Support.h"
#include "usb/UIDC2.h"

using namespace zevra_test;

// Takes a simulated module with serial number 7 off the bus and checks what the failure figures
// then report. The first test works on a bare UIDC2 connection, the other two go through AWG_API.
// They all find the module while it is attached and check for zero failures, the baseline for what
// follows. The loss comes from detach() or, in the last test, from a fault in the bus entry.
TEST(Transfer_Failures, counted_and_named_per_connection_and_never_reset) {
    Scratch_Dir dir;
    Sim_Bus bus("AWG_KE:7");
    USB::UIDC2 usb;
    usb.ini_sn(0x100, 7);
    ASSERT_TRUE(usb.is_device_exist());
    EXPECT_EQ(usb.failed_transfers(), 0u);
    EXPECT_EQ(usb.last_transfer_error(), "");
    EXPECT_EQ(usb.last_failure_serial(), 0u);

    bus.module(7).detach();  // the module vanishes
    usb.cpu_command0(0x14);
    EXPECT_EQ(usb.failed_transfers(), 1u);
    EXPECT_EQ(usb.last_transfer_error(), "EP1OUT: failed, TRANSFER_NO_DEVICE");
    // Zero stands for no failure yet, so later failures must give a higher serial than this one.
    const uint64_t first = usb.last_failure_serial();
    EXPECT_GT(first, 0u);
    usb.cpu_response();
    uint8_t two[2] = {0x5A, 0};
    usb.write_EP2(two, 2);
    EXPECT_EQ(usb.failed_transfers(), 3u);
    EXPECT_EQ(usb.last_transfer_error(), "EP2OUT: failed, TRANSFER_NO_DEVICE");
    EXPECT_GT(usb.last_failure_serial(), first);

    // Past the log's limit of failures in a row the count goes on.
    for (int i = 0; i < 40; i++) usb.cpu_command0(0x14);
    // The 3 failures above plus 40 from the loop make 43.
    EXPECT_EQ(usb.failed_transfers(), 43u);

    // With no module open nothing is sent, so nothing fails.
    usb.kill();
    usb.cpu_command0(0x14);
    EXPECT_EQ(usb.failed_transfers(), 43u);
}

TEST(Transfer_Failures, the_api_object_reports_a_module_that_vanished) {
    Scratch_Dir dir;
    Sim_Bus bus("AWG_KE:7");
    MOL::AWG::AWG_API api;
    api.ini(7);
    ASSERT_EQ(api.get_firmware_name(), "AWG_KE Firmware");
    api.get_status();
    EXPECT_EQ(api.get_transfer_failures(), 0u);
    EXPECT_EQ(api.get_last_transfer_error(), "");

    bus.module(7).detach();
    api.download();
    // Kept so that get_status can be shown to add failures beyond those of the download.
    const uint32_t after_download = api.get_transfer_failures();
    EXPECT_GT(after_download, 0u);
    EXPECT_NE(api.get_last_transfer_error().find("TRANSFER_NO_DEVICE"), std::string::npos)
        << api.get_last_transfer_error();
    api.get_status();
    EXPECT_GT(api.get_transfer_failures(), after_download);
    EXPECT_EQ(api.get_last_transfer_error(), "EP1IN: failed, TRANSFER_NO_DEVICE");
}

TEST(Transfer_Failures, a_download_cut_by_an_unplug_is_detected_from_the_api) {
    Scratch_Dir dir;
    Sim_Bus bus("AWG_KE:7:fault=unplug@ep2#12");
    MOL::AWG::AWG_API api;
    api.ini(7);
    ASSERT_EQ(api.get_firmware_name(), "AWG_KE Firmware");
    const uint32_t before = api.get_transfer_failures();
    EXPECT_EQ(before, 0u);
    api.download();  // the default waveform: more than twelve data packets
    // The fault fires at transfer 12 on endpoint 2, so a detached module proves the download got
    // that far.
    EXPECT_FALSE(bus.module(7).attached());
    EXPECT_GT(api.get_transfer_failures(), before);
    EXPECT_NE(api.get_last_transfer_error().find("TRANSFER_NO_DEVICE"), std::string::npos)
        << api.get_last_transfer_error();
}
