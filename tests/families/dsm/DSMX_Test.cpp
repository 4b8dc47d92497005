// The DSM API class against the virtual module: the model table, the
// firmware reload of a module that needs it, the defaults and the family
// members.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "families/shared/DDS_Group_API.h"
#include "families/dsm/DSMX.h"
#include "families/dsm/DSM_CLR.h"
#include "signature/SIGNATURE.h"
#include "sim/Sim.h"
#include "families/dsm/Sim_DSM.h"
#include "sim/Virtual_Module.h"
#include "support/Core_Wire.h"
#include "support/Hex_Builder.h"
#include "support/Test_Support.h"

using MOL::DSM::DSMX;

namespace {

// The API is held by pointer so that one test can drop it and bind to another simulated module.
// Tests that need to act between construction and ini do the steps of bind themselves.
class DSMX_Test : public ::testing::Test {
  protected:
    void TearDown() override {
        // The API is destroyed first, while the simulated module it may be bound to still exists.
        api.reset();
        Sim::reset();
    }
    // Starts from nothing each time: old API, simulation and logs are removed before the new entry
    // is configured. This makes it usable inside a loop over cases.
    void bind(const std::string& entry, uint32_t sn) {
        api.reset();
        Sim::reset();
        // Without this, function_log would also return lines left by an earlier binding in the
        // same test.
        remove_logs();
        ASSERT_TRUE(Sim::configure(entry));
        api = std::make_unique<DSMX>();
        api->ini(sn);
    }
    static void remove_logs() {
        for (const auto& e : std::filesystem::directory_iterator("."))
            if (e.path().extension() == ".log") std::filesystem::remove(e.path());
    }
    // The function log before binding renamed it after the module, and after.
    std::string function_log() const {
        std::string text;
        // The name pattern is tied to serial 3, so tests that read the log bind that serial.
        // Directory order is unspecified, so the text of several logs may be joined in any order.
        for (const auto& e : std::filesystem::directory_iterator("."))
            if (e.path().filename() == "DSM_module_function.log" ||
                e.path().filename().string().rfind("_SN003_function.log") != std::string::npos)
                text += zevra_test::read_file(e.path().string());
        return text;
    }

    zevra_test::Scratch_Dir dir;
    std::unique_ptr<DSMX> api;
};

TEST_F(DSMX_Test, ModelTable) {
    struct Case {
        const char* entry;
        uint32_t id;
        const char* name;
        uint32_t asic;
        double app;
        bool fpga;
        uint32_t version_fpga;
        uint32_t upages, upage_words;
    };
    // The later rows are fallbacks. An unlisted subcategory gives id 0 and DSM_Unknown, while an
    // AWG under the DSM product id and a serial that is not there both give DSM_Engine with id
    // 0x3000. For DSM_KB-4, aux=1 is what changes the FPGA version from 1 to 0x100.
    const Case cases[] = {
        {"DSM_KB:3", 0x3300, "DSM_KB", 0x3A2, 4.0, true, 1, 8, 0x10000 - 16},
        {"DSM_KB-4:3:aux=1", 0x3301, "DSM_KB-4", 0x3A2, 4.0, true, 0x100, 128, 0xFF8},
        {"DSM_KB-4:3", 0x3301, "DSM_KB-4", 0x3A2, 4.0, true, 1, 128, 0xFF8},
        {"DSM_KA:3", 0x3001, "DSM_KA", 0x3A2, 0.0, false, 0, 8, 0x10000 - 16},
        {"DST_KA:3", 0x5001, "DST_KA", 0x3A2, 0.0, true, 1, 8, 0x10000 - 16},
        {"DST_KA:3:subcat=4", 0, "DSM_Unknown", 0x3A2, 0.0, false, 0, 8, 0x10000 - 16},
        {"AWG_KA:3:pid=0x101", 0x3000, "DSM_Engine", 0x396, 0.0, false, 0, 8, 0x10000 - 16},
        {"DSM_KB:4", 0x3000, "DSM_Engine", 0x396, 0.0, false, 0, 8, 0x10000 - 16},  // not found
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        bind(c.entry, 3);
        EXPECT_EQ(api->get_module_id(), c.id);
        EXPECT_EQ(api->get_module_name_string(), c.name);
        EXPECT_EQ(api->get_version_asic(), c.asic);
        EXPECT_DOUBLE_EQ(api->get_version_app(), c.app);
        EXPECT_EQ(api->get_is_fpga_exist(), c.fpga);
        EXPECT_EQ(api->get_version_fpga(), c.version_fpga);
        EXPECT_EQ(api->dsm->upages.total_pn_get(), c.upages);
        EXPECT_EQ(api->dsm->upages.upage_size_get(), c.upage_words);
        EXPECT_EQ(api->dsm->module.intnp_bit, 22);
    }
}

TEST_F(DSMX_Test, DsmKdTakesTheWideResetBitsAndKeepsTheFpgaFlags) {
    ASSERT_TRUE(Sim::configure("DSM_KD:6"));
    // bind is not used here, because the FPGA fields have to be planted between construction and
    // ini.
    api = std::make_unique<DSMX>();
    api->dsm->fpga.is_fpga_exist = true;
    // No row of the model table reports version 7, so finding it after ini means the binding left
    // the field alone.
    api->dsm->fpga.version_fpga = 7;
    api->ini(6);
    EXPECT_EQ(api->get_module_id(), 0x3700u);
    // The mask 0x6000 is bits 13 and 14.
    EXPECT_EQ(api->dsm->dds_reset_bit, 0x6000u);
    EXPECT_TRUE(api->dsm->fpga.is_fpga_exist);
    EXPECT_EQ(api->dsm->fpga.version_fpga, 7u);
}

TEST_F(DSMX_Test, DefaultsOfTheRecord) {
    bind("DSM_KB:3", 3);
    EXPECT_EQ(api->get_chirp1(), 0x1000000u);
    EXPECT_EQ(api->get_chirp2(), 0x10000000u);
    EXPECT_EQ(api->get_chirp3(), 0x1000000u);
    EXPECT_EQ(api->get_RESET_T1() + api->get_RESET_T2() + api->get_RESET_T3(), 0u);
    EXPECT_EQ(api->get_code(), 0);
    EXPECT_EQ(api->get_data_length(), 16u);
    EXPECT_EQ(api->get_delay(), 0u);
    EXPECT_EQ(api->get_memory_depth(), 16u);
    EXPECT_EQ(api->get_loop_count(), 10u);
    EXPECT_TRUE(api->get_auto_armed());
    EXPECT_FALSE(api->get_dds_reset_by_memory());
    EXPECT_EQ(api->dsm->dds.phase_reset_bit, 0u);
    // bind cleared the logs, so the lines searched for below come from this binding. They are
    // looked up one at a time, and their order is not checked.
    const std::string log = function_log();
    for (const char* line :
         {"Ping USB Device PID0101 SN3\n", "device_ini done\n", "Device CAT:    3\n",
          "Device SUBCAT: 1\n", "Device AUX: 0\n", "module_ini done\n", "redirect_by_sn done\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
}

TEST_F(DSMX_Test, ModuleNeedingReloadLoadsItsFirmwareFirst) {
    struct Case {
        const char* entry;
        uint32_t option;
        const char* file;
        bool loaded;
    };
    // All rows start with fwaux=255, which makes the module ask for a reload; the option byte then
    // decides. With 0x02 the model's own hex file is loaded and fw_aux ends at 0; with 0x01 no
    // file is chosen and fw_aux stays 255.
    const Case cases[] = {
        {"DST_KA:3:fwaux=255", 0x02, "dst_ka.hex", true},
        {"DSM_KB:3:fwaux=255", 0x02, "dsm_kb.hex", true},
        {"DST_KA:3:fwaux=255", 0x01, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        api.reset();
        Sim::reset();
        ASSERT_TRUE(Sim::configure(c.entry));
        // The loader and both firmware files exist for every row, so the row that loads nothing
        // cannot owe that to a missing file. Each holds a single data byte at address 0.
        zevra_test::write_file(
            "downloader.hex",
            zevra_test::hex_file({zevra_test::hex_data(0x0000, {0x02}), zevra_test::hex_eof()}));
        for (const char* f : {"dst_ka.hex", "dsm_kb.hex"})
            zevra_test::write_file(f, zevra_test::hex_file({zevra_test::hex_data(0x0000, {0x03}),
                                                            zevra_test::hex_eof()}));
        {
            // The module's EEPROM identity carries the option byte.
            MOL::DSM::DSM_CLR prep;
            // The identity is read before the option is changed and written back, so the write
            // starts from the module's present contents. The block ends before the DSMX is made,
            // so this second object is gone by the time ini runs.
            prep.device_ini(3);
            prep.eprom.eprom_id_get();
            prep.eprom.set_eprom_id_option(c.option);
            prep.eprom.eprom_id_set();
        }
        api = std::make_unique<DSMX>();
        api->ini(3);
        EXPECT_EQ(api->get_hex_filename(), c.file);
        EXPECT_EQ(api->dsm->usb.fw_aux, c.loaded ? 0u : 255u);
        EXPECT_TRUE(api->dsm->usb.is_device_exist());
        const std::string log = function_log();
        EXPECT_NE(log.find("This USB device needs Re-Numeration\n"), std::string::npos);
        const std::string option = c.option == 2 ? "Device Option: 02\n" : "Device Option: 01\n";
        EXPECT_NE(log.find(option), std::string::npos);
        if (c.loaded) {
            EXPECT_NE(log.find(std::string("Loading HEX \"") + c.file +
                               "\" done\nUSB device re-numeration done\n"),
                      std::string::npos);
        } else {
            EXPECT_NE(log.find("USB device cannot be Renumerated by the bootup loader\n"),
                      std::string::npos);
        }
        // This loop does not go through bind, so it clears the logs itself; otherwise the next row
        // could match lines of this one.
        remove_logs();
    }
}

TEST_F(DSMX_Test, DdsAndMixedModeMembers) {
    bind("DSM_KB:3", 3);
    Sim::Virtual_Module* vm = Sim::find(3);
    ASSERT_NE(vm, nullptr);
    // Drops whatever binding sent, so the exact comparison below covers just the calls that
    // follow.
    vm->clear_received();
    api->set_dds_reset_by_memory(true);
    api->set_dds_reset(true);
    EXPECT_TRUE(api->get_dds_reset_by_memory());
    EXPECT_EQ(zevra_test::ep1_packets(*vm), (std::vector<std::string>{"6B 01 00", "6A 01 00 00"}));

    // Bit 32 is set on purpose: 0x1FFFFFFFF has to come back as 0xFFFFFFFF.
    api->set_chirp2(0x1FFFFFFFFull);  // 32 bits kept
    EXPECT_EQ(api->get_chirp2(), 0xFFFFFFFFu);
    vm->clear_received();
    api->set_mixed_mode(true);
    // Mixed mode is bit 1 of op_generic0, hence the mask 2; switching it off has to clear that bit
    // again.
    EXPECT_EQ(api->dsm->module.op_generic0 & 2u, 2u);
    const std::vector<std::string> sent = zevra_test::ep1_packets(*vm);
    // back() on an empty vector is undefined, so the test stops here if nothing was sent. Only the
    // last packet is compared.
    ASSERT_FALSE(sent.empty());
    // The guard delay is the user-page manager's copy of intnp_delay, which
    // the API's construction sets to 0.
    EXPECT_EQ(sent.back(), "CC 03 00 40 FF FF FF FF");
    api->set_mixed_mode(false);
    EXPECT_EQ(api->dsm->module.op_generic0 & 2u, 0u);
}

TEST_F(DSMX_Test, CommandEntryGoesThroughTheFamilyParser) {
    bind("DSM_KB:3", 3);
    // The parser reads the number as hexadecimal: 400 means 1024 samples.
    api->parser("xdlen400\n");
    EXPECT_EQ(api->get_data_length(), 0x400u);
    api->set_RESET_T2(0x12);
    EXPECT_EQ(api->get_RESET_T2(), 0x12u);
    EXPECT_EQ(api->memory_data(0), api->dsm->fc(0));
}

TEST_F(DSMX_Test, DownloadThroughTheApiLandsInTheModule) {
    bind("DSM_KB:3", 3);
    api->set_data_length(32);
    // A linear sweep: chirp1 is the start, chirp3 the step, and chirp2 lies 32 steps above the
    // start, at 0x10800000. The last word, number 31, is one step below it, at 0x107C0000.
    api->set_chirp1(0x10000000);
    api->set_chirp2(0x10000000 + 32 * 0x40000);
    api->set_chirp3(0x40000);
    api->download();
    Sim::Virtual_Module* vm = Sim::find(3);
    ASSERT_NE(vm, nullptr);
    // The latch comes before the banks are read, so the words compared are those in place after
    // it.
    Sim::dsm_latch(*vm);
    const Sim::Sim_DSM& banks = vm->state<Sim::Sim_DSM>();
    for (uint32_t i = 0; i < 32; ++i)
        EXPECT_EQ(banks.frequency_word(i), api->dsm->wave_function(0, i)) << i;
    // The loop compares the module with the API's own wave_function, so an error common to both
    // would pass there. This literal, 0x10140000, pins the value independently.
    EXPECT_EQ(banks.frequency_word(5), 0x10000000u + 5 * 0x40000u);
}

TEST_F(DSMX_Test, GroupListsTheModulesOfTheProductId) {
    // The AWG between the two others has to be left out of the list, so serial 9 moves up to index
    // 1.
    ASSERT_TRUE(Sim::configure("DSM_KB:3,AWG_KA:4,SYN_KA:9"));
    MOL::DSM::DSM_Group_API group;
    EXPECT_EQ(group.get_number(), 2);
    EXPECT_EQ(group.get_sn(0), 3);
    EXPECT_EQ(group.get_sn(1), 9);
    // An index past the end yields 0 instead of failing.
    EXPECT_EQ(group.get_sn(2), 0);
}

}  // namespace

namespace {

TEST_F(DSMX_Test, UnboundObjectsStayUsable) {
    ASSERT_TRUE(Sim::configure("AWG_KA:5"));
    api = std::make_unique<DSMX>();
    api->ini(5);  // an AWG answers product id 0x100 only: nothing found
    EXPECT_FALSE(api->dsm->usb.is_device_exist());
    EXPECT_EQ(api->get_module_name_string(), "DSM_Engine");
    api->parser("xdlen20\n");
    // With no device bound, this and the download only have to return; the length parsed above has
    // to survive them.
    api->set_mixed_mode(true);
    api->download();
    EXPECT_EQ(api->get_data_length(), 0x20u);
    EXPECT_EQ(api->get_progress(), 0u);  // the fallback model's ASIC takes no download
}

TEST_F(DSMX_Test, ClockOfADsmKb4SetsTheSynciDelayFromTheSignature) {
    // A stored record for 1 GHz whose synci delay is 2.
    const bool tc[8] = {};
    bind("DSM_KB-4:3", 3);
    // The first argument, 1000, matches the 1.0e9 Hz clock set next, and the 2 in fifteenth place
    // is the synci delay expected in the log.
    api->set_signature_fpga(1000, 0, 0, false, 0, 0, 0, tc, false, false, false, 0, 0, 0, 2, 0, 0);
    api->set_Clock_Frequency(1.0e9);
    EXPECT_NE(function_log().find("Synci_Delay: 2\n"), std::string::npos);

    // Binding again also removes the logs, without which the line from the first half would still
    // be found. The same record and clock are used, so the model is the only difference.
    bind("DSM_KB:3", 3);  // other models leave the delay alone
    api->set_signature_fpga(1000, 0, 0, false, 0, 0, 0, tc, false, false, false, 0, 0, 0, 2, 0, 0);
    api->set_Clock_Frequency(1.0e9);
    EXPECT_EQ(function_log().find("Synci_Delay: "), std::string::npos);
}

}  // namespace
