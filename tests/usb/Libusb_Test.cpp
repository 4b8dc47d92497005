// The libusb backend with no module attached.
#include <gtest/gtest.h>

#include <string>

#include "sim/Sim.h"
#include "support/Test_Support.h"
#include "usb/UIDC2.h"
#include "usb/USB_Device_List.h"

using namespace zevra_test;

// Searches for modules through libusb, first with a device list and then with a UIDC2 connection,
// and checks that finding none shows up in the message and the log.
TEST(Libusb, search_on_a_bus_without_modules) {
    USB::USB_Backend* lib = USB::libusb_backend();
    if (!lib) GTEST_SKIP() << "built without libusb";
    Scratch_Dir dir;
    // Leaves no virtual module configured, so that libusb is the active backend, as the next line
    // confirms.
    Sim::reset();
    ASSERT_STREQ(USB::active_backend().name(), "libusb");
    {
        USB::USB_Device_List list(USB::Interface_Class::programmed);
        // The message expected below says 0 devices, so an attached module would make it fail.
        if (list.device_count() > 0) GTEST_SKIP() << "a module is attached to this machine";
        EXPECT_FALSE(list.open(0));
        EXPECT_EQ(list.handle(), nullptr);
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        EXPECT_EQ(list.summary().rfind("libusb: ", 0), 0u) << list.summary();
    }
    USB::UIDC2 usb;
    usb.ini_sn(0x100, 7);
    EXPECT_FALSE(usb.is_device_exist());
    EXPECT_EQ(usb.fw_name, "No Zevra Firmware");
    const std::string m = usb.get_usb_message();
    EXPECT_EQ(m, "ini_sn( 0100, 7 )\nTotally 0 Devices\nDevice PID0100 SN:7 not found!!\n");
    usb.cpu_command0(0x14);  // goes nowhere, no crash
    const std::string log = read_file(dir.file("usb_phy.log"));
    EXPECT_NE(log.find("Bus: libusb: "), std::string::npos) << log;
    EXPECT_NE(log.find("No active USB devie found\n" + m), std::string::npos) << log;
}
