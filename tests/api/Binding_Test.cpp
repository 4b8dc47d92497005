// Construction, binding and categorisation of AWG_API against the virtual
// module.
#include <gtest/gtest.h>

#include "files/MODULE_ID.h"
#include "families/awg/AWG_API.h"
#include "families/dsm/DSMX.h"
#include "families/dsm2/DSMX2.h"
#include "families/syn/SYN.h"
#include "signature/SIGNATURE.h"
#include "sim/Sim.h"
#include "support/Core_Fixture.h"
#include "support/Sim_Test_Support.h"

#include <algorithm>
#include <functional>
#include <memory>
#include "AWG_API_Fixture.h"

using namespace MOL;
using namespace zevra_test;

namespace {

// The module is on the virtual bus but ini() is not called, so everything read here comes from
// construction alone.
TEST(AWG_API_Construction, VersionsAndDescriptionBeforeBinding) {
    Scratch_Dir dir;
    Sim::reset();
    ASSERT_TRUE(Sim::configure("AWG_KE:7"));
    Test_AWG_API api;
    EXPECT_EQ(api.get_api_version(), 1u);
    EXPECT_EQ(api.get_api_subversion(), 2u);
    EXPECT_EQ(api.get_api_aux(), 0u);
    // rfind with start position 0 can match only at the beginning, so this checks a prefix and
    // leaves the rest of the description open.
    EXPECT_EQ(api.get_api_description().rfind("Zevra API\nMar. 30, 2010\n", 0), 0u);
    EXPECT_EQ(api.waveform_ext, "wfa");
    EXPECT_EQ(api.ini_file_name, "awg_win.ini");
    EXPECT_EQ(api.get_progress(), 0u);
    // The construction defaults: marker 2 and 3 on with polarity, and the
    // DAC reset, all before any module is there to hear them.
    EXPECT_TRUE(api.get_marker2_enabled());
    EXPECT_TRUE(api.get_marker3_polarity());
    // The recorder is handed over through the constructor, so it already catches calls made while
    // the API object is being built.
    EXPECT_EQ(api.parts().calls.front(), "dac_reset 1");
    EXPECT_EQ(Sim::find(7)->received().size(), 0u);
    Sim::reset();
}

// One bus entry and the settings expected after binding to it. sn has to repeat the serial number
// inside entry, because bind() passes the two separately.
struct Row_Case {
    const char* entry;
    uint32_t sn;
    uint32_t id;
    const char* name;
    uint32_t mux;
    int16_t words_per_address;
    int16_t upages;
    uint32_t ram_words;
    bool fpga;
    bool lcd_lines;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Row_Case. Without it a failing case would be printed as raw bytes.
void PrintTo(const Row_Case& c, std::ostream* os) {
    *os << c.entry;
}

// The fixture already derives from testing::Test, so only the parameter interface is added here;
// deriving from TestWithParam would bring in a second Test base.
class AWG_Categorisation : public AWG_API_Fixture,
                           public ::testing::WithParamInterface<Row_Case> {};

// Where the table test checks the rows themselves, this one follows a row through ini() into the
// places that keep its values: the API, the multiplexer, the wave settings, the upages and the
// common part.
TEST_P(AWG_Categorisation, ModelSettingsFromTheReportedIdentity) {
    const Row_Case& c = GetParam();
    bind(c.entry, static_cast<int32_t>(c.sn));
    EXPECT_EQ(api->get_module_id(), c.id);
    EXPECT_EQ(api->get_module_id_number(), api->get_module_id());
    EXPECT_EQ(api->get_module_name_string(), c.name);
    EXPECT_EQ(api->test_device().module.mux_factor, c.mux);
    EXPECT_EQ(api->test_device().wave.word_per_address, c.words_per_address);
    EXPECT_EQ(api->get_total_upage(), c.upages);
    EXPECT_EQ(api->test_device().upages.ram_size_get(), c.ram_words);
    EXPECT_EQ(api->get_is_fpga_exist(), c.fpga);
    // The FPGA version is compared only where the row reports an FPGA.
    if (c.fpga) {
        EXPECT_EQ(api->get_version_fpga(), 1u);
    }
    EXPECT_EQ(api->get_version_asic(), 0x3A2u);
    const std::string log = function_log();
    // SUBCAT and AUX are matched by label alone because their values differ between the cases;
    // only the order of the lines and the FPGA flag are fixed here.
    EXPECT_TRUE(contains_in_order(
        log, {"Device CAT:    1\n", "Device SUBCAT: ", "Device AUX:    ", "RAM Number:    ",
              "RAM Control:   ", "RAM Control Half Word: ", "QNP bit: ", "RAM Bit Count: ",
              std::string("FPGA Exist:    ") + (c.fpga ? "true" : "false")}))
        << log;
    EXPECT_EQ(api->test_device().common.lcd_exist_get(), c.lcd_lines);
}

// An entry without options takes the virtual module's own identity: plain AWG_KB:6 lands on the KB
// row with 32 words and an FPGA, and subcat=2:aux=2 is needed to reach the one with 64 words and
// none. The entries hold ':' and '=', which GoogleTest does not accept in test names, so
// test_name_of supplies the name.
INSTANTIATE_TEST_SUITE_P(
    Rows, AWG_Categorisation,
    ::testing::Values(
        Row_Case{"AWG_KE:7", 7, AWG_KE, "AWG_KE", 16, 64, 16, 0x80000, true, true},
        Row_Case{"AWG_KE:8:aux=3", 8, AWG_KE, "AWG_KE", 16, 64, 8, 0x80000, true, false},
        Row_Case{"AWG_KB:5:subcat=2:aux=2", 5, AWG_KB, "AWG_KB", 8, 64, 16, 0x100000, false, false},
        Row_Case{"AWG_KB:6", 6, AWG_KB, "AWG_KB", 8, 32, 16, 0x100000, true, false},
        Row_Case{"AWG_KC:4", 4, AWG_KC, "AWG_KC", 8, 32, 16, 0x80000, true, false},
        Row_Case{"AWG_KA:3", 3, AWG_KA, "AWG_KA", 4, 16, 16, 0x100000, false, false}),
    [](const ::testing::TestParamInfo<Row_Case>& i) { return test_name_of(i.param.entry); });

// Subcat 7 has no category row, so id and name keep their unbound values of 0 and "Unknown". The
// later binding steps still run, which is why the RAM number is set and the identity is logged.
TEST_F(AWG_API_Fixture, SubcatSevenKeepsModelButStillLogsTheIdentity) {
    bind("AWG_KA:3:subcat=7", 3);
    EXPECT_EQ(api->get_module_id(), 0u);
    EXPECT_EQ(api->get_module_name_string(), "Unknown");
    EXPECT_EQ(api->test_device().module.mux_factor, 4u);  // from Common_API_AWG::ini
    EXPECT_EQ(api->test_device().module.ram_number, 3u);  // from the module steps
    const std::string log = function_log();
    EXPECT_NE(log.find("Device SUBCAT: 7\n"), std::string::npos) << log;
    EXPECT_NE(log.find("RAM Number:    3\n"), std::string::npos) << log;
    EXPECT_NE(log.find("RAM Bit Count: 18\n"), std::string::npos) << log;
}

// The bytes written to the LCD data register, repeats folded (each byte is
// latched by several writes).
std::string lcd_bytes(const std::vector<std::string>& packets) {
    std::string out;
    for (const std::string& p : packets) {
        // The prefix is nine characters long, so the data byte is the two hex digits at position
        // 9.
        if (p.rfind("CA 17 18 ", 0) != 0) continue;
        char c = static_cast<char>(std::stoul(p.substr(9, 2), nullptr, 16));
        // Folding cannot tell repeated latching from a letter that really occurs twice, so
        // expected text has to go through folded() before it is compared.
        if (out.empty() || out.back() != c) out += c;
    }
    return out;
}

// Applies the folding of lcd_bytes to expected text: the three leading spaces of "   Zevra Inc."
// shrink to one.
std::string folded(const std::string& s) {
    std::string out;
    for (char c : s)
        if (out.empty() || out.back() != c) out += c;
    return out;
}

// Binding has already categorised the module once. The traffic is cleared and categorize() called
// again, so that the wire holds the packets of that call alone.
TEST_F(AWG_API_Fixture, LcdLinesOnlyWhereTheRowHasAnLcd) {
    bind("AWG_KE:7", 7);
    clear();
    api->categorize();
    const std::string shown = lcd_bytes(wire());
    EXPECT_NE(shown.find(folded("   Zevra Inc.")), std::string::npos) << shown;
    EXPECT_NE(shown.find(folded("     AWG_KE")), std::string::npos) << shown;

    bind("AWG_KE:8:aux=3", 8);
    clear();
    api->categorize();
    EXPECT_EQ(lcd_bytes(wire()), "");
}

// Serial 9 is not on the bus, so the object stays unbound. Settings must still be stored, and
// commands must neither fail nor reach module 7, which the search passed over.
TEST_F(AWG_API_Fixture, UnknownSerialLeavesTheObjectUsable) {
    bind("AWG_KE:7", 9);
    EXPECT_EQ(api->get_firmware_name(), "No Zevra Firmware");
    EXPECT_EQ(api->get_firmware_version(), 0u);
    EXPECT_EQ(api->get_module_id(), 0u);
    EXPECT_NE(function_log().find("Device CAT:    0\n"), std::string::npos);
    Sim::find(7)->clear_received();  // the search walked it
    api->set_loop_count(300);
    // The loop count keeps eight bits: 300 - 256 = 44.
    EXPECT_EQ(api->get_loop_count(), 44u);
    api->arm();
    api->download();
    EXPECT_EQ(Sim::find(7)->received().size(), 0u);
}

TEST_F(AWG_API_Fixture, PostBindingStepsOfKbAndKe) {
    bind("AWG_KB:6", 6);
    EXPECT_NE(function_log().find("MOL_Common_Parser::parser catches: ( !datalengthenable 1 )"),
              std::string::npos)
        << function_log();

    // On the KE the multiplexer reset goes 0 then 1: the component's own
    // packets for that pair appear, in one run, in what binding sent.
    bind("AWG_KE:7", 7);
    // This reference belongs to the current API object and dangles after the next bind(), so the
    // pair has to be recorded before then.
    MOL::Module_4MUX& mux = api->test_device().module;
    mux.module_mux_rst(false);
    mux.module_mux_rst(true);
    const std::vector<std::string> reset_pair = wire();
    // std::search finds an empty sequence at the very start, so without this check the search
    // below could succeed without proving anything.
    ASSERT_FALSE(reset_pair.empty());
    bind("AWG_KE:7", 7, true);
    const std::vector<std::string> sent = wire();
    EXPECT_NE(std::search(sent.begin(), sent.end(), reset_pair.begin(), reset_pair.end()),
              sent.end());
    bind("AWG_KB:6", 6, true);
    const std::vector<std::string> kb = wire();
    // The counterpart for the KB: the same packets must not appear in its binding traffic, so the
    // reset belongs to the KE step and not to binding in general.
    EXPECT_EQ(std::search(kb.begin(), kb.end(), reset_pair.begin(), reset_pair.end()), kb.end());
    bind("AWG_KE:7", 7);
    EXPECT_EQ(function_log().find("!datalengthenable"), std::string::npos);
}

// The first object still exists when the second one binds, so it is Dispose() and not the
// destructor that must release the module.
TEST_F(AWG_API_Fixture, DisposeFreesTheModuleForANewObject) {
    bind("AWG_KE:7", 7);
    EXPECT_EQ(api->get_firmware_name(), "AWG_KE Firmware");
    {
        // The trace covers only the two Dispose calls, so the single CLOSE must come from the
        // first, and the second must do nothing.
        Trace_File trace("dispose.txt");
        api->Dispose();
        api->Dispose();  // once only
        std::vector<std::string> lines = trace.lines();
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "CLOSE"), 1);
    }
    // From here on test_device() must not be used on this object, since it dereferences device.
    EXPECT_EQ(api->device, nullptr);
    Test_AWG_API second;
    second.ini(7);
    EXPECT_EQ(second.get_firmware_name(), "AWG_KE Firmware");
    EXPECT_EQ(second.get_module_id(), static_cast<uint32_t>(AWG_KE));
}

}  // namespace

namespace {

// These are static members of SIGNATURE, shared by all API objects: binding another module
// replaces the context set here.
TEST_F(AWG_API_Fixture, ModuleIdSetterStoresTheSignatureContext) {
    bind("AWG_KE:7", 7);
    EXPECT_EQ(MOL::SIGNATURE::module_id, static_cast<uint32_t>(AWG_KE));
    EXPECT_EQ(MOL::SIGNATURE::module_device_aux, 1u);
    api->set_module_id_sub(3);
    EXPECT_EQ(MOL::SIGNATURE::module_id_sub, 3u);
}

TEST_F(AWG_API_Fixture, ReconnectReopensTheSameModule) {
    bind("AWG_KE:7", 7);
    // Binding may already have written to Talk2; clearing it makes sure the serial number found
    // below was reported by the reconnect.
    api->Talk2.clear();
    api->USB_Reconnect();
    EXPECT_NE(api->get_Talk2().find("SN: 7"), std::string::npos) << api->get_Talk2();
    EXPECT_EQ(api->get_firmware_name(), "AWG_KE Firmware");
    // Dropping the earlier traffic means the packets seen after arm() prove that commands reach
    // the module through the reopened connection.
    capture();
    api->arm();
    EXPECT_FALSE(wire().empty());
}

// A search that finds nothing leaves no module's identity behind: not the
// last module it walked (which an unbound object once showed as its own, and
// named its logs after: Unknown_SN007_*).
TEST(AWG_API_With_Its_Device, AnUnboundObjectHasNoModulesIdentity) {
    Scratch_Dir dir;
    Sim::reset();
    ASSERT_TRUE(Sim::configure("AWG_KE:7,AWG_KA:3"));
    {
        // The inner scope ends the object before its log files are looked for.
        AWG::AWG_API api;
        api.ini(9);
        EXPECT_EQ(api.get_device_name(), "");
        EXPECT_EQ(api.get_device_sn(), 0u);
        EXPECT_EQ(api.get_device_cat(), 0u);
        EXPECT_EQ(api.get_device_subcat(), 0u);
        EXPECT_EQ(api.get_device_aux(), 0u);
        // Even unbound, the object takes commands and logs them. With no name and serial 0 the
        // file becomes Unknown_SN000_API.log, and a serial left over from the search would show up
        // in that name.
        api.parser("!arm\n");
    }
    EXPECT_TRUE(file_exists("Unknown_SN000_API.log"));
    EXPECT_FALSE(file_exists("Unknown_SN007_API.log"));
    EXPECT_FALSE(file_exists("Unknown_SN003_API.log"));
    Sim::reset();
}

// Uses the default constructor, so the API builds its own device here instead of being given the
// recording test device.
TEST(AWG_API_With_Its_Device, BindsAndTagsTheCommandLog) {
    Scratch_Dir dir;
    Sim::reset();
    ASSERT_TRUE(Sim::configure("AWG_KB:6"));
    {
        AWG::AWG_API api;
        EXPECT_EQ(api.ini_file_name, "awg_win.ini");
        api.ini(6);
        EXPECT_EQ(api.get_module_id(), static_cast<uint32_t>(AWG_KB));
        api.parser("!arm\n");
        api.set_Clock_Frequency(1.2e9);
    }
    // The command log is renamed at binding to module name and three-digit serial, so the command
    // has to be found under the new name.
    EXPECT_NE(read_file("AWG_KB_SN006_API.log").find("AWG CMD: !arm\n"), std::string::npos);
    Sim::reset();
}

}  // namespace

namespace {

// Each family class takes its waveform extension, INI file and (DSM2, SYN)
// module name from its intermediate class before any module is bound.
TEST(Family_API_Construction, ExtensionIniFileAndModuleName) {
    Scratch_Dir dir;
    Sim::reset();
    struct Case {
        // The objects are built through factories so that each exists only during its own pass of
        // the loop, and they are checked through the common base class.
        std::function<std::unique_ptr<Common_API>()> make;
        const char* ext;
        const char* ini_file;
        const char* name;  // nullptr: not set by construction
    } cases[] = {
        {[] { return std::make_unique<DSM::DSMX>(); }, "wf", "dsm_win0.ini", nullptr},
        {[] { return std::make_unique<DSM2::DSMX2>(); }, "wf2", "dsm2_win0.ini", "DSM2"},
        {[] { return std::make_unique<SYN::SYN>(); }, "???", "syn_win0.ini", "SYN"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<Common_API> api = c.make();
        EXPECT_EQ(api->waveform_ext, c.ext);
        EXPECT_EQ(api->ini_file_name, c.ini_file);
        // Null means that no name is claimed for the class, so the check is skipped; the DSM case
        // checks only its extension and INI file.
        if (c.name) {
            EXPECT_EQ(api->get_module_name_string(), c.name);
        }
        api->Dispose();
    }
}

}  // namespace
