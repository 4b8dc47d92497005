#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/Time_Source.h"
#include "firmware/FW_Info.h"
#include "firmware/FW_Installer.h"
#include "log/MY_LOG.h"
#include "sim/Sim.h"
#include "sim/Sim_FX2.h"
#include "sim/Sim_Handlers.h"
#include "support/Hex_Builder.h"
#include "support/Test_Support.h"
#include "usb/USB_IDC.h"
#include "usb/USB_Trace.h"

using namespace MOL;
using namespace zevra_test;

namespace {

struct Control {
    uint8_t request;
    uint16_t value;
    std::vector<uint8_t> data;
    bool operator==(const Control& o) const {
        return request == o.request && value == o.value && data == o.data;
    }
};

std::ostream& operator<<(std::ostream& os, const Control& c) {
    os << std::hex << "{" << int(c.request) << " @" << c.value << " n=" << std::dec << c.data.size()
       << "}";
    return os;
}

// The vendor requests a virtual module received (OUT only), in order.
std::vector<Control> controls(Sim::Virtual_Module* m) {
    // Request type 0x40 means vendor, host to device, addressed to the device; standard requests
    // and reads are left out, so binding or status traffic of those kinds cannot disturb a
    // comparison.
    std::vector<Control> out;
    for (const Sim::Received& r : m->received())
        if (r.kind == Sim::Received::CONTROL && r.setup.request_type == 0x40)
            out.push_back({r.setup.request, r.setup.value, r.data});
    return out;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class Installer : public ::testing::Test {
  protected:
    void TearDown() override { Sim::reset(); }
    // A fatal assertion leaves only this helper: after a bad entry string the test is marked
    // failed but its body runs on.
    void bus(const std::string& entries) {
        std::string error;
        ASSERT_TRUE(Sim::configure(entries, &error)) << error;
    }
    std::string installer_log() { return read_file(FW_Installer::LOG_NAME); }
    Scratch_Dir dir;
};

TEST_F(Installer, TwoPassesSplitAt0x2000AroundTheCpuReset) {
    const Control hold{0xA0, 0xE600, {1}}, release{0xA0, 0xE600, {0}};
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::vector<Control> sent;
    };
    const std::vector<Case> cases = {
        {"all below 0x2000",
         {hex_data(0x0000, {2, 3, 4}), hex_data(0x0010, {5}), hex_data(0x1FFF, {6}), hex_eof()},
         {hold, {0xA0, 0x0000, {2, 3, 4}}, {0xA0, 0x0010, {5}}, {0xA0, 0x1FFF, {6}}, release}},
        {"external records first",
         {hex_data(0x2000, {7, 8}), hex_data(0x0000, {1}), hex_data(0x3000, {9}),
          hex_data(0x1FFF, {6}), hex_eof()},
         {{0xA3, 0x2000, {7, 8}},
          {0xA3, 0x3000, {9}},
          hold,
          {0xA0, 0x0000, {1}},
          {0xA0, 0x1FFF, {6}},
          release}},
        {"only the end-of-file record", {hex_eof()}, {release}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bus("AWG_KE:7");
        write_file("fw.hex", hex_file(c.lines));
        FW_Installer inst;
        inst.ini(0x100, 7);
        ASSERT_TRUE(inst.connection().is_device_exist());
        Sim::Virtual_Module* m = Sim::find(7);
        m->clear_received();
        EXPECT_TRUE(inst.write_fw_ram("fw.hex"));
        EXPECT_EQ(controls(m), c.sent);
        EXPECT_EQ(inst.cpu_in_reset, 0);
        EXPECT_FALSE(inst.connection().is_device_exist());  // released for the re-enumeration
    }
}

TEST_F(Installer, RamLoadLogsEveryRecordAndBothSums) {
    bus("AWG_KE:7");
    const std::string a = hex_data(0x2000, {0xA1, 0xB2}), b = hex_data(0x0100, {0x0C, 0x0D, 0x0E});
    write_file("fw.hex", hex_file({a, b, hex_eof()}));
    FW_Installer inst;
    inst.ini(0x100, 7);
    inst.write_fw_ram("fw.hex");
    EXPECT_EQ(installer_log(), "Line:: " + a.substr(1) + "\nWriting 2 bytes at 2000 -> A1 B2 \n" +
                                   "Line:: " + b.substr(1) + "\nLine:: 00000001FF\n" +
                                   "\n\n2 (2) Bytes written. VR(A3) Done\n\n" +
                                   "Line:: " + a.substr(1) + "\nLine:: " + b.substr(1) +
                                   "\nWriting 3 bytes at 0100 -> 0C 0D 0E \n" +
                                   "CPU Rset = true\nLine:: 00000001FF\nCPU Rset = false\n" +
                                   "Total Bytes: 3 ( 3 )\n");
}

TEST_F(Installer, CorruptHexIsRefusedWithNothingSent) {
    bus("AWG_KE:7");
    std::string bad = hex_data(0x0010, {1, 2, 3});
    bad[bad.size() - 1] = bad.back() == 'F' ? 'E' : 'F';  // wrong checksum
    write_file("bad.hex", hex_file({hex_data(0x2000, {1}), bad, hex_eof()}));
    FW_Installer inst;
    inst.ini(0x100, 7);
    Sim::Virtual_Module* m = Sim::find(7);
    m->clear_received();
    EXPECT_FALSE(inst.write_fw_ram("bad.hex"));
    EXPECT_TRUE(controls(m).empty());
    EXPECT_TRUE(inst.connection().is_device_exist());
    EXPECT_TRUE(
        contains(installer_log(), "HEX file bad.hex refused at line 2: checksum mismatch\n"));
}

TEST_F(Installer, ImageGoesToBootMemoryInBlocksOf256) {
    bus("AWG_KE:7");
    std::string image;
    for (int i = 0; i < 600; ++i) image.push_back(static_cast<char>(i * 7 + 3));
    write_file("img.iic", image);
    FW_Installer inst;
    inst.ini(0x100, 7);
    Sim::Virtual_Module* m = Sim::find(7);
    m->clear_received();
    inst.write_fw_rom("img.iic");
    std::vector<Control> sent = controls(m);
    ASSERT_EQ(sent.size(), 3u);
    const uint16_t offsets[3] = {0, 256, 512};
    const size_t sizes[3] = {256, 256, 88};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(sent[k].request, 0xA9);
        EXPECT_EQ(sent[k].value, offsets[k]);
        EXPECT_EQ(sent[k].data.size(), sizes[k]);
    }
    EXPECT_EQ(inst.get_progress(), 100u);
    const std::vector<uint8_t>& boot = Sim::boot_memory(*m);
    EXPECT_EQ(std::string(boot.begin(), boot.begin() + 600), image);
    EXPECT_EQ(boot[600], 0xFF);
    const std::string log = installer_log();
    EXPECT_TRUE(contains(log,
                         "Non-Generic Installation\n\n\nEEPROM Log data\nfile_name: img.iic\nTotal "
                         "Bytes: 600\n0000 03\n"));
    EXPECT_TRUE(contains(log, "00FF fc\nProgress: 42\n0100 03\n"));
    EXPECT_TRUE(contains(log, "Progress: 85\n"));
    EXPECT_TRUE(contains(log, "0257 64\nProgress: 100\n"));
}

TEST_F(Installer, MissingImagesWriteNothing) {
    bus("AWG_KE:7");
    FW_Installer inst;
    inst.ini(0x100, 7);
    Sim::Virtual_Module* m = Sim::find(7);
    m->clear_received();
    inst.write_fw_rom("");
    EXPECT_EQ(inst.get_progress(), 0u);
    inst.write_fw_rom("absent.iic");
    EXPECT_EQ(inst.get_progress(), 100u);
    EXPECT_TRUE(controls(m).empty());
    EXPECT_EQ(installer_log(),
              "No such file: fname\nNon-Generic Installation\n\n\nEEPROM Log data\nfile_name: "
              "absent.iic\n"
              "No firmware exists!!\n\n");
}

// Boot-memory offsets are 16-bit: a larger image would wrap onto its own start.
TEST_F(Installer, ImageLargerThanTheBootMemoryIsNotWritten) {
    bus("AWG_KE:7");
    FW_Installer inst;
    inst.ini(0x100, 7);
    Sim::Virtual_Module* m = Sim::find(7);
    write_file("big.iic", std::string(0x10001, '\x11'));
    m->clear_received();
    inst.write_fw_rom("big.iic");
    EXPECT_TRUE(controls(m).empty());
    EXPECT_EQ(inst.get_progress(), 100u);
    EXPECT_TRUE(contains(installer_log(),
                         "Total Bytes: 65537\nImage too large for the boot memory: 65537 bytes"));

    write_file("full.iic", std::string(0x10000, '\x22'));
    inst.write_fw_rom("full.iic");
    EXPECT_EQ(controls(m).size(), 256u);
    EXPECT_EQ(Sim::boot_memory(*m)[0xFFFF], 0x22);
}

TEST_F(Installer, DetectsAnUnprogrammedController) {
    struct Case {
        const char* bus;
        bool generic;
        const char* installation;
    };
    const Case cases[] = {
        {"AWG_KE:7,DSM_KB:3", false, "Non-Generic Installation\n"},
        {"AWG_KE:7,FX2:0", true, "Generic Installation\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bus);
        bus(c.bus);
        FW_Installer inst;
        // The result is also kept in bit 0 of flags, where it outlasts the call; the absent image
        // below is enough to get the installation line logged, without any write.
        EXPECT_EQ(inst.detect_usb_device(), c.generic);
        EXPECT_EQ(inst.flags & 1u, c.generic ? 1u : 0u);
        inst.write_fw_rom("absent.iic");
        EXPECT_TRUE(contains(installer_log(), c.installation));
    }
}

// A bare controller that becomes the loader and then AWG_KE serial 7.
TEST_F(Installer, LoadHexFollowsBothReEnumerations) {
    bus("AWG_KE:3,FX2:7>AWG_KE");
    write_file("downloader.hex", hex_file({hex_data(0x0000, {0x02, 0x00, 0x10}),
                                           hex_data(0x0010, {0xE4}), hex_eof()}));
    write_file("awg.hex",
               hex_file({hex_data(0x2100, {0x55, 0x66}), hex_data(0x0000, {0x02}), hex_eof()}));
    USB::USB_IDC device;
    device.ini_sn(0x100, 7);
    ASSERT_FALSE(device.is_device_exist());
    MY_LOG device_log;
    device_log.ini("device");
    FW_Installer inst;
    EXPECT_TRUE(inst.load_hex(device, device_log, 0x100, 7, "awg.hex"));

    ASSERT_TRUE(device.is_device_exist());
    EXPECT_EQ(device.di.name, "AWG_KE");
    EXPECT_EQ(device.di.sn, 7u);
    Sim::Virtual_Module* m = Sim::find(0x100, 7);
    ASSERT_NE(m, nullptr);
    Sim::FX2_State& st = Sim::fx2(*m);
    EXPECT_EQ(st.stage, Sim::FX2_State::Stage::running);
    EXPECT_EQ(st.loads, 2u);
    EXPECT_EQ(st.memory[0x2100], 0x55);  // external memory written through the loader
    EXPECT_EQ(st.memory[0x0000], 0x02);
    EXPECT_EQ(st.memory[0x0010], 0xE4);
    EXPECT_EQ(read_file("device.log"),
              "Loading buffer downloader ...\nDevice loading buffer downloader ...\n"
              "In Renumberating ...\nLoading buffer downloader done!!\n"
              "Renumberating 0 ...\nFound Buffer Downloader DEVICE PID(0100) SN(7)\n"
              "Device loading awg.hex FW ...\nIn Renumberating ...\nRenumberating 0 "
              "...\nRenumberating done!!\n");
    const std::string trace = read_file(FW_Installer::USB_LOG_NAME);
    for (const char* line : {"Start to download buffer downloader...\n", "In Re-Numeration ...\n",
                             "First Re-Numeration done\n", "Start to download real hex ...\n",
                             "Downloading real hex done\n", "Second Re-Numeration done\n"})
        EXPECT_TRUE(contains(trace, line)) << line;
}

TEST_F(Installer, ModuleNeedingReloadComesBackReloaded) {
    bus("DSM_KB:3:fwaux=255");
    write_file("downloader.hex", hex_file({hex_data(0x0000, {0x02}), hex_eof()}));
    write_file("dsm_kb.hex", hex_file({hex_data(0x0000, {0x03}), hex_eof()}));
    USB::USB_IDC device;
    device.ini_sn(0x101, 3);
    // Unlike a bare controller, this module is already bound when the load starts. The value 255
    // marks it as needing a reload, and the 0 read after the load shows that the link was
    // refreshed and does not hold the old value.
    ASSERT_EQ(device.fw_aux, 255u);
    MY_LOG device_log;
    FW_Installer inst;
    EXPECT_TRUE(inst.load_hex(device, device_log, 0x101, 3, "dsm_kb.hex"));
    EXPECT_TRUE(device.is_device_exist());
    EXPECT_EQ(device.fw_aux, 0u);
    EXPECT_EQ(device.di.name, "DSM_KB");
}

// Set by a test: a module that re-enumerates as its programmed self vanishes
// instead (its firmware hangs after the second load).
bool g_firmware_hangs = false;
// Acts only on the second return: after the first load the stage is loader and the module stays.
// The flag is global because the hook receives nothing but the module, and it must be off outside
// the one case, or modules of other tests would vanish too.
void hang_after_second_load(Sim::Virtual_Module& m) {
    if (g_firmware_hangs && Sim::fx2(m).stage == Sim::FX2_State::Stage::running) m.detach();
}
ZEVRA_SIM_ON_REENUMERATE(hang_after_second_load);

TEST_F(Installer, ModuleThatNeverComesBackLeavesEverythingUsable) {
    struct Case {
        const char* bus;
        bool hangs;
        uint64_t waited_ms;
        const char* last_lines;
    };
    const Case cases[] = {
        {"FX2:7", false, 15 * 1000, "Renumberating 14 ...\n\n\nBuffer Downloader NOT exist!!\n\n"},
        {"FX2:7>AWG_KE", true, 20 * 1000,
         "Renumberating 19 ...\n\n\nDevice (HEX/RAM) NOT exist!!\n\n"},
    };
    write_file("downloader.hex", hex_file({hex_data(0x0000, {0x02}), hex_eof()}));
    write_file("awg.hex", hex_file({hex_data(0x0000, {0x03}), hex_eof()}));
    USB::USB_IDC device;
    MY_LOG device_log;
    FW_Installer inst;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bus);
        bus(c.bus);
        g_firmware_hangs = c.hangs;
        device_log.ini("device");
        const uint64_t waited = Time_Source::instance().waited_ms();
        EXPECT_FALSE(inst.load_hex(device, device_log, 0x100, 7, "awg.hex"));
        g_firmware_hangs = false;
        EXPECT_FALSE(device.is_device_exist());
        EXPECT_EQ(Time_Source::instance().waited_ms() - waited, c.waited_ms);
        const std::string log = read_file("device.log");
        const std::string tail = c.last_lines;
        ASSERT_GE(log.size(), tail.size());
        EXPECT_EQ(log.substr(log.size() - tail.size()), tail);
    }

    // The same objects serve a further, successful load; the installer logs on.
    bus("FX2:7>AWG_KE");
    EXPECT_TRUE(inst.load_hex(device, device_log, 0x100, 7, "awg.hex"));
    EXPECT_TRUE(device.is_device_exist());
    const std::string ilog = installer_log();
    size_t loads = 0;
    for (size_t at = ilog.find("Total Bytes: 1 ( 1 )"); at != std::string::npos;
         at = ilog.find("Total Bytes: 1 ( 1 )", at + 1))
        ++loads;
    EXPECT_EQ(loads, 1u + 2u + 2u);  // downloader only; downloader and firmware, twice
}

// A load starts only when both files are sound: a refused or missing file,
// the loader's or the firmware's, sends no transfer of either stage and
// leaves the module as it was, bare or running its firmware.
TEST_F(Installer, RefusedFileSendsNothingAndLeavesTheModuleAsItWas) {
    const std::string loader = hex_file({hex_data(0x0000, {0x02, 0x00, 0x10}), hex_eof()});
    const std::string firmware =
        hex_file({hex_data(0x2100, {0x55}), hex_data(0x0000, {0x03}), hex_eof()});
    std::string bad_sum = hex_data(0x0010, {1, 2, 3});
    bad_sum.back() = bad_sum.back() == 'F' ? 'E' : 'F';
    std::string odd = hex_data(0x0010, {1, 2, 3});
    odd.erase(9, 1);
    struct Case {
        const char* what;
        const char* loader;    // nullptr: "downloader.hex" is missing
        const char* firmware;  // nullptr: "awg.hex" is missing
        const char* refused;   // the file named in the refusal
        const char* why;
    };
    const std::string only_external = hex_file({hex_data(0x2000, {1, 2}), hex_eof()});
    const std::string texts[] = {
        hex_file({hex_data(0x2000, {1}), bad_sum, hex_eof()}),
        hex_file({hex_data(0x0000, {1}), hex_record(0x0000, 0x07, {}), hex_eof()}),
        hex_file({hex_data(0x0000, {1})}),
        hex_file({odd, hex_eof()}),
        hex_file({hex_data(0x0000, {1}), hex_data(0xFFFF, {1, 2}), hex_eof()}),
        only_external,
        hex_file({hex_data(0x0000, {2}), hex_data(0x2000, {1}), hex_eof()}),
    };
    const Case cases[] = {
        {"bad checksum", loader.c_str(), texts[0].c_str(), "awg.hex", "line 2: checksum mismatch"},
        {"bad record type", loader.c_str(), texts[1].c_str(), "awg.hex",
         "line 2: unknown record type"},
        {"no end record", loader.c_str(), texts[2].c_str(), "awg.hex", "no end-of-file record"},
        {"odd digits", loader.c_str(), texts[3].c_str(), "awg.hex", "line 1: malformed record"},
        {"outside the memory", loader.c_str(), texts[4].c_str(), "awg.hex",
         "data outside the controller's memory"},
        {"firmware missing", loader.c_str(), nullptr, "awg.hex", "file cannot be opened"},
        {"firmware only above 0x2000", loader.c_str(), texts[5].c_str(), "awg.hex",
         "no record for the internal RAM"},
        {"loader corrupt", texts[0].c_str(), firmware.c_str(), "downloader.hex",
         "checksum mismatch"},
        {"loader missing", nullptr, firmware.c_str(), "downloader.hex", "file cannot be opened"},
        {"loader above 0x2000", texts[6].c_str(), firmware.c_str(), "downloader.hex",
         "records at 0x2000 or above"},
    };
    for (const char* entry : {"FX2:7>AWG_KE", "AWG_KE:7"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(entry) + ": " + c.what);
            bus(entry);
            std::remove(FW_Installer::DOWNLOADER_HEX);
            std::remove("awg.hex");
            if (c.loader) write_file(FW_Installer::DOWNLOADER_HEX, c.loader);
            if (c.firmware) write_file("awg.hex", c.firmware);
            Sim::Virtual_Module* m = Sim::find(7);
            ASSERT_NE(m, nullptr);
            const Sim::FX2_State::Stage stage = Sim::fx2(*m).stage;
            const std::string model = m->identity().model;
            USB::USB_IDC device;
            device.ini_sn(0x100, 7);
            const bool was_open = device.is_device_exist();
            MY_LOG device_log;
            device_log.ini("device");
            m->clear_received();
            USB::trace_set_file("trace.txt");
            FW_Installer inst;
            EXPECT_FALSE(inst.load_hex(device, device_log, 0x100, 7, "awg.hex"));
            USB::trace_set_file(nullptr);

            EXPECT_TRUE(m->received().empty());
            EXPECT_EQ(read_file("trace.txt"), "");
            EXPECT_EQ(Sim::fx2(*m).stage, stage);
            EXPECT_EQ(Sim::fx2(*m).loads, 0u);
            EXPECT_EQ(m->identity().model, model);
            EXPECT_EQ(device.is_device_exist(), was_open);
            EXPECT_TRUE(
                contains(installer_log(), std::string("HEX file ") + c.refused + " refused"))
                << installer_log();
            EXPECT_TRUE(contains(installer_log(), c.why)) << installer_log();
            EXPECT_EQ(read_file("device.log"),
                      std::string("Firmware load stopped: ") + c.refused + " was refused\n");
        }
    }
}

// Without a controller to take it, nothing is loaded and nothing says so.
TEST_F(Installer, LoadWithoutAControllerReportsNothingLoaded) {
    bus("AWG_KE:3");
    write_file(FW_Installer::DOWNLOADER_HEX, hex_file({hex_data(0x0000, {0x02}), hex_eof()}));
    write_file("awg.hex", hex_file({hex_data(0x0000, {0x03}), hex_eof()}));
    USB::USB_IDC device;
    MY_LOG device_log;
    device_log.ini("device");
    FW_Installer inst;
    const uint64_t waited = Time_Source::instance().waited_ms();
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(inst.load_hex(device, device_log, 0x100, 7, "awg.hex"));
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(contains(out, "HEX download done!!")) << out;
    EXPECT_TRUE(contains(out, "No USB controller connected, downloader.hex not loaded")) << out;
    EXPECT_EQ(Time_Source::instance().waited_ms(), waited);
    EXPECT_EQ(Sim::fx2(*Sim::find(3)).loads, 0u);
    EXPECT_TRUE(
        contains(read_file("device.log"), "Firmware load stopped: no USB controller for SN(7)\n"));
}

TEST_F(Installer, EmptyHexNameDoesNothing) {
    bus("AWG_KE:7");
    USB::USB_IDC device;
    device.ini_sn(0x100, 7);
    MY_LOG device_log;
    FW_Installer inst;
    Sim::Virtual_Module* m = Sim::find(7);
    m->clear_received();
    // No downloader.hex exists here either; the empty name ends the call with the module's link
    // still open.
    EXPECT_FALSE(inst.load_hex(device, device_log, 0x100, 7, ""));
    EXPECT_TRUE(device.is_device_exist());
    EXPECT_TRUE(controls(m).empty());
}

// An image whose block holds the given name, alias and maker slots (each
// written with its NUL), device bytes and tail bytes.
std::string block_image(const std::string& name, const std::string& alias, const std::string& dev,
                        const std::string& maker, const std::string& tail) {
    return std::string("\x01\x02head PiLoT", 12) + "T1" + '\0' + "T2" + '\0' + "\x01\x02\x03\x04" +
           name + '\0' + alias + '\0' + dev + maker + '\0' + tail + "image tail";
}
std::string base_image() {
    return block_image("name-slot", "alias-slot", std::string(4, '\0'), "maker-slot",
                       "\xAA\xBB\xCC\xDD\xEE");
}

TEST_F(Installer, ImageUpdateWritesTheModulesIdentityIntoBootMemory) {
    bus("AWG_KE:7");
    write_file("base.iic", base_image());
    USB::USB_IDC device;
    device.ini_sn(0x100, 7);
    FW_Info info;
    FW_Installer inst;
    inst.update_image(info, device, "base.iic");

    // Name "AWG_KE", alias "Zevra", serial 7 and maker "Zevra"; the rest as read.
    const std::string expected = block_image(
        std::string("AWG_KE\0\0\0", 9), std::string("Zevra\0\0\0\0\0", 10),
        std::string("\0\0\0\x07", 4), std::string("Zevra\0\0\0\0\0", 10), "\xAA\xBB\xCC\xDD\xEE");
    const std::string copy = read_file(FW_Installer::TEMP_IMAGE);
    EXPECT_EQ(copy, expected);
    const std::vector<uint8_t>& boot = Sim::boot_memory(*Sim::find(7));
    EXPECT_EQ(std::string(boot.begin(), boot.begin() + copy.size()), copy);
    EXPECT_EQ(inst.get_progress(), 100u);
    EXPECT_TRUE(device.is_device_exist());  // the module's own link stays open
}

// A missing image must not let another image reach the boot memory: neither
// the record's earlier image nor a copy left by an earlier update.
TEST_F(Installer, ImageUpdateWithAMissingImageWritesNothing) {
    struct Case {
        const char* what;
        bool earlier_update;  // else: only a stale copy lies on disk
    };
    // In the first row the record still carries the path of base.iic, because a failed read keeps
    // it; saving from there would produce a valid image of the wrong file. In the second, the old
    // TEMP_IMAGE itself could be written.
    const Case cases[] = {{"record read an earlier image", true}, {"stale copy on disk", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bus("AWG_KE:7");
        write_file("base.iic", base_image());
        USB::USB_IDC device;
        device.ini_sn(0x100, 7);
        FW_Info info;
        FW_Installer inst;
        if (c.earlier_update)
            inst.update_image(info, device, "base.iic");
        else
            write_file(FW_Installer::TEMP_IMAGE, base_image());
        Sim::Virtual_Module* m = Sim::find(7);
        // Removes the requests of the earlier update, so any left afterwards would come from the
        // absent image.
        m->clear_received();
        inst.update_image(info, device, "absent.iic");
        EXPECT_TRUE(controls(m).empty());
        EXPECT_EQ(inst.get_progress(), 100u);
        EXPECT_STREQ(info.info_text1, FW_Info::NOT_FOUND);
        EXPECT_STREQ(info.info_text2, "absent.iic");
        EXPECT_TRUE(contains(installer_log(), "No firmware exists!!\n"));
        EXPECT_TRUE(device.is_device_exist());
    }
}

TEST_F(Installer, GenericControllerIsProgrammedBeforeItsBootMemoryIsWritten) {
    struct Case {
        const char* bus;
        bool comes_back;  // the programmed controller re-enumerates
    };
    const Case cases[] = {{"FX2:0>AWG_KE", true}, {"FX2:0", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bus);
        bus(c.bus);
        write_file("base.iic", base_image());
        write_file(FW_Installer::GENERIC_HEX,
                   hex_file({hex_data(0x0000, {0x02, 0x01}), hex_eof()}));
        USB::USB_IDC device;  // the client's link: no Zevra module is bound yet
        device.ini_sn(0x100, 0);
        FW_Info info;
        FW_Installer inst;
        ASSERT_TRUE(inst.detect_usb_device());
        inst.update_image(info, device, "base.iic");
        EXPECT_EQ(inst.get_progress(), 100u);
        Sim::Virtual_Module* m = Sim::find(0);
        const std::string copy = read_file(FW_Installer::TEMP_IMAGE);
        const std::vector<uint8_t>& boot = Sim::boot_memory(*m);
        const std::string log = installer_log();
        EXPECT_TRUE(contains(log, "Generic Installation\n"));
        if (c.comes_back) {
            EXPECT_EQ(Sim::fx2(*m).stage, Sim::FX2_State::Stage::loader);
            EXPECT_EQ(std::string(boot.begin(), boot.begin() + copy.size()), copy);
        } else {
            EXPECT_EQ(boot[0], 0xFF);
            EXPECT_TRUE(contains(log, "Generic controller not ready, nothing written\n"));
            EXPECT_FALSE(contains(log, "EEPROM Log data"));
        }
    }
}

}  // namespace

namespace {

// The installer's connection must not reopen (and so truncate) the module's
// traffic log, which the device connection is already writing.
TEST(Installer_Log, ModuleTrafficLogSurvivesTheInstaller) {
    // This suite has its own name because GoogleTest does not allow TEST and TEST_F in the same
    // one.
    Scratch_Dir dir;
    {
        // Declared in an inner block so that both links are destroyed, and their logs closed,
        // before the files are read. A line is printed on either side of the installer's
        // construction: reopening usb_phy.log would lose the first.
        USB::USB_IDC module_link;
        module_link.print("module line\n");
        FW_Installer installer;
        module_link.print("after installer\n");
    }
    EXPECT_EQ(read_file("usb_phy.log"), "module line\nafter installer\n");
    EXPECT_TRUE(file_exists("FW_Installer_usb_phy.log"));
}

}  // namespace
