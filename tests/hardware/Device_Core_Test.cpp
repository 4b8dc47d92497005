// The device core against the virtual module: stored-waveform records, the
// EEPROM signature slots, the module requests, the LCD and the log renaming.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "hardware/Stored_Waveform.h"
#include "signature/SIGNATURE.h"
#include "sim/Sim_Device_Core.h"
#include "sim/Sim_FX2.h"
#include "sim/Sim_FPGA.h"
#include "support/Core_Fixture.h"

namespace zevra_test {
namespace {

using Lines = std::vector<std::string>;

// Adds to the core fixture the endpoint-1 packets as bytes, for tests that pick out fields at
// offsets, and one filled-in waveform shared by the stored-record tests.
class Device_Core : public Core_Fixture {
  protected:
    // The endpoint-1 packets as raw bytes.
    std::vector<std::vector<uint8_t>> raw_ep1() const {
        // Other kinds of transfer are left out, so a packet's index counts endpoint-1 packets
        // only.
        std::vector<std::vector<uint8_t>> out;
        for (const Sim::Received& r : vm->received())
            if (r.kind == Sim::Received::EP1) out.push_back(r.data);
        return out;
    }
    // The values differ from field to field, so two swapped fields cannot pass. Some are wider
    // than their place in the record on purpose: loop_count 0x1FF must be stored as 0xFF.
    void set_up_waveform() {
        MOL::Waveform::WF& wf = *dev->wave.wf;
        wf.code = 0x21;
        wf.data_length = 0x12345;
        wf.delay = 0x77;
        for (int i = 0; i < 3; ++i) {
            wf.markers[i].start = 0x100u * (i + 1);
            wf.markers[i].width = 0x10u + i;
        }
        wf.RESET_T1 = 0xABCDE;
        wf.RESET_T2 = 5;
        wf.RESET_T3 = 3;
        wf.chirp1 = 0x11223344;
        wf.chirp2 = 0x2000000;
        wf.chirp3 = 0xDEADBEEF;
        dev->wave.Clock = 2.5e9;
        dev->asic.intnp_delay = 0x1234;
        dev->module.loop_count = 0x1FF;
        for (int i = 0; i < 8; ++i) dev->module.cntrl[i] = static_cast<uint8_t>(0xC0 + i);
        // Planted in the module, not the host: the record takes this register's value by reading
        // it over USB and keeps only 0xFF & 0x0C = 0x0C.
        vm->state<Sim::Sim_FPGA>().sfr[43] = 0xFF;
    }
};

// Reads n bytes from offset at, least significant first: the control bytes C0 C1 C2 C3 come back
// as 0xC3C2C1C0.
uint32_t field(const std::vector<uint8_t>& p, size_t at, size_t n) {
    return MOL::packet_field(p.data(), at, n);
}

TEST_F(Device_Core, stored_waveform_packets) {
    set_up_waveform();
    // These pack into bytes 48 to 51 as 2B, 3A, 2 | 1 << 2 = 06 and 1 | 1 << 2 | 1 << 3 = 0D,
    // which read together as 0x0D063A2B.
    MOL::SIGNATURE sgn;
    sgn.vref = 0x2B;
    sgn.datan = 0x3A;
    sgn.sel = 2;
    sgn.ate = 1;
    sgn.rsel = 1;
    sgn.resel = 0;
    sgn.sesel = 1;
    sgn.dll = 1;
    dev->common.signature = &sgn;
    clear();

    dev->eprom_waveform_set(3);
    auto p = raw_ep1();
    // CA 18 2B 00 reads the hardware-control byte first.
    ASSERT_EQ(p.size(), 4u);
    // The register number 43 is 0x2B. The read comes before the store command, so the two record
    // packets directly follow the command that announces them.
    EXPECT_EQ(p[0], (std::vector<uint8_t>{0xCA, 0x18, 43, 0x00}));
    // The third byte is the record number passed to eprom_waveform_set.
    EXPECT_EQ(p[1], (std::vector<uint8_t>{0xC8, 0xF0, 0x03, 0x00}));
    const auto& a = p[2];
    const auto& b = p[3];
    ASSERT_EQ(a.size(), 64u);
    ASSERT_EQ(b.size(), 64u);
    struct Field {
        const std::vector<uint8_t>* packet;
        size_t at, n;
        uint32_t value;
    } fields[] = {
        {&a, 0, 1, 25},  // 2.5 GHz * 1.001 / 100 MHz = 25.025
        {&a, 1, 2, 0xAA55},
        {&a, 3, 2, 0x21},
        {&a, 5, 3, 0x12345},
        {&a, 8, 3, 0x7FF0},  // uPage size of the page manager
        {&a, 11, 3, 0x77},
        {&a, 14, 3, 0x100},
        {&a, 17, 3, 0x10},
        {&a, 20, 3, 0x200},
        {&a, 23, 3, 0x11},
        {&a, 26, 3, 0x300},
        {&a, 29, 3, 0x12},
        {&a, 32, 2, 0x1234},
        {&a, 34, 1, 0x0C},  // register 43 AND 0x0C
        {&a, 35, 1, 0xFF},  // loop count, low 8 bits
        {&a, 36, 4, 0},
        {&a, 40, 4, 0},
        {&a, 44, 4, 0},
        {&a, 48, 4, 0x0D063A2B},  // vref, datan, sel | ate << 2, rsel | sesel << 2 | dll << 3
        {&a, 52, 4, 0},
        {&a, 56, 4, 0xC3C2C1C0},
        {&a, 60, 4, 0xC7C6C5C4},
        {&b, 0, 3, 0xABCDE},
        {&b, 3, 3, 5},
        {&b, 6, 3, 3},
        {&b, 9, 4, 0x11223344},
        {&b, 13, 4, 0x2000000},
        {&b, 17, 4, 0xDEADBEEF},
    };
    for (const Field& f : fields)
        EXPECT_EQ(field(*f.packet, f.at, f.n), f.value) << "byte " << f.at;
    // The last field, chirp3, takes bytes 17 to 20; the rest of the packet must be zero and not
    // leftovers.
    for (size_t i = 21; i < 64; ++i) EXPECT_EQ(b[i], 0) << "packet 2 byte " << i;
}

TEST_F(Device_Core, stored_waveform_without_fpga_sends_zero_hardware_control) {
    set_up_waveform();
    // With the flag down the register must not be read at all, even though the simulated one still
    // holds 0xFF.
    dev->fpga.is_fpga_exist = false;
    clear();
    dev->eprom_waveform_set(0);
    auto p = raw_ep1();
    // Without the read every index moves down by one: p[0] is the command and p[1] the first half
    // of the record.
    ASSERT_EQ(p.size(), 3u);  // no register read
    EXPECT_EQ(p[0], (std::vector<uint8_t>{0xC8, 0xF0, 0x00, 0x00}));
    EXPECT_EQ(p[1][34], 0);
    for (size_t i = 48; i < 56; ++i) EXPECT_EQ(p[1][i], 0) << i;  // no signature current
}

TEST_F(Device_Core, stored_waveform_round_trip_and_load) {
    set_up_waveform();
    // Stores through the command parser, then clears the packets and the log, so that what follows
    // can only come from the read.
    dev->parser("%eprom_set 4");
    clear();
    EXPECT_EQ(dev->parser("%eprom_get 4"), 1);
    // The request alone is listed here; the record that comes back is checked through the text it
    // prints.
    EXPECT_EQ(wire(), (Lines{"C8 F1 04 00"}));
    // Numbers are printed in hexadecimal, so the clock step 25 shows as 19. The signature is all
    // zeros because none was current when the record was stored.
    std::string expected =
        "EPROM Waveform [4]\n"
        "Clock:         19\n"
        "ID:            AA55\n"
        "CODE:          21  \n"
        "DATA LENGTH:   12345 \n"
        "INTNP DELAY:   1234\n"
        "MEMORY_DEPTH:  7FF0  \n"
        "DELAY:         77    \n"
        "MARKER1_START: 100   \n"
        "MARKER1_WIDTH: 10    \n"
        "MARKER2_START: 200   \n"
        "MARKER2_WIDTH: 11    \n"
        "MARKER3_START: 300   \n"
        "MARKER3_WIDTH: 12    \n"
        "HW_CONTROL:    C \n"
        "LOOP_COUNT:    FF\n"
        "Signature::     00 00 00 00 00 00 00 00\n"
        "Contrtol::      C0 C1 C2 C3 C4 C5 C6 C7\n"
        "RESET_T1:      ABCDE \n"
        "RESET_T2:      5     \n"
        "RESET_T3:      3     \n"
        "F1:            11223344\n"
        "F2:            2000000 \n"
        "F3:            DEADBEEF\n";
    // The whole dump is searched as one string, so an extra line, a changed order or different
    // padding within it fails.
    EXPECT_TRUE(contains_in_order(log_text(), {expected})) << log_text();

    clear();
    EXPECT_EQ(dev->parser("%eprom_load 4"), 1);
    EXPECT_EQ(wire(), (Lines{"C8 F2 04 00 00"}));
    EXPECT_EQ(Sim::signature_slots(*vm).loaded_record, 4);
    // This text is what the module reports after loading. The data length 0x12345 needs three
    // pages of 0x7FF0, and of the delay 0x1234 only the low byte, 34, appears.
    std::string load =
        "\nEPROM Waveform [4] Load Read Back\n"
        "F1:            11223344\n"
        "F2:            2000000 \n"
        "F3:            DEADBEEF\n"
        "DELAY:         77      \n"
        "Data Length:   12345 \n"
        "Marker Start:  100   \n"
        "Marker Width:  10    \n"
        "Eprom Index:   4       \n"
        "Page Count:    3 \n"
        "NP Delay:      34\n";
    EXPECT_TRUE(contains_in_order(log_text(), {load})) << log_text();
}

TEST_F(Device_Core, signature_slot_numbering) {
    struct Case {
        double clock;
        uint32_t slot, aux_address;
    } cases[] = {
        {2.0e9, 20, 0x8280}, {2.5e9, 25, 0x8320},   {1.55e9, 15, 0x81E0},
        {99.9e6, 0, 0x8000}, {12.7e9, 127, 0x8FE0}, {-1.0, 0, 0x8000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MOL::Module_Common::signature_slot(c.clock), c.slot) << c.clock;
        EXPECT_EQ(MOL::Module_Common::signature_aux_address(c.clock), c.aux_address) << c.clock;
    }

    // The update takes its slot from module_0's clock at the time of the call: 20 is sent as 14
    // and 25 as 19 in hexadecimal. The module keeps the later one.
    dev->module_0.module_clock = 2.0e9;
    dev->common.eprom_signature_update();
    dev->module_0.module_clock = 2.5e9;
    dev->common.eprom_signature_update();
    EXPECT_EQ(wire(), (Lines{"C8 F7 14", "C8 F7 19"}));
    EXPECT_EQ(Sim::signature_slots(*vm).applied_slot, 25);
}

TEST_F(Device_Core, signature_slots_round_trip) {
    const uint8_t slot8[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    uint8_t aux32[32];
    for (int i = 0; i < 32; ++i) aux32[i] = static_cast<uint8_t>(0xA0 + i);

    // The two parts travel differently: the 8 bytes as an endpoint-1 packet with the slot number,
    // the 32 bytes as a control transfer with the address as its value. wire() therefore shows
    // only the first, and the second is fetched from the received list.
    dev->common.eprom_signature_set(2.0e9, slot8);
    dev->common.eprom_signature_aux_set(2.5e9, aux32);
    EXPECT_EQ(wire(), (Lines{"C8 F5 14 01 02 03 04 05 06 07 08"}));
    const Sim::Received& ctrl = vm->received().back();
    ASSERT_EQ(ctrl.kind, Sim::Received::CONTROL);
    EXPECT_EQ(ctrl.setup.request, 0xA9);
    EXPECT_EQ(ctrl.setup.value, 0x8320);
    EXPECT_EQ(ctrl.data, std::vector<uint8_t>(aux32, aux32 + 32));

    clear();
    uint8_t got8[8] = {0}, got32[32] = {0};
    // 2.05 GHz falls into the same slot 20 as the 2.0 GHz used for writing, so it must return the
    // same bytes.
    dev->common.eprom_signature_get(2.05e9, got8);
    dev->common.eprom_signature_aux_get(2.5e9, got32);
    // The auxiliary read names its address 0x8320 low byte first, as 20 83.
    EXPECT_EQ(wire(), (Lines{"C8 F6 14 00 00 00 00 00 00 00 00", "E6 03 20 83 00"}));
    EXPECT_EQ(0, std::memcmp(got8, slot8, 8));
    EXPECT_EQ(0, std::memcmp(got32, aux32, 32));

    // Another slot reads back what it holds (nothing yet).
    dev->common.eprom_signature_get(2.1e9, got8);
    for (uint8_t b : got8) EXPECT_EQ(b, 0);
}

TEST_F(Device_Core, signature_record_goes_into_both_forms) {
    MOL::SIGNATURE sgn;
    sgn.vref = 0x44;
    sgn.ldd_duty = 0x12;
    sgn.ldd_oc = 0x34;
    uint8_t want8[8] = {0}, want32[32] = {0};
    // The expected bytes come from the record's own packing; the test is about where they end up,
    // not about their layout.
    sgn.pack_eprom(want8);
    sgn.pack_eprom_aux(want32);
    dev->module_0.module_clock = 3.0e9;
    dev->common.signature = &sgn;
    dev->common.eprom_signature_set();
    // 3.0 GHz selects slot 30 for the 8-byte form and 0x8000 + 32 * 30 = 0x83C0 for the 32-byte
    // one.
    EXPECT_EQ(0, std::memcmp(Sim::signature_slots(*vm).slot[30], want8, 8));
    const std::vector<uint8_t>& boot = vm->state<Sim::FX2_State>().boot;
    // Fatal, because the comparison below reads up to the end of block 30, which is the start of
    // block 31.
    ASSERT_GE(boot.size(), 0x8000u + 32 * 31);
    EXPECT_EQ(0, std::memcmp(boot.data() + 0x8000 + 32 * 30, want32, 32));

    clear();
    // With no current signature the call must send nothing at all, rather than store an empty
    // record.
    dev->common.signature = nullptr;
    dev->common.eprom_signature_set();
    EXPECT_TRUE(vm->received().empty());
}

TEST_F(Device_Core, module_requests_and_aux_page_reset_line) {
    dev->common.module_bootup();
    EXPECT_EQ(wire(), (Lines{"E6 06 00"}));

    // The line is bit 3 of register 17 and works inverted: on clears it, off sets it. 0xFF turns
    // into 0xF7 and 0x00 into 0x08, with the other seven bits left as they were.
    struct Case {
        uint8_t before;
        bool on;
        uint8_t after;
    } cases[] = {{0xFF, true, 0xF7}, {0x00, false, 0x08}, {0x08, true, 0x00}, {0xF7, false, 0xFF}};
    for (const Case& c : cases) {
        clear();
        vm->state<Sim::Sim_FPGA>().sfr[17] = c.before;
        dev->common.aux_upage_reset_set(c.on);
        EXPECT_EQ(vm->state<Sim::Sim_FPGA>().sfr[17], c.after);
        // A read of register 17 (hexadecimal 11) and then one write: the old value has to be
        // fetched first, or the other bits would be lost.
        ASSERT_EQ(wire().size(), 2u);
        EXPECT_EQ(wire()[0], "CA 18 11 00");
    }
}

TEST_F(Device_Core, lcd_writes_through_registers_23_and_24) {
    dev->common.module_lcd_ini();
    dev->common.module_lcd_write(1, "AB");
    EXPECT_TRUE(vm->received().empty());  // no display: nothing happens

    dev->common.lcd_exist_set(true);
    dev->common.module_lcd_ini();
    Lines data;
    // Picks the writes to register 24 (hexadecimal 18) out of the traffic and keeps their data
    // byte, which follows the nine characters of the prefix. The writes to register 23 in between
    // are skipped.
    for (const std::string& p : wire())
        if (p.rfind("CA 17 18 ", 0) == 0) data.push_back(p.substr(9, 2));
    // The order and the repeated 30 are part of what is checked: the display must receive these
    // eight bytes one after another.
    EXPECT_EQ(data, (Lines{"30", "30", "30", "38", "08", "01", "0C", "06"}));
    EXPECT_EQ(vm->state<Sim::Sim_FPGA>().sfr[23] & 0x0F, 0x08);

    clear();
    dev->common.module_lcd_write(1, "AB");
    data.clear();
    for (const std::string& p : wire())
        if (p.rfind("CA 17 18 ", 0) == 0) data.push_back(p.substr(9, 2));
    EXPECT_EQ(data, (Lines{"C0", "41", "42"}));
    EXPECT_EQ(vm->state<Sim::Sim_FPGA>().sfr[23] & 0x07, 0x01);
}

}  // namespace
}  // namespace zevra_test

namespace zevra_test {
namespace {

TEST_F(Device_Core, redirect_by_sn_renames_the_logs) {
    dev->command_log_open("AWG_module_API.log", "AWG Generic API Log File initiated!!\n");
    dev->module_0.assign_module_name("AWG_KA");
    dev->log.log_report("before\n");
    dev->log.log_off();  // renaming switches the log on again
    // Taken before the redirect, since the new API log must contain this same text; an empty
    // report would make that comparison say nothing.
    const std::string usb_report = dev->usb.get_usb_message();
    ASSERT_FALSE(usb_report.empty());

    dev->redirect_by_sn();

    // The old log gets a last line naming its successor, so a reader who opens it can follow. The
    // new name is the module name, the serial number 5 padded to three digits, and the log's own
    // ending.
    EXPECT_EQ(
        read_file("AWG_module_API.log"),
        "AWG Generic API Log File initiated!!\nLog has been redirected to AWG_KA_SN005_API.log\n");
    EXPECT_TRUE(file_exists("AWG_KA_SN005_usb_phy.log"));
    EXPECT_NE(read_file("uPage_Manager.log")
                  .find("Log file has been redirected to AWG_KA_SN005_uPage_Manager.log\n"),
              std::string::npos);
    EXPECT_TRUE(file_exists("AWG_KA_SN005_uPage_Manager.log"));
    std::string old_function = read_file(std::string(FUNCTION_LOG) + ".log");
    // The redirect line is there although the log was switched off just before, so the switching
    // on happens before that line is written.
    EXPECT_EQ(old_function, "before\nRedirect to AWG_KA_SN005_function\n");

    dev->log.log_report("after\n");
    EXPECT_EQ(read_file("AWG_KA_SN005_function.log"), "after\n");
    EXPECT_EQ(read_file("AWG_KA_SN005_API.log"),
              "USB Initialization Report:\n" + usb_report + "\nModule Name: AWG_KA\nSN:5\n");
    // The message channel has a fixed size and gives up one byte to the terminating zero, so a
    // long report is cut there while the log file keeps all of it.
    EXPECT_EQ(std::string(dev->message.Message_usb_get()),
              usb_report.substr(0, MOL::Message_Center::CHANNEL_SIZE - 1));

    // The clock module now reaches the module.
    clear();
    dev->clock_module.set_channel(5);
    EXPECT_EQ(wire(), (Lines{"FB 60 04 03 00 00 05 00"}));
}

}  // namespace
}  // namespace zevra_test

namespace zevra_test {
namespace {

TEST_F(Device_Core, debug_dumps) {
    const uint32_t data[2] = {5, 0xABCDEF};
    const uint32_t control[2] = {1, 6};
    // Fills channel 1 only. Each entry should be printed with its index, the data as eight
    // hexadecimal digits and the control value, while channel 0 must not appear.
    dev->common.bulk_dump(1, data, control, 2);
    dev->module_0.assign_module_name("AWG_KA");
    {
        FILE* f = std::fopen("dump.txt", "w");
        ASSERT_NE(f, nullptr);
        dev->debugdump(f);
        dev->module_0.debugdump(f);
        dev->fpga_usb.debugdump(f);
        // The file has to be closed before it is read back, as buffered text might not have
        // reached it yet.
        std::fclose(f);
    }
    std::string text = read_file("dump.txt");
    // The interpreter's own section, then the components in their order.
    EXPECT_TRUE(contains_in_order(
        text, {"MOL_Common_Parser::\n", "op", "End of MOL_Common_Parser\n\n", "uPage_Manager::\n",
               "FW_ASIC::\n", "Module::\n", "Module_FPGA::\n", "Common_ENV::\n",
               "Module_Common::\n", "memory_dump", "dump_directory", "data_length_offset",
               "\tUSER_DATA[1]\n", "\t\t       0 00000005 1\n", "\t\t       1 00ABCDEF 6\n",
               "End of Module_Common\n\n", "WAVEFORM::\n", "USB"}))
        << text;
    EXPECT_EQ(text.find("USER_DATA[0]"), std::string::npos);
    EXPECT_TRUE(contains_in_order(
        text, {"Module_0::\n", "version_app", "version_asic",
               "\t                     module_name AWG_KA\n", "module_id", "module_id_sub",
               "module_build", "module_build_sub", "module_clock", "End of Module_0\n",
               "Module_FPGA_USB::\n", "Module_EPROM::\n", "Module_Debug::\n",
               "End of Module_FPGA_USB\n"}))
        << text;

    // The aggregate's debug readout: the debug component's reads, then the
    // USB-CPU message request.
    clear();
    dev->fpga_usb.module_debug();
    Lines w = wire();
    ASSERT_FALSE(w.empty());
    // Only the first two bytes are compared: they tell which request opens the readout and which
    // one ends it.
    EXPECT_EQ(w.front().substr(0, 5), "E6 00");
    EXPECT_EQ(w.back().substr(0, 5), "E6 04");
}

TEST_F(Device_Core, command_log_in_the_working_directory_or_the_log_folder) {
    // The folder is created first, and a failure stops the test, because the first log is to be
    // opened inside it.
    ASSERT_EQ(mkdir("logs", 0755), 0);
    MOL::log_folder_store("logs");
    // The last argument sends the log to the log folder. The second open leaves it out and lands
    // in the working directory, even though the folder is still set.
    dev->command_log_open("DSM2_Engine.log", "DSM Default Log File initiated!!\n", true);
    // Goes to whichever command log is open at this moment, so the line must be in the first file
    // and not in the second.
    dev->report_null_command("%x");
    dev->command_log_open("SYN_Engine.log", "SYN Default Log File initiated!!\n");
    // The folder setting is not part of dev, so it is put back for whatever runs later in the same
    // process.
    MOL::log_folder_store(".");
    EXPECT_EQ(read_file("logs/DSM2_Engine.log"),
              "DSM Default Log File initiated!!\nNULL Command %x\n");
    EXPECT_EQ(read_file("SYN_Engine.log"), "SYN Default Log File initiated!!\n");
    EXPECT_FALSE(file_exists("DSM2_Engine.log"));
}

// Other code leans on these values: a null signature makes the signature store do nothing, and the
// absent display makes the LCD calls silent until lcd_exist_set(true).
TEST_F(Device_Core, construction_defaults) {
    EXPECT_EQ(dev->progress, 100u);
    EXPECT_EQ(dev->op, 0u);
    EXPECT_EQ(dev->channel_select, 0);
    EXPECT_EQ(dev->module_0.module_name, "Unknown");
    EXPECT_EQ(dev->module_0.module_clock, 2.0e9);
    EXPECT_EQ(dev->common.version_asic, 0x396u);
    EXPECT_EQ(dev->common.dump_directory, ".");
    EXPECT_FALSE(dev->common.lcd_exist_get());
    EXPECT_EQ(dev->common.signature, nullptr);
    // The current waveform points at the object's own first entry from the start, so it can be
    // filled in without selecting one, as set_up_waveform does.
    EXPECT_EQ(dev->wave.wf, &dev->wave.store[0]);
}

}  // namespace
}  // namespace zevra_test
