// Searches, identity and the message text, against the virtual bus.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "sim/Sim.h"
#include "sim/Sim_Handlers.h"
#include "support/Sim_Test_Support.h"
#include "support/Test_Support.h"
#include "usb/UIDC2.h"
#include "usb/USB_Group.h"

using namespace zevra_test;

namespace {

// Advances by one character after a hit, so overlapping matches count: "\n\n" occurs twice in
// "\n\n\n".
size_t occurrences(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
}

// What op holds after a successful ini_sn. Bit 1 sets it apart from a successful search by
// category, which ends with 0x30000001; bit 0 is clear when a search opened nothing.
constexpr uint32_t OPEN_BY_SN = 0x30000003;  // bits 0, 1, 28, 29

// Makes one module leave the bus as soon as another receives a command, so a
// search meets a listed module that can no longer be opened.
struct Vanish {
    // Matched by address, so it must point at a module of the bus currently set up.
    Sim::Virtual_Module* when_asked = nullptr;
    Sim::Virtual_Module* target = nullptr;
} g_vanish;
// Works once per arming. With g_vanish empty no module's address equals the null when_asked, so
// the handler does nothing in tests that never arm it.
void vanish_on_request(Sim::Virtual_Module& m, const uint8_t*, size_t) {
    if (&m != g_vanish.when_asked || !g_vanish.target) return;
    g_vanish.target->detach();
    // Disarms, so later commands to the same module detach nothing and no pointers into this bus
    // are left for the next one.
    g_vanish = Vanish();
}
// Hooked in at namespace scope rather than by a test, so a test switches it on only by filling
// g_vanish.
ZEVRA_SIM_EP1_OBSERVER(vanish_on_request);

TEST(Discovery, ini_sn_opens_the_module_with_that_serial_number) {
    // Locals are destroyed in reverse order: usb goes before the bus it talks to, and the bus
    // before the directory that holds the log.
    Scratch_Dir dir;
    Sim_Bus bus("AWG_KE:3,AWG_KE:7");
    USB::UIDC2 usb;
    usb.ini_sn(0x100, 7);
    EXPECT_TRUE(usb.is_device_exist());
    EXPECT_EQ(usb.op, OPEN_BY_SN);
    EXPECT_EQ(usb.my_sn, 7u);
    EXPECT_EQ(usb.di.sn, 7u);
    EXPECT_EQ(usb.di.name, "AWG_KE");
    EXPECT_EQ(usb.di.cat, 1u);
    EXPECT_EQ(usb.di.subcat, 5u);
    EXPECT_EQ(usb.di.aux, 1u);
    EXPECT_EQ(usb.fw_name, "AWG_KE Firmware");
    EXPECT_EQ(usb.fw_alias, "Zevra");
    EXPECT_EQ(usb.fw_ver, 1u);
    EXPECT_EQ(usb.fw_subver, 2u);

    const std::string m = usb.get_usb_message();
    EXPECT_EQ(
        m.rfind("ini_sn( 0100, 7 )\nTotally 2 Devices\nWalk 0 device, VID:5168 PID:0100\n", 0), 0u)
        << m;
    // One block for each module walked: serial number 3, which is turned down, and 7, which is
    // opened.
    EXPECT_EQ(occurrences(m, "\n\n---- Device Info ----\n\n"), 2u);
    EXPECT_NE(m.find("SN          : 3\nSN: 3\nWalk 1 device, VID:5168 PID:0100\n"),
              std::string::npos)
        << m;
    EXPECT_NE(m.find("SN          : 7\nSN: 7\nFound Device_VID5168_PID0100\n\n\n---- Firmware Info "
                     "----\n\n"),
              std::string::npos)
        << m;
    EXPECT_NE(m.find("Firmware Name    : AWG_KE Firmware\nFirmware Version : V1.2\n"
                     "Firmware Alias   : Zevra\nFirmware AUX code: 0\n"),
              std::string::npos)
        << m;
    // The module passed over really was asked and then let go.
    EXPECT_FALSE(bus.module(3).received().empty());

    // The log gets the separator, how the bus was read, then the whole
    // message and the separator again.
    const std::string sep =
        "\n//=================================================================\n\n";
    // Read while usb is still alive, so the text must have reached the file by the end of the
    // search, not only when the object is destroyed.
    const std::string log = read_file(dir.file("usb_phy.log"));
    EXPECT_NE(log.find(sep + "Bus: virtual bus: 2 modules\n" + m + sep), std::string::npos) << log;
}

TEST(Discovery, searches_that_find_nothing) {
    Scratch_Dir dir;
    Sim_Bus bus("AWG_KE:0,DSM_KB:1");
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*search)(USB::UIDC2&);
        const char* message_end;
    } cases[] = {
        {"serial number not attached", [](USB::UIDC2& u) { u.ini_sn(0x100, 9); },
         "Device PID0100 SN:9 not found!!\n"},
        {"serial number above 255 never matches", [](USB::UIDC2& u) { u.ini_sn(0x100, 256); },
         "Device PID0100 SN:256 not found!!\n"},
        {"product id not attached", [](USB::UIDC2& u) { u.ini(0x102, -1, 0); },
         "Device PID0102 not found!!\n"},
        {"category does not match", [](USB::UIDC2& u) { u.ini(0x101, 4, 0); },
         "Device PID0101 not found!!\n"},
    };
    for (const Case& c : cases) {
        USB::UIDC2 usb;
        c.search(usb);
        EXPECT_FALSE(usb.is_device_exist()) << c.what;
        EXPECT_FALSE(usb.device_exist()) << c.what;
        // A failed search fills in this phrase, whereas kill and ini_generic leave the firmware
        // texts empty.
        EXPECT_EQ(usb.fw_name, "No Zevra Firmware") << c.what;
        EXPECT_EQ(usb.fw_alias, "No Zevra Firmware") << c.what;
        EXPECT_EQ(usb.fw_ver + usb.fw_subver + usb.fw_cat + usb.fw_aux, 0u) << c.what;
        EXPECT_TRUE(usb.op & USB::OP_MESSAGE) << c.what;
        const std::string m = usb.get_usb_message();
        // Must stop the test here: with a shorter message the subtraction below would wrap around
        // and substr would throw.
        ASSERT_GE(m.size(), std::strlen(c.message_end)) << c.what;
        EXPECT_EQ(m.substr(m.size() - std::strlen(c.message_end)), c.message_end) << c.what;
    }
    // A module with the right ids was passed over in the last case only.
    USB::UIDC2 usb;
    // Repeats the last case on a fresh object to read op. Bit 0 is clear because nothing was
    // opened; the matching category search elsewhere in these tests ends with 0x30000001.
    usb.ini(0x101, 4, 0);
    EXPECT_EQ(usb.op, 0x30000000u);
}

TEST(Discovery, a_listed_module_that_cannot_be_opened_is_passed_by) {
    Scratch_Dir dir;
    // Its replies would read as zeros: serial number 0, category 0, aux 0.
    struct Case {
        const char* what;
        std::function<void(USB::UIDC2&)> search;
    } cases[] = {
        {"ini_sn for serial number 0", [](USB::UIDC2& u) { u.ini_sn(0x100, 0); }},
        {"ini for category 0, aux 0", [](USB::UIDC2& u) { u.ini(0x100, 0, 0); }},
    };
    for (const Case& c : cases) {
        // The order of the entries matters. Module 3 is walked first, and the first command it
        // gets removes module 0, which is already in the list of the running search.
        Sim_Bus bus("AWG_KA:3,AWG_KE:0");
        // Armed again in each round, since the handler clears g_vanish when it fires and each
        // round sets up its own bus.
        g_vanish = {&bus.module(3), &bus.module(0)};
        USB::UIDC2 usb;
        c.search(usb);
        EXPECT_FALSE(usb.is_device_exist()) << c.what;
        EXPECT_FALSE(usb.device_exist()) << c.what;
        EXPECT_EQ(usb.fw_name, "No Zevra Firmware") << c.what;
        const std::string m = usb.get_usb_message();
        // The not-found line follows the walk line directly, with no device information between
        // them, so no reply of the missing module was taken as an identity.
        EXPECT_NE(m.find("Walk 1 device, VID:5168 PID:0100\nDevice PID0100"), std::string::npos)
            << c.what << "\n"
            << m;
        const std::string log = read_file(dir.file("usb_phy.log"));
        EXPECT_NE(log.find("Open device 1: virtual module left the bus\n"), std::string::npos)
            << c.what;
    }
    Sim_Bus bus("AWG_KA:3,AWG_KE:0");
    g_vanish = {&bus.module(3), &bus.module(0)};
    USB::USB_Group g;
    g.ini(0x100);
    // A module counted with a default serial number of 0 would make this 2.
    ASSERT_EQ(g.get_count(), 1u) << "no serial number for a module that was not asked";
    EXPECT_EQ(g.get_sn(0), 3u);
}

TEST(Discovery, ini_by_category_and_any_category) {
    Scratch_Dir dir;
    Sim_Bus bus("DSM_KB:1:fwaux=5,DSM_KD:2:fwaux=9");
    USB::UIDC2 any;
    // Category -1 takes any module and leaves the aux code out too: 0 is passed, yet the module
    // with fwaux=5 is opened.
    any.ini(0x101, -1, 0);
    EXPECT_EQ(any.di.sn, 1u) << "the first module walked, whatever its category";
    EXPECT_EQ(any.op, 0x20000001u);

    USB::UIDC2 by_cat;
    // Needs both category 3 and aux 9, so the walk goes past serial number 1 to the second module.
    by_cat.ini(0x101, 3, 9);
    EXPECT_EQ(by_cat.di.sn, 2u);
    EXPECT_EQ(by_cat.fw_aux, 9u);
    EXPECT_EQ(by_cat.op, 0x30000001u);
    const std::string m = by_cat.get_usb_message();
    EXPECT_EQ(m.rfind("Totally 2 Devices\n", 0), 0u);
    EXPECT_NE(m.find("Found Device_VID5168_PID0101\n"), std::string::npos);
    EXPECT_NE(m.find("SN          : 2\n"), std::string::npos)
        << "ini ends with the device information";
    EXPECT_NE(read_file(dir.file("usb_phy.log")).find("Totally 2 Devices\n"), std::string::npos)
        << "ini also logs the device count";
}

TEST(Discovery, found_line_names_vendor_5168_for_either_vendor_id) {
    Scratch_Dir dir;
    Sim_Bus bus("DSM_KB:4:vid=0x5555");
    USB::UIDC2 usb;
    usb.ini_sn(0x101, 4);
    ASSERT_TRUE(usb.is_device_exist());
    const std::string m = usb.get_usb_message();
    // The walk line shows the vendor id the module really reports, while the found line below has
    // 5168 as fixed text.
    EXPECT_NE(m.find("Walk 0 device, VID:5555 PID:0101\n"), std::string::npos);
    EXPECT_NE(m.find("Found Device_VID5168_PID0101\n"), std::string::npos);
}

TEST(Discovery, reconnect_repeats_the_search_that_opened) {
    Scratch_Dir dir;
    // Category search and first-module search would pick different modules.
    Sim_Bus bus("DSM_KB:1:fwaux=5,DSM_KD:2:fwaux=9");
    USB::UIDC2 by_cat;
    by_cat.ini(0x101, 3, 9);
    ASSERT_EQ(by_cat.di.sn, 2u);
    by_cat.reconnect();
    EXPECT_EQ(by_cat.di.sn, 2u);
    EXPECT_EQ(by_cat.cat, 3);
    EXPECT_EQ(by_cat.aux, 9);
    // The first line tells which search ran: a category search starts with the device count, a
    // serial number search with its own "ini_sn(" line.
    EXPECT_EQ(std::string(by_cat.get_usb_message()).rfind("Totally 2 Devices\n", 0), 0u);

    USB::UIDC2 by_sn;
    by_sn.ini_sn(0x101, 2);
    by_sn.reconnect();
    EXPECT_EQ(by_sn.op, 0x30000003u);
    EXPECT_EQ(by_sn.di.sn, 2u);
    EXPECT_EQ(std::string(by_sn.get_usb_message()).rfind("ini_sn( 0101, 2 )\n", 0), 0u);
}

TEST(Discovery, kill_closes_and_leaves_no_message_until_the_next_search) {
    Scratch_Dir dir;
    Sim_Bus bus("AWG_KA:3");
    USB::UIDC2 usb;
    usb.ini_sn(0x100, 3);
    // Set before kill, because the log lines checked below are written by kill itself.
    usb.op |= USB::OP_VERBOSE;
    usb.kill();
    EXPECT_FALSE(usb.is_device_exist());
    EXPECT_FALSE(usb.device_exist());
    EXPECT_EQ(usb.di.name, "");
    EXPECT_EQ(usb.fw_name, "");
    // Neither a report nor a cleanup may bring the message back after kill. On an object that was
    // not killed, cleanup leaves an empty message that can still be appended to.
    usb.report("lost\n");
    usb.cleanup();
    EXPECT_STREQ(usb.get_usb_message(), "");
    EXPECT_FALSE(usb.has_usb_message());
    // The search has already sent this module commands, which would spoil the check that nothing
    // arrives after kill.
    bus.module(3).clear_received();
    usb.cpu_command0(0x14);
    EXPECT_TRUE(bus.module(3).received().empty()) << "commands after kill go to no device";
    const std::string log = read_file(dir.file("usb_phy.log"));
    EXPECT_NE(log.find("USB_IDC::kill() => device exist\nUSB_IDC::kill() => device close\n"
                       "USB_IDC::kill() => di, di1 killed\nin USB_IDC kill, usb_message: "),
              std::string::npos)
        << log;
    // A killed object can be used again: a new search restores both the message and the device.
    usb.ini_sn(0x100, 3);
    EXPECT_TRUE(usb.has_usb_message());
    EXPECT_TRUE(usb.is_device_exist());
}

TEST(Discovery, cleanup_keeps_the_low_op_bits) {
    Scratch_Dir dir;
    Sim_Bus bus("AWG_KE:3,AWG_KE:7");
    USB::UIDC2 usb;
    usb.ini_sn(0x100, 7);
    // After the search op is 0x30000003, so this makes it 0xF000000F; cleanup then clears the high
    // bits and leaves 0x0000000F.
    usb.op |= 0xC000000Cu;
    usb.cleanup();
    EXPECT_EQ(usb.op, 0x0000000Fu);
    EXPECT_STREQ(usb.get_usb_message(), "");
    EXPECT_TRUE(usb.has_usb_message()) << "still a message to append to";
    usb.report("x\n");
    EXPECT_STREQ(usb.get_usb_message(), "x\n");
}

TEST(Discovery, ini_generic_finds_the_unprogrammed_microcontroller_or_not) {
    Scratch_Dir dir;
    // The number in "Walk N devices" is the length of the list being walked, not of the whole bus:
    // with AWG_KA and FX2 both attached it is 1, as only the generic list is used.
    struct Case {
        const char* bus;
        bool found;
        const char* message;
    } cases[] = {
        {"AWG_KA:1,FX2:0", true, "Walk 1 devices\nFound Cypress Device 8613_04B4\n"},
        // No FX2: the generic list is empty, so the programmed list is walked.
        {"AWG_KA:1", false, "Walk 1 devices\nWalk device 5168 0100\nCypress Device Not Found!!\n"},
        {"", false, "Walk 0 devices\nCypress Device Not Found!!\n"},
    };
    for (const Case& c : cases) {
        Sim_Bus bus(c.bus);
        USB::UIDC2 usb;
        usb.ini_generic();
        EXPECT_EQ(usb.is_device_exist(), c.found) << c.bus;
        EXPECT_EQ(usb.op, c.found ? 0x20000001u : 0x20000000u) << c.bus;
        EXPECT_STREQ(usb.get_usb_message(), c.message) << c.bus;
        // Product id and category stay at all ones and -1 whether or not a device was found, as
        // this search asks for neither.
        EXPECT_EQ(usb.pid, 0xFFFFFFFFu);
        EXPECT_EQ(usb.cat, -1);
        EXPECT_EQ(usb.fw_name, "") << "no identity is asked of an unprogrammed microcontroller";
    }
}

TEST(Discovery, identity_texts_end_at_byte_63) {
    Scratch_Dir dir;
    Sim_Bus bus("AWG_KE:7");
    // Changed before the search, because ini_sn reads these texts while it identifies the module.
    bus.module(7).identity().fw_name = std::string(70, 'N');
    bus.module(7).identity().name = std::string(20, 'D');
    bus.module(7).identity().alias = std::string(50, 'A');
    USB::UIDC2 usb;
    usb.ini_sn(0x100, 7);
    // The name of 70 letters uses up the reply after 59 of them, so nothing is left for the alias.
    EXPECT_EQ(usb.fw_name, std::string(59, 'N'));
    EXPECT_EQ(usb.fw_alias, "");
    EXPECT_EQ(usb.di.name, std::string(20, 'D'));
    // The device name fits whole, and the alias gets what remains: 63 - 5 - 20 = 38 of its 50
    // letters. The 5 are the bytes in front of the name.
    EXPECT_EQ(usb.di.alias, std::string(63 - 5 - 20, 'A'));
}

TEST(Discovery, message_is_cut_at_its_capacity) {
    Scratch_Dir dir;
    Sim_Bus bus("AWG_KE:7");
    const std::string chunk(1000, 'x');
    USB::UIDC2 usb;
    usb.ini_sn(0x100, 7);
    // 70,000 characters on top of the search text, enough to pass the capacity. The surplus is
    // dropped and one byte stays reserved for the terminating zero.
    for (int i = 0; i < 70; i++) usb.report(chunk.c_str());
    EXPECT_EQ(std::strlen(usb.get_usb_message()), USB::USB_MESSAGE_CAPACITY - 1);
    // The same object now has to follow the limit of the generic search, so the capacity depends
    // on the latest search and not on the object.
    usb.ini_generic();
    for (int i = 0; i < 20; i++) usb.report(chunk.c_str());
    EXPECT_EQ(std::strlen(usb.get_usb_message()), USB::USB_MESSAGE_CAPACITY_GENERIC - 1);
}

TEST(Discovery, a_vanished_module_fails_silently_until_reconnect) {
    Scratch_Dir dir;
    Sim_Bus bus("AWG_KE:7");
    USB::UIDC2 usb;
    usb.ini_sn(0x100, 7);
    Sim::Virtual_Module& m = bus.module(7);
    m.detach();
    usb.cpu_command0(0xFF);
    uint8_t reply[64];
    // Filled with a non-zero pattern so that the zeros checked below prove the failed read cleared
    // the whole buffer.
    std::memset(reply, 0xEE, sizeof reply);
    usb.read_EP1(reply);
    for (uint8_t b : reply) ASSERT_EQ(b, 0);
    EXPECT_TRUE(usb.is_device_exist()) << "nothing watches removal";
    const std::string log = read_file(dir.file("usb_phy.log"));
    EXPECT_NE(log.find("EP1OUT: failed, TRANSFER_NO_DEVICE\n"), std::string::npos) << log;
    EXPECT_NE(log.find("EP1IN: failed, TRANSFER_NO_DEVICE\n"), std::string::npos) << log;

    // A long run of failures is logged up to a limit, then once summarised.
    for (int i = 0; i < 40; i++) usb.cpu_command0(0x14);
    const std::string flood = read_file(dir.file("usb_phy.log"));
    // The pattern matches both directions. The EP1OUT and EP1IN failures above count towards the
    // run, so 14 of the 40 commands are still logged and the other 26 are covered by the single
    // summary line.
    EXPECT_EQ(occurrences(flood, ": failed, TRANSFER_NO_DEVICE\n"), 16u);
    EXPECT_EQ(
        occurrences(
            flood,
            "16 transfers failed in a row; further failures are not logged until one succeeds\n"),
        1u);

    m.attach();
    usb.cpu_command0(0x14);
    // {0x14, 0x00} is what the module records for cpu_command0(0x14), as the last check shows; its
    // absence means the command never arrived, although the module is back on the bus.
    EXPECT_NE(m.last_ep1(), (std::vector<uint8_t>{0x14, 0x00})) << "the old handle stays dead";
    usb.reconnect();
    ASSERT_TRUE(usb.is_device_exist());
    usb.cpu_command0(0x14);
    EXPECT_EQ(m.last_ep1(), (std::vector<uint8_t>{0x14, 0x00}));
}

TEST(Discovery, debugdump_sections) {
    Scratch_Dir dir;
    Sim_Bus bus("AWG_KE:7");
    USB::UIDC2 usb;
    usb.ini_sn(0x100, 7);
    // Opened by a relative name but read back through dir.file, so this relies on the scratch
    // directory being the working directory.
    FILE* f = std::fopen("dump.txt", "w");
    ASSERT_NE(f, nullptr);
    usb.debugdump(f);
    // Closed before reading, or the end of the dump could still sit in the stream's buffer.
    std::fclose(f);
    const std::string d = read_file(dir.file("dump.txt"));
    // The sections are nested: USB_IDC encloses USBX, which encloses USB_DEVICE_INFO, and the end
    // lines come in the reverse order.
    const char* order[] = {
        "USB_IDC::\n",   "fw_name",         "usb_message",         "my_sn",
        "USBX::\n",      "EP8_batch_count", "USB_DEVICE_INFO::\n", "End of USB_DEVICE_INFO\n",
        "End of USBX\n", "End of USB_IDC\n"};
    size_t at = 0;
    for (const char* key : order) {
        // Each search starts where the previous key was found, so a key that appears only earlier
        // in the dump counts as missing.
        size_t next = d.find(key, at);
        ASSERT_NE(next, std::string::npos) << key << "\n" << d;
        at = next;
    }
}

TEST(Group, lists_the_serial_numbers_of_one_product) {
    Scratch_Dir dir;
    Sim_Bus bus("AWG_KA:5,DSM_KB:1,AWG_KE:9,AWG_KB:2");
    USB::USB_Group g;
    g.ini(0x100);
    ASSERT_EQ(g.get_count(), 3u);
    // The numbers keep the order of the bus and are not sorted: 5, 9, 2. DSM_KB is skipped here,
    // yet it is included in the total of 4 in the report.
    EXPECT_EQ(g.get_sn(0), 5u);
    EXPECT_EQ(g.get_sn(1), 9u);
    EXPECT_EQ(g.get_sn(2), 2u);
    // An index past the end gives 0, which is also a valid serial number, so a caller has to go by
    // get_count.
    EXPECT_EQ(g.get_sn(3), 0u);
    EXPECT_EQ(g.get_report().rfind(
                  "USB_Group -> Totally 4 Devices\nWalk 0 device, VID:5168 PID:0100\n", 0),
              0u);
    EXPECT_EQ(occurrences(g.get_report(), "---- Device Info ----"), 3u);
    // A second search appends its three serial numbers to the first three, even though they are
    // the same modules.
    g.ini(0x100);
    EXPECT_EQ(g.get_count(), 6u) << "serial numbers stay until kill";
    g.kill();
    EXPECT_EQ(g.get_count(), 0u);
}

TEST(Group, keeps_the_first_128_modules) {
    Scratch_Dir dir;
    std::string entries;
    // Builds "WM_KA:0,WM_KA:1,...,WM_KA:129", so each module's serial number equals its position
    // on the bus.
    for (int i = 0; i < 130; i++)
        entries += (i ? "," : "") + std::string("WM_KA:") + std::to_string(i);
    Sim_Bus bus(entries);
    USB::USB_Group g;
    g.ini(0x0002);
    EXPECT_EQ(g.get_count(), 128u);
    // The last entry kept is the 128th module walked; 128 and 129 are dropped, and no earlier one
    // is pushed out.
    EXPECT_EQ(g.get_sn(127), 127u);
    // With this many modules the report overflows as well and is cut one short of its capacity.
    EXPECT_EQ(g.get_report().size(), USB::USB_Group::REPORT_CAPACITY - 1);
}

}  // namespace
