// The API's firmware members (RAM load, image update, generic-controller
// detection, progress) and the guard-page members, on the virtual module.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "families/awg/AWG_API.h"
#include "firmware/FW_Installer.h"
#include "sim/Sim.h"
#include "sim/Sim_FX2.h"
#include "support/Core_Wire.h"
#include "support/Hex_Builder.h"
#include "support/Test_Support.h"

using namespace MOL;
using namespace zevra_test;

namespace {

// Runs an AWG_API object against a simulated USB bus and checks what reached the simulated module:
// the requests it received, its controller memory and its boot memory. A test calls bus() with the
// modules to place there, binds the object with ini and looks the module up with Sim::find to
// inspect it. The simulator's state is reached through static calls and so outlives a test, which
// is why TearDown resets it. Traffic is cleared just before the call under test, so that the
// counts leave out what binding sent.
class Api_On_Bus : public ::testing::Test {
  protected:
    void TearDown() override { Sim::reset(); }
    // Resetting first lets one test set up several buses in a row. The assertion inside returns
    // from this helper only, so a failed configuration is recorded while the calling test runs on.
    void bus(const std::string& entries) {
        Sim::reset();
        std::string error;
        ASSERT_TRUE(Sim::configure(entries, &error)) << error;
    }
    // Request type 0x40 is a vendor request from host to device, addressed to the device itself.
    // Standard requests and reads are left out of the count.
    size_t vendor_requests(Sim::Virtual_Module& m) const {
        return static_cast<size_t>(
            std::count_if(m.received().begin(), m.received().end(), [](const Sim::Received& r) {
                return r.kind == Sim::Received::CONTROL && r.setup.request_type == 0x40;
            }));
    }
    Scratch_Dir dir;
};

TEST_F(Api_On_Bus, LoadHexReloadsTheBoundModuleOnlyWithAFileName) {
    bus("AWG_KE:7:fwaux=255");
    write_file("downloader.hex", hex_file({hex_data(0x0000, {0x02, 0x00, 0x10}), hex_eof()}));
    write_file("awg.hex",
               hex_file({hex_data(0x2100, {0x55, 0x66}), hex_data(0x0000, {0x03}), hex_eof()}));
    AWG::AWG_API api;
    api.ini(7);
    Sim::Virtual_Module* m = Sim::find(7);
    ASSERT_NE(m, nullptr);

    // No file name: nothing reaches the module.
    api.set_hex_filename("");
    m->clear_received();
    api.load_hex();
    EXPECT_EQ(vendor_requests(*m), 0u);
    EXPECT_EQ(Sim::fx2(*m).loads, 0u);

    api.set_hex_filename("awg.hex");
    EXPECT_EQ(api.get_hex_filename(), "awg.hex");
    api.load_hex();
    // Looked up afresh after the load instead of relying on the earlier pointer.
    m = Sim::find(7);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(Sim::fx2(*m).loads, 2u);  // the downloader, then the firmware
    EXPECT_EQ(Sim::fx2(*m).memory[0x2100], 0x55);
    // Both files write address 0: the downloader puts 0x02 there and the firmware 0x03. Reading
    // 0x03 therefore shows that the firmware was loaded last.
    EXPECT_EQ(Sim::fx2(*m).memory[0x0000], 0x03);
    // The object's connection found the module again: requests reach it.
    m->clear_received();
    api.arm();
    EXPECT_FALSE(ep1_packets(*m).empty());
    api.Dispose();
}

TEST_F(Api_On_Bus, GenericUsbDeviceSeesOnlyAnUnprogrammedController) {
    const struct {
        const char* bus;
        bool generic;
    } cases[] = {{"AWG_KE:7", false}, {"AWG_KE:7,FX2:0", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bus);
        bus(c.bus);
        AWG::AWG_API api;
        api.ini(7);
        EXPECT_EQ(api.get_generic_usb_device(), c.generic);
        api.Dispose();
    }
}

TEST_F(Api_On_Bus, UfnWritesTheModulesImageAndReportsProgress) {
    bus("AWG_KE:7");
    // An image with its information block: marker, two texts, four bytes,
    // then name, alias, device bytes and maker slots.
    const std::string image = std::string("\x01\x02head PiLoT", 12) + "T1" + '\0' + "T2" + '\0' +
                              "\x01\x02\x03\x04" + "name-slot" + '\0' + "alias-slot" + '\0' +
                              std::string(4, '\0') + "maker-slot" + '\0' + "image tail";
    write_file("base.iic", image);
    AWG::AWG_API api;
    api.ini(7);
    EXPECT_EQ(api.get_fw_writing_progress(), 0u);
    api.set_ufn("base.iic");
    EXPECT_EQ(api.get_fw_writing_progress(), 100u);
    const std::string copy = read_file(FW_Installer::TEMP_IMAGE);
    ASSERT_FALSE(copy.empty());
    // The explicit lengths take in the closing zero: six letters and a zero make 7. The name must
    // thus end where expected, with nothing of the old slot text attached.
    EXPECT_NE(copy.find(std::string("AWG_KE\0", 7)), std::string::npos);
    EXPECT_NE(copy.find(std::string("Zevra\0", 6)), std::string::npos);
    EXPECT_EQ(copy.find("name-slot"), std::string::npos);
    const std::vector<uint8_t>& boot = Sim::boot_memory(*Sim::find(7));
    // Boot memory may be longer than the image, so its size is checked before the same number of
    // bytes is compared from the start.
    ASSERT_GE(boot.size(), copy.size());
    EXPECT_EQ(std::string(boot.begin(), boot.begin() + copy.size()), copy);
    api.Dispose();
}

// The guard length is the user-page manager's; setting it writes the guard
// page with the manager's delay, which follows intnp_delay.
TEST_F(Api_On_Bus, GuardLengthWritesTheGuardPageWithTheIntnpDelay) {
    bus("AWG_KE:7");
    AWG::AWG_API api;
    EXPECT_EQ(api.get_guard_length(), 64u);
    api.ini(7);
    Sim::Virtual_Module* m = Sim::find(7);
    ASSERT_NE(m, nullptr);
    api.set_intnp_delay(20);
    EXPECT_EQ(api.get_intnp_delay(), 20);
    // With the delay at 20 (0x14), length 40 gives 0x28 in the third byte. Length 0x1FF is sent as
    // FF 00, while the getter still returns the full 0x1FF.
    const struct {
        uint16_t length;
        const char* request;
    } cases[] = {{40, "49 14 28 00"}, {0x1FF, "49 14 FF 00"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        m->clear_received();
        api.set_guard_length(c.length);
        EXPECT_EQ(api.get_guard_length(), c.length);
        const std::vector<std::string> sent = ep1_packets(*m);
        // Other packets may go out as well; the guard page request must appear exactly once among
        // them.
        EXPECT_EQ(std::count(sent.begin(), sent.end(), std::string(c.request)), 1);
    }
    api.Dispose();
}

}  // namespace
