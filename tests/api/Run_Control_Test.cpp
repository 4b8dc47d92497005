// Run control, markers, memory geometry, user pages and the command entries
// of AWG_API on a bound virtual AWG_KE (and an AWG_KA where the FPGA matters).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "AWG_API_Fixture.h"
#include "files/MODULE_ID.h"
#include "waveform/WF.h"

using namespace MOL;
using namespace zevra_test;

namespace {

using Lines = std::vector<std::string>;

// The lists are compared for equality, so an extra line or a changed order fails just as a missing
// line does.
struct Line_Case {
    const char* what;
    std::function<void(AWG::AWG_API&)> act;
    Lines lines;  // what the interpreter caught, in order
};

// check() starts a new capture ahead of each call, so the rows can run one after another on the
// same bound object and see just their own lines.
class Lines_Sent : public AWG_API_Fixture {
  protected:
    void SetUp() override { bind("AWG_KE:7", 7); }
    void check(const Line_Case& c) {
        capture();
        c.act(*api);
        EXPECT_EQ(caught(), c.lines) << c.what;
    }
};

TEST_F(Lines_Sent, EachMemberSendsItsLine) {
    // gal_rst and gal_pre are sent inverted: true for gal_rst gives 0. set_memory_clock takes a
    // number but sends on or off, so 5 becomes k1. A rate of 3 gives @div 1 and 4 gives @div 3, so
    // the argument is not simply the rate less one.
    const Line_Case cases[] = {
        {"auto_armed true", [](AWG::AWG_API& a) { a.set_auto_armed(true); }, {"!trigger_auto 1"}},
        {"auto_armed false", [](AWG::AWG_API& a) { a.set_auto_armed(false); }, {"!trigger_auto 0"}},
        {"synci_enable true", [](AWG::AWG_API& a) { a.set_synci_enable(true); }, {"!synci 1"}},
        {"synco_enable false", [](AWG::AWG_API& a) { a.set_synco_enable(false); }, {"!synco 0"}},
        {"marker_enable true", [](AWG::AWG_API& a) { a.set_marker_enable(true); }, {"!marker 1"}},
        {"slave_mode false", [](AWG::AWG_API& a) { a.set_slave_mode(false); }, {"!slave 0"}},
        {"gal_rst true", [](AWG::AWG_API& a) { a.set_gal_rst(true); }, {"!rst 0"}},
        {"gal_rst false", [](AWG::AWG_API& a) { a.set_gal_rst(false); }, {"!rst 1"}},
        {"gal_pre false", [](AWG::AWG_API& a) { a.set_gal_pre(false); }, {"!pre 1"}},
        {"gal_resel true", [](AWG::AWG_API& a) { a.set_gal_resel(true); }, {"!resel 1"}},
        {"over_sampling_rate 3", [](AWG::AWG_API& a) { a.set_over_sampling_rate(3); }, {"@div 1"}},
        {"over_sampling_rate 4", [](AWG::AWG_API& a) { a.set_over_sampling_rate(4); }, {"@div 3"}},
        {"memory_clock 5", [](AWG::AWG_API& a) { a.set_memory_clock(5); }, {"k1"}},
        {"memory_clock 0", [](AWG::AWG_API& a) { a.set_memory_clock(0); }, {"k0"}},
        {"memory_clock_toggle", [](AWG::AWG_API& a) { a.memory_clock_toggle(); }, {"kk"}},
        {"signature_DLL true", [](AWG::AWG_API& a) { a.set_signature_DLL(true); }, {"@doff 0"}},
        {"signature_ATE false", [](AWG::AWG_API& a) { a.set_signature_ATE(false); }, {"a0"}},
        {"VREF_write 900", [](AWG::AWG_API& a) { a.set_VREF_write(900); }, {"!vref_write 900"}},
        {"flush", [](AWG::AWG_API& a) { a.flush(); }, {"!flush"}},
        {"download", [](AWG::AWG_API& a) { a.download(); }, {"!download"}},
        {"save_eprom_waveform",
         [](AWG::AWG_API& a) { a.save_eprom_waveform(); },
         {"first eprom_set 0"}},
        {"run_eprom_waveform",
         [](AWG::AWG_API& a) { a.run_eprom_waveform(); },
         {"first eprom_load 0"}},
        {"memory_depth 17 on 0x3A2", [](AWG::AWG_API& a) { a.set_memory_depth(17); }, {"r2 9"}},
        {"memory_depth 5000 on 0x3A2", [](AWG::AWG_API& a) { a.set_memory_depth(5000); }, {"r2 F"}},
    };
    for (const Line_Case& c : cases) check(c);
    // The rows share one object, so these values depend on their order: 4 is the later of the two
    // rates, and auto_armed was last set to false.
    EXPECT_EQ(api->get_over_sampling_rate(), 4);
    EXPECT_TRUE(api->get_auto_armed() == false && api->get_synci_enable());
}

// What follows r2 depends on the ASIC version as well as the depth: on 0x396, 17 gives 1 and
// 300000 gives FF, on 0x3A2 a depth of 100 gives 9, and on 0x3A1 no line goes out. The getter must
// still return the depth asked for, 300000 included.
TEST_F(Lines_Sent, MemoryDepthByAsicVersionAndTheRecordAlwaysTakesIt) {
    const struct {
        uint32_t asic, v;
        Lines lines;
    } cases[] = {{0x396, 16, {"r2 0"}},
                 {0x396, 17, {"r2 1"}},
                 {0x396, 300000, {"r2 FF"}},
                 {0x3A2, 100, {"r2 9"}},
                 {0x3A1, 100, {}}};
    for (const auto& c : cases) {
        api->set_version_asic(c.asic);
        capture();
        api->set_memory_depth(c.v);
        EXPECT_EQ(caught(), c.lines) << std::hex << c.asic << std::dec << " " << c.v;
        EXPECT_EQ(api->get_memory_depth(), c.v);
    }
    api->set_version_asic(0);
    capture();
    api->set_memory_depth(4096);
    EXPECT_TRUE(wire().empty());
    EXPECT_EQ(api->get_memory_depth(), 4096u);
}

// The second half is the control: with 0x3A2 the same text does produce packets, so the silence of
// the first half comes from version 0.
TEST_F(Lines_Sent, InterpreterOnAsicVersionZeroReachesOnlyTheFpgaParser) {
    api->set_version_asic(0);
    capture();
    api->My_Intepreter(std::string("!arm"));
    EXPECT_TRUE(wire().empty());
    EXPECT_EQ(log_now().find("MOL_Common_Parser::parser( !arm )"), std::string::npos);
    api->set_version_asic(0x3A2);
    capture();
    api->My_Intepreter("!arm");
    EXPECT_EQ(caught(), Lines{"!arm"});
    EXPECT_FALSE(wire().empty());
}

TEST_F(Lines_Sent, OverlongInterpreterTextIsCutTo255Characters) {
    capture();
    // This makes 8 + 400 + 4 = 412 characters. The first 255 are the command and 247 blanks, so
    // TAIL falls in the part that is dropped, and the remaining blanks are not trimmed.
    std::string text = "!synci 1";
    text += std::string(400, ' ');
    text += "TAIL";
    api->My_Intepreter(text);
    const Lines got = caught();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].size(), 255u);
    EXPECT_EQ(got[0].rfind("!synci 1 ", 0), 0u);
    EXPECT_EQ(got[0].find("TAIL"), std::string::npos);
}

TEST_F(Lines_Sent, ArmRestoresTheSignatureBitsFirst) {
    capture();
    api->arm();
    const Lines got = caught();
    ASSERT_EQ(got.size(), 2u);
    // rfind from position 0 can match only at the start, so this is a prefix test. The argument of
    // !rsel is left open; its place before !arm is what counts.
    EXPECT_EQ(got[0].rfind("!rsel ", 0), 0u);
    EXPECT_EQ(got[1], "!arm");
    EXPECT_NE(log_now().find("Clock=2000\n"), std::string::npos);
}

TEST_F(AWG_API_Fixture, RestartArmsOnlyWithAnFpga) {
    bind("AWG_KE:7", 7);
    capture();
    api->restart();
    // With an FPGA two things are fixed, !arm somewhere and !restart last; without one the list is
    // checked in full.
    Lines with = caught();
    EXPECT_NE(std::find(with.begin(), with.end(), "!arm"), with.end());
    EXPECT_EQ(with.back(), "!restart");

    bind("AWG_KB:5:subcat=2:aux=2", 5);  // the KB without an FPGA
    ASSERT_FALSE(api->get_is_fpga_exist());
    capture();
    api->restart();
    Lines without = caught();
    EXPECT_EQ(std::find(without.begin(), without.end(), "!arm"), without.end());
    ASSERT_EQ(without.size(), 2u);
    EXPECT_EQ(without[0].rfind("!rsel ", 0), 0u);
    EXPECT_EQ(without[1], "!restart");
    // stop without an FPGA drops ATE and CK2S and raises rsel first.
    capture();
    api->stop();
    EXPECT_EQ(caught(), (Lines{"!rsel 1", "!stop"}));
    EXPECT_FALSE(api->get_ate());
}

TEST_F(AWG_API_Fixture, UserPageStopsAndRestartsEvenWhenThePageIsMissing) {
    bind("AWG_KE:7", 7);
    // An AWG_KE has pages 0 to 14, so 40 lies past the end and -1 before the start.
    for (int16_t page : {int16_t(0), int16_t(40), int16_t(-1)}) {
        capture();
        api->set_user_page(page);
        const Lines got = caught();
        ASSERT_GE(got.size(), 2u) << page;
        EXPECT_NE(std::find(got.begin(), got.end(), "!stop"), got.end()) << page;
        EXPECT_EQ(got.back(), "!restart") << page;
    }
}

TEST_F(AWG_API_Fixture, ModelPropertiesReadBackWhatTheModuleKeeps) {
    bind("AWG_KE:7", 7);
    capture();
    api->set_loop_count(300);
    // 300 comes back as 300 - 256 = 44, the low eight bits of what was asked for.
    EXPECT_EQ(api->get_loop_count(), 44u);
    api->set_sync_T1(5);
    // The value read back is one higher than the one set. For T2 below, 255 + 1 = 256 leaves 0 in
    // eight bits.
    EXPECT_EQ(api->get_sync_T1(), 6u);
    // The capture also covers set_loop_count, so only the last packet is looked at for T1. The
    // copy is taken before set_sync_T2 adds packets of its own.
    const Lines sync_packets = wire();
    ASSERT_FALSE(sync_packets.empty());
    // the module receives 6: the last packet's argument
    EXPECT_NE(sync_packets.back().find(" 06"), std::string::npos) << sync_packets.back();
    api->set_sync_T2(255);
    EXPECT_EQ(api->get_sync_T2(), 0u);

    capture();
    api->set_data_length_enable(false);
    EXPECT_TRUE(api->get_data_length_enable());
    EXPECT_EQ(wire().size(), 1u);

    capture();
    api->set_trigger(false);
    EXPECT_TRUE(wire().empty());
    api->set_trigger(true);
    EXPECT_FALSE(wire().empty());
}

TEST_F(AWG_API_Fixture, MarkerFieldsLiveInTheRecordAndSendTheirBits) {
    bind("AWG_KE:7", 7);
    // Marker 1 of the API is index 0 of the module. This first call comes before the capture, so
    // the reference packets are taken with the marker already on.
    api->test_device().module.multi_marker_enable(0, true);
    capture();
    api->test_device().module.multi_marker_enable(0, true);
    const Lines direct = wire();
    capture();
    api->set_marker1_enabled(false);
    api->set_marker1_enabled(true);
    EXPECT_TRUE(api->get_marker1_enabled());
    const Lines via_api = wire();
    ASSERT_FALSE(direct.empty());
    // via_api holds the packets of the disabling call and then those of the enabling one. Taking
    // as many from its end as the reference has picks out the enabling part.
    EXPECT_EQ(Lines(via_api.end() - static_cast<long>(direct.size()), via_api.end()), direct);

    api->set_marker1_start(0xAB);
    EXPECT_EQ(api->get_marker1_start(), 0xABu);
    EXPECT_NE(log_now().find("Marker1 Start: AB\n"), std::string::npos);

    // Unbound: the request is lost, the record still changes.
    bind("AWG_KE:7", 9);
    // The bus holds serial 7 while the binding asked for 9, so no module answers here.
    api->set_marker1_enabled(false);
    EXPECT_FALSE(api->get_marker1_enabled());
    api->set_marker3_width(77);
    EXPECT_EQ(api->get_marker3_width(), 77u);
}

TEST_F(AWG_API_Fixture, MemoryDumpLogsBeforeTheFlagChanges) {
    bind("AWG_KE:7", 7);
    capture();
    api->set_memory_dump(true);
    EXPECT_TRUE(api->get_memory_dump());
    EXPECT_EQ(log_now(), "Set Memory_Dump: true\n");
}

TEST_F(AWG_API_Fixture, FamilyParserDropsTheLineFeedAndTagsTheCommandLog) {
    bind("AWG_KE:7", 7);
    capture();
    api->parts().calls.clear();
    api->parser("!arm\n");
    EXPECT_EQ(api->parts().calls, (Lines{"parser !arm"}));
    EXPECT_NE(command_log().find("AWG CMD: !arm\n"), std::string::npos);
    EXPECT_EQ(caught(), Lines{"!arm"});

    // The last character goes whatever it is: "x" is left with nothing, and of a carriage return
    // and line feed the carriage return is handed on. An empty text still makes one call to the
    // parser.
    const struct {
        std::string text;
        std::string reaches;
    } cases[] = {
        {"", ""},
        {"x", ""},
        {"!flush\r\n", "!flush\r"},
        // The text is cut to the 1023-character line first; then its last
        // character goes, as for a line that fits whole.
        {std::string(2000, 'y') + "\n", std::string(1022, 'y')},
    };
    for (const auto& c : cases) {
        api->parts().calls.clear();
        api->parser(c.text);
        ASSERT_EQ(api->parts().calls.size(), 1u);
        EXPECT_EQ(api->parts().calls[0], "parser " + c.reaches) << c.text.size();
    }
}

TEST_F(AWG_API_Fixture, GeneratorSettingsOfTheAwg) {
    bind("AWG_KE:7", 7);
    capture();
    // 12 is stored as 0x800, which is 2 to the power of 11, and the getter turns it back into 12.
    api->set_wv_full_scale(12);
    EXPECT_EQ(api->test_device().wave.WV_FULL_SCALE, 0x800u);
    EXPECT_EQ(api->get_wv_full_scale(), 12);
    EXPECT_NE(log_now().find("Full Scale -> 800\n"), std::string::npos);

    Waveform::WF& r = *api->test_device().wave.wf;
    ASSERT_EQ(r.n_u, 8u);
    // With n_u at 8 the valid indexes are 0 to 7. r refers to the device's own record, so the mark
    // set in the last slot must be seen through the API.
    r.para_u[7] = 77;
    const std::vector<double> before = r.para_d;
    EXPECT_EQ(api->get_para_u(8), 0u);
    EXPECT_EQ(api->get_para_u(-1), 0u);
    EXPECT_EQ(api->get_para_u(7), 77u);
    api->set_para_d(8, 1.0);
    api->set_para_d(-1, 1.0);
    EXPECT_EQ(r.para_d, before);
    EXPECT_DOUBLE_EQ(api->get_para_d(8), 0.0);
    // The low 32 bits are kept, so the leading 12 of the hex value is lost.
    api->set_para_u(2, 0x1234567890ull);
    EXPECT_EQ(api->get_para_u(2), 0x34567890u);
    EXPECT_EQ(api->get_name(), "Garbage");
}

}  // namespace

namespace {

TEST_F(AWG_API_Fixture, AutoArmedReachesTriggerAutoNotTrigger) {
    bind("AWG_KE:7", 7);
    capture();
    api->test_device().module.trigger_auto(1);
    const Lines trigger_auto = wire();
    capture();
    api->test_device().module.module_trigger();
    const Lines trigger = wire();
    // If both calls gave the same packets, the comparison at the end could not tell which of them
    // the setter uses.
    ASSERT_NE(trigger_auto, trigger);
    capture();
    api->set_auto_armed(true);
    EXPECT_EQ(wire(), trigger_auto);
    EXPECT_TRUE(api->get_auto_armed());
}

TEST(AWG_Property_Table, NamesAreUniqueAndEveryRowCanBeUsed) {
    const auto& rows = AWG::AWG_API::property_table().rows();
    std::vector<std::string> names;
    for (const auto& r : rows) {
        names.push_back(r.name);
        EXPECT_TRUE(r.get || r.set) << r.name;
    }
    // Sorting puts equal names side by side, so adjacent_find reaches the end only when there is
    // no duplicate.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
    // An empty table would pass the checks above, hence a lower bound on the number of rows.
    EXPECT_GT(rows.size(), 150u);
}

}  // namespace
