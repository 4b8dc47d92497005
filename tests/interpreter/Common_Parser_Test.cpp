// Lines driven through the interpreter against the virtual module: the bytes
// it received and the function-log lines, case by case.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "files/Time_Source.h"
#include "interpreter/Command_Table.h"
#include "support/Core_Fixture.h"

namespace zevra_test {
namespace {

using Lines = std::vector<std::string>;
// A marker compared by value. No hex packet looks like "*", so it cannot be mistaken for a real
// expectation.
const Lines ANY_WIRE{"*"};

struct Line_Case {
    const char* line;
    int result;
    Lines wire;  // endpoint-1 packets, in order, exactly; ANY_WIRE: not checked
    Lines log;   // function-log fragments, in this order
    std::function<void(Core_Test_Device&)> setup = nullptr;
};

class Common_Parser : public Core_Fixture {
  protected:
    // The device is not rebuilt between rows, so register copies and settings left by one row are
    // seen by the next. Row order can therefore matter.
    void run_cases(const std::vector<Line_Case>& cases) {
        for (const Line_Case& c : cases) {
            // Clearing at the start, not the end, leaves the last row's log and calls for the test
            // to look at afterwards.
            clear();
            if (c.setup) c.setup(*dev);
            // A second clear removes the packets and log lines that the setup itself produced.
            clear();
            EXPECT_EQ(dev->parser(c.line), c.result) << c.line;
            if (c.wire != ANY_WIRE) {
                EXPECT_EQ(wire(), c.wire) << c.line;
            }
            std::string text = log_text();
            EXPECT_TRUE(contains_in_order(text, c.log)) << c.line << "\n--- log:\n" << text;
        }
    }
};

// Stops before the line's text, so it shows that the common parser caught the line without
// repeating which one.
const char* const CAUGHT = "MOL_Common_Parser::parser catches: ( ";

TEST_F(Common_Parser, run_control_lines) {
    run_cases({
        {"!trigger 3",
         1,
         {"7B 00", "7B 00", "7B 00"},
         {"MOL_Common_Parser::parser( !trigger 3 )\n", CAUGHT}},
        {"!trigger 0", 1, {}, {CAUGHT}},
        {"!trigger", 1, {"7B 00"}, {CAUGHT}},
        {"!trigger x", 1, {"7B 00"}, {CAUGHT}},
        {"!trigger_auto 1", 1, {"13 01 00"}, {"Module: trigger_auto: 1\n", CAUGHT}},
        {"!synci_ki 2", 1, {"19 02 00"}, {}},
        {"!synci 1", 1, {"0E 01 00"}, {}},
        {"!synco 1", 1, {"0F 01 00"}, {}},
        {"!armed", 1, {"34 01 00", "15 00"}, {"( !armed )"}},
        {"!stop", 1, {"79 01 00", "34 00 00"}, {}},
        {"!slave 3", 1, {"34 01 00", "7A 03 00"}, {}},
        {"!vref_write 800", 1, {}, {CAUGHT}},
        {"!vref 800", 1, {"3C 3E 00"}, {}},
        {"!datan 550", 1, {"3D 2A 00"}, {}},
        {"!loop_count 7", 1, {"18 07 00"}, {}},
        {"!sync_T1 5", 1, {"16 06 00"}, {}},
        {"!sync_T2 255", 1, {"17 00 00"}, {}},
        {"!wait_synci 1", 1, {"17 02 00"}, {}},
        {"!wait_synco 1", 1, {"16 02 00"}, {}},
        {"!datalengthenable 7", 1, {"12 07 00"}, {}},
        {"!sleep 2", 1, {"5A 02 00"}, {}},
        {"!ckrst 1", 1, {"5B 01 00"}, {}},
        {"!page 3", 1, {"46 03 00"}, {}},
        {"!marker 1", 1, {"0D 01 00"}, {}},
        {"!?status", 1, {"14 00"}, {}},
        {"!mrkoe 1", 1, {"C8 01 01 01 00"}, {}},
        {"!mrksel 0", 1, {"C8 02 01 00 00"}, {}},
        {"!resel 1", 1, {"53 01 00"}, {CAUGHT}},
        {"!sesel 1", 1, {"54 01 00"}, {}},
        {"!rsel 1", 1, {"52 01 00"}, {}},
        {"!rst 1", 1, {"50 01 00"}, {}},
        {"!pre 1", 1, {"51 01 00"}, {}},
        {"!module_id",
         1,
         {},
         {"Module_ID: 5120\n"},
         [](Core_Test_Device& d) { d.module_0.module_id = 0x1400; }},
    });
    EXPECT_EQ(dev->module.VREF_write, 800u);
    EXPECT_EQ(dev->module.VREF, 800u);
}

// The wait falls between triggers, not after each: three triggers have two gaps and wait 20 ms, a
// single one waits 0.
TEST_F(Common_Parser, trigger_count_waits_ten_ms_between_triggers) {
    struct Case {
        const char* line;
        uint64_t waited;
    } cases[] = {{"!trigger 3", 20}, {"!trigger 1", 0}, {"!trigger 0", 0}, {"!trigger", 0}};
    for (const Case& c : cases) {
        // waited_ms() is a running total, so the line's own share is the difference.
        uint64_t before = MOL::Time_Source::instance().waited_ms();
        dev->parser(c.line);
        EXPECT_EQ(MOL::Time_Source::instance().waited_ms() - before, c.waited) << c.line;
    }
}

TEST_F(Common_Parser, synci_delay_reaches_the_dds_delay) {
    // The packets are left out of the comparison; the logged value and the catch line are checked.
    run_cases({{"!synci_delay 5", 1, ANY_WIRE, {"Synci_Delay: 5\n", CAUGHT}}});
}

// Packets shown with /64 have their trailing zero bytes left out: "r0 5" reads 04 05 with no sign
// of register 0. "d 3FFFF" sends its 18 bits aligned to the left, FF FF C0. "k10" is caught by k1,
// while "k 10" and "k5" are hex values for packet 08. "m0" lowers ke, sets wr to 1 and raises ke
// again; "m1" sets wr to 0 and leaves ke low.
TEST_F(Common_Parser, asic_lines) {
    run_cases({
        {"@doff 1", 1, {"09 01 00"}, {"MOL_Common_Parser::parser catches: ( @doff 1 )\n"}},
        {"@div 2", 1, {"2D 02 00"}, {CAUGHT}},
        {"@ate 1", 1, {"2B 01 00"}, {}},
        {"@ke 0", 1, {"2C 00 00"}, {}},
        {"@null 7", 1, {"35 07 00"}, {}},
        {"@reset 1", 1, {"28 01 00"}, {CAUGHT}},
        {"@stop 1", 1, {"29 01 00"}, {}},
        {"@wr 1", 1, {"2A 01 00"}, {}},
        {"@ks 1", 1, {"2E 01 00"}, {}},
        {"@hspc 1", 1, {"2F 01 00"}, {}},
        {"@hstc 1", 1, {"30 01 00"}, {}},
        {"@rpss 1", 1, {"31 01 00"}, {}},
        {"@ck2s 1", 1, {"32 01 00"}, {}},
        {"@ckie 1", 1, {"33 01 00"}, {}},
        {"@pe 1", 1, {"34 01 00"}, {}},
        {"a1", 1, {"2B 01 00"}, {CAUGHT}},
        {"a0", 1, {"2B 00 00"}, {}},
        {"d 3FFFF", 1, {"03 FF FF C0/64"}, {}},
        {"i1", 1, {"0C 01 00"}, {}},
        {"k0", 1, {"01/64"}, {}},
        {"k1", 1, {"01 01/64"}, {}},
        {"kk", 1, {"01/64"}, {}},  // K was 1
        {"kb 1", 1, {"06 01/64"}, {}},
        {"k 10", 1, {"08 10/64"}, {}},
        {"k5", 1, {"08 05/64"}, {}},
        {"k10", 1, {"01 01/64"}, {}},
        {"m0", 1, {"2C 00 00", "2A 01 00", "2C 01 00"}, {}},
        {"m1", 1, {"2C 00 00", "2A 00 00"}, {}},
        {"mx", 0, {}, {"Parser_FPGA::parser_fpga( mx )\n"}},
        {"r0 5", 1, {"04 05/64"}, {}},
        {"r1 5A", 1, {"04 5A 01/64"}, {}},
        {"r2 1F", 1, {"04 1F 02/64"}, {"( r2 1F )"}},
        {"rr", 1, {"04 00 01/64"}, {}},
        {"r", 1, {"04 00 01/64", "2C 00 00", "2A 01 00", "04 01 01/64", "2A 01 00"}, {}},
    });
    // The later "rr" and "r" rows write register 1 only, so register 2 still holds the value from
    // "r2 1F".
    EXPECT_EQ(dev->asic.REG2, 0x1Fu);
}

TEST_F(Common_Parser, flush_sequences_by_module) {
    auto id = [](uint32_t module_id, uint32_t version, bool ate) {
        return [=](Core_Test_Device& d) {
            d.module_0.module_id = module_id;
            d.common.version_asic = version;
            d.asic.ate(ate);
        };
    };
    run_cases({
        {"!flush",
         1,
         {"2B 00 00", "2C 01 00", "28 01 00", "04 00 01/64", "01/64", "08 08/64", "2C 00 00",
          "04 01 01/64", "28 00 00", "2C 01 00", "08 02/64", "08 05/64"},
         {CAUGHT},
         id(0x1400, 0x396, true)},
        {"!flush", 1, {"36 01 00"}, {CAUGHT}, id(0x3300, 0x396, false)},
        {"!flush",
         1,
         {"04 00 01/64", "08 04/64", "2C 00 00", "28 01 00", "01/64", "2B 00 00", "2B 01 00",
          "04 01 01/64", "2C 01 00", "28 00 00", "08 06/64"},
         {},
         id(0x1800, 0x3A2, true)},
        {"!flush",
         1,
         {"04 00 01/64", "08 04/64", "2C 00 00", "28 01 00", "01/64", "2B 01 00", "2B 00 00",
          "04 01 01/64", "2C 01 00", "28 00 00", "08 04/64"},
         {},
         id(0x1000, 0x396, false)},
    });
}

TEST_F(Common_Parser, first_table_and_general_table) {
    run_cases({
        {"%eprom_signature_update 20",
         1,
         {"C8 F7 14"},
         {"MOL_Common_Parser::parser_common0( eprom_signature_update 20 )\n"}},
        {"!bootup", 1, {"E6 06 00"}, {"MOL_Common_Parser::parser_common0( bootup )\n"}},
        {"%fw_data", 1, {}, {"MOL_Common_Parser::parser_common0( fw_data )\n"}},
        {"%aux_upage 13 64",
         1,
         {},
         {"MOL_Common_Parser::parser_general( %aux_upage 13 64 )\n", "AUX uPage: 13 64\n", CAUGHT}},
        {"%jtag_tck 1",
         1,
         {"C8 0B 01 00"},
         {"MOL_Common_Parser::parser_general( %jtag_tck 1 )\n", CAUGHT}},
        {"%jtag_tms 1", 1, {"C8 0A 01 00"}, {}},
        {"%jtag_tdi 1", 1, {"C8 0C 01 00"}, {}},
        {"%jtag_tdo 1", 1, {"C8 0D 01 00"}, {}},
        {"!download", 1, {}, {CAUGHT}},
    });
    EXPECT_EQ(dev->calls, (Lines{"dump_data"}));  // the calls of the last case only
    clear();
    dev->parser("%fw_data");
    dev->parser("%aux_upage 13 64");
    EXPECT_EQ(dev->calls, (Lines{"fw_data", "dump_data_aux 13 64"}));
}

TEST_F(Common_Parser, null_commands_are_reported_once) {
    dev->command_log_open("core_API.log", "Core API log\n");
    struct Case {
        const char* line;
        Lines log;
    } cases[] = {
        {"%bogus",
         {"MOL_Common_Parser::parser( %bogus )\n",
          "MOL_Common_Parser::parser_general( %bogus ) NULL Command\n",
          "Parser_FPGA::parser_fpga( %bogus )\n"}},
        {"!nonsense",
         {"MOL_Common_Parser::parser( !nonsense )\n", "Parser_FPGA::parser_fpga( !nonsense )\n"}},
        {"xyz", {"MOL_Common_Parser::parser( xyz )\n", "Parser_FPGA::parser_fpga( xyz )\n"}},
    };
    std::string channel, command_log = "Core API log\n";
    for (const Case& c : cases) {
        clear();
        EXPECT_EQ(dev->parser(c.line), 0) << c.line;
        EXPECT_TRUE(wire().empty()) << c.line;
        std::string text = log_text();
        EXPECT_TRUE(contains_in_order(text, c.log)) << text;
        EXPECT_EQ(text.find("catches"), std::string::npos) << text;
        channel += std::string("\nNULL command: ") + c.line;
        command_log += std::string("NULL Command ") + c.line + "\n";
        EXPECT_EQ(dev->message.Message_function_get(), channel);
        EXPECT_EQ(read_file("core_API.log"), command_log);
    }
}

TEST_F(Common_Parser, asic_version_zero_goes_to_the_fpga_parser_alone) {
    dev->command_log_open("core_API.log", "");
    dev->common.version_asic = 0;
    run_cases({
        {"!arm", 0, {}, {"Parser_FPGA::parser_fpga( !arm )\n"}},
        {"r2 1F", 0, {}, {"Parser_FPGA::parser_fpga( r2 1F )\n"}},
        {"!sfr_read 11",
         1,
         {"CA 18 11 00"},
         {"SFR[11] = ", "Parser_FPGA::parser_fpga catches: ( !sfr_read 11 )\n"}},
        {"%eprom_signature_update 3", 1, {"C8 F7 03"}, {}},
        {"@cpu 3 FF", 1, {"B8 FF 00"}, {}},
    });
    EXPECT_EQ(log_text().find("MOL_Common_Parser::parser("), std::string::npos);
    EXPECT_STREQ(dev->message.Message_function_get(), "");
    EXPECT_EQ(read_file("core_API.log"), "");
}

TEST_F(Common_Parser, usb_cpu_and_eprom_sub_parsers) {
    run_cases({
        {"@cpu 3 FF", 1, {"B8 FF 00"}, {"Parser_USB_CPU::parser_usb_cpu( cpu 3 FF )\n"}},
        {"!debugger",
         1,
         ANY_WIRE,
         {"Parser_USB_CPU -- Debug\n", "Parser_USB_CPU::parser_usb_cpu( debugger )\n"}},
        {"!test",
         1,
         {},
         {"Parser_USB_CPU -- Tset\n", "MOL_Common_Parser -- Test\n", "parser_usb_cpu( test )\n"}},
        {"!debug_dump_ram 1000 64",
         1,
         {"E6 02 00 10 00", "E6 02 40 10 00"},
         {"Parser_USB_CPU -- Debug Dump RAM\n", "RAM Dump: 1000\n", "RAM Dump: 1040\n",
          "parser_usb_cpu( debug_dump_ram 1000 64 )\n"}},
        {"!debug_dump_rom 1000 40",
         1,
         {"E6 03 00 10 00"},
         {"Parser_USB_CPU -- Debug Dump ROM\n", "ROM Dump: 1000\n"}},
        {"!debug_map_ram 1000 40",
         1,
         {"E6 02 00 10 00"},
         {"Parser_USB_CPU -- Debug Map RAM\n", "RAM Dump: 1000\n"}},
        {"!logcomment note 1",
         1,
         {},
         {"note 1Parser_USB_CPU::parser_usb_cpu( logcomment note 1 )\n"}},
        {"%eprom_exist",
         1,
         ANY_WIRE,
         {"EPROM Eixst: true\n", "Parser_EPROM::parser_eprom( eprom_exist )\n"}},
        {"%eprom_id_model Model X",
         1,
         {},
         {"Parser_EPROM::parser_eprom( eprom_id_model Model X )\n"}},
        {"%eprom_id_company Acme Inc",
         1,
         {},
         {"Parser_EPROM::parser_eprom( eprom_id_company Acme Inc )\n"}},
    });
    EXPECT_STREQ(dev->eprom.get_eprom_id_model(), "Model X");
    EXPECT_STREQ(dev->eprom.get_eprom_id_company(), "Acme Inc");
    EXPECT_TRUE(file_exists("ram_map.bin"));

    clear();
    EXPECT_EQ(dev->parser("!logoff"), 1);
    EXPECT_EQ(dev->parser("!arm"), 1);
    EXPECT_EQ(log_text(), "");  // nothing is written while the log is off
    EXPECT_EQ(wire(), (Lines{"34 01 00", "15 00"}));
    EXPECT_EQ(dev->parser("!logon"), 1);
    EXPECT_EQ(log_text(), "Parser_USB_CPU::parser_usb_cpu( logon )\n");
}

TEST_F(Common_Parser, fpga_sub_parser_lines) {
    const char* FPGA_CAUGHT = "Parser_FPGA::parser_fpga catches: ( ";
    run_cases({
        {"s10 1F",
         1,
         {"CA 17 0A 1F 00"},
         {"MOL_Common_Parser::parser( s10 1F )\n", "Parser_FPGA::parser_fpga( s10 1F )\n",
          FPGA_CAUGHT}},
        {"S2 10 1F", 1, {"CA 0D 02 0A 1F 00"}, {FPGA_CAUGHT}},
        {"@xyz", 1, {}, {"Parser_FPGA::parser_fpga catches: ( @xyz )\n"}},
        {"!hsrmap_rea", 1, {"CA 1B 00"}, {FPGA_CAUGHT}},
        {"!sfrmap_read", 1, {"CA 1C 00"}, {FPGA_CAUGHT}},
        {"!cpu_sfrmap_rea", 1, {"CA 1D 00"}, {FPGA_CAUGHT}},
        {"!fpga_status", 1, {"CA 1A 00"}, {"FPGA Status: ", FPGA_CAUGHT}},
        {"!!c", 1, {"CA 11 02 00", "CA 10 02 00"}, {FPGA_CAUGHT}},
        {"!sfr_write 10 1F", 1, {"CA 17 10 1F 00"}, {FPGA_CAUGHT}},
        {"!hsr_read 2A", 1, {"CA 19 2A 00"}, {"HSR[2A] = 00\n", FPGA_CAUGHT}},
        {"@b 17 3 1", 1, {"CA 18 11 00", "CA 17 11 08 00"}, {FPGA_CAUGHT}},
        {"@tb 17 0", 1, {"CA 18 11 00", "CA 17 11 09 00"}, {FPGA_CAUGHT}},
        {"!cpu_c 5", 1, {"CA 01 05 00"}, {}},
        {"!cpu_d 5", 1, {"CA 02 05 00"}, {}},
        {"!cpu_e_oe 5", 1, {"CA 04 05 00"}, {}},
        {"!cpu_e 5", 1, {"CA 03 05 00"}, {}},
        {"!clock_freq_detect_enable 1", 1, {"CB 04 01 00"}, {}},
        {"!bus_attention", 1, {"CA 1E 00"}, {FPGA_CAUGHT}},
    });
}

TEST_F(Common_Parser, toggle_bit_n_times) {
    const struct {
        const char* line;
        int writes;
    } cases[] = {
        {"@tbn 17 1 4", 4},
        {"@tbn 17 1 0", 0},
        {"@tbn 17 1 -1", 0},  // a negative count, not 2^32 - 1 toggles
    };
    for (const auto& c : cases) {
        clear();
        EXPECT_EQ(dev->parser(c.line), 1) << c.line;
        int writes = 0;
        for (const std::string& p : wire()) writes += p.rfind("CA 17 11 ", 0) == 0;
        EXPECT_EQ(writes, c.writes) << c.line;
        EXPECT_TRUE(contains_in_order(
            log_text(), {std::string("Parser_FPGA::parser_fpga catches: ( ") + c.line + " )\n"}))
            << c.line;
    }
}

TEST_F(Common_Parser, register_map_reads) {
    const Lines three_maps{"CA 1C 00", "CA 1D 00", "CA 1B 00"};
    struct Case {
        const char* line;
        Lines head;         // the first packets
        bool with_message;  // then the USB-CPU message request
        bool purged;        // the log was truncated before the map reads
    } cases[] = {
        {"!!/", three_maps, false, false},
        {"!!", three_maps, true, false},
        {"!!!", three_maps, true, true},
    };
    for (const Case& c : cases) {
        clear();
        dev->log.log_report("before\n");
        EXPECT_EQ(dev->parser(c.line), 1) << c.line;
        Lines w = wire();
        ASSERT_GE(w.size(), c.head.size()) << c.line;
        EXPECT_EQ(Lines(w.begin(), w.begin() + 3), c.head) << c.line;
        bool message = false;
        for (const std::string& p : w) message |= p.rfind("E6 04", 0) == 0;
        EXPECT_EQ(message, c.with_message) << c.line;
        EXPECT_EQ(log_text().find("before\n") == std::string::npos, c.purged) << c.line;
    }
}

TEST_F(Common_Parser, waveform_lines) {
    // Builds a setup that gives the current waveform this code before "!restart" is parsed.
    auto code = [](uint32_t c) { return [=](Core_Test_Device& d) { d.wave.wf->code = c; }; };
    // "!restart" picks its command by waveform code: 253, 254 and 255 start a free run (7C), while
    // 1 and 256 send the plain restart (78). The mask lines log three hex digits.
    run_cases({
        {"!restart", 1, {"34 01 00", "7C 00"}, {CAUGHT}, code(254)},
        {"!restart", 1, {"34 01 00", "7C 00"}, {}, code(253)},
        {"!restart", 1, {"34 01 00", "7C 00"}, {}, code(255)},
        {"!restart", 1, {"34 01 00", "78 00"}, {}, code(1)},
        {"!restart", 1, {"34 01 00", "78 00"}, {}, code(256)},
        {"!mask_bank 3 7F", 1, {}, {"Mask_Bank[3]: 07F\n", CAUGHT}},
        {"!mask_ram 15 ABC", 1, {}, {"Mask_RAM[15]: ABC\n"}},
        {"!mask 1FFFF", 1, {}, {"Masak: FFF\n"}},
        // Outside the 16 entries: caught, nothing changes, nothing logged.
        {"!mask_bank 16 1", 1, {}, {CAUGHT}},
        {"!mask_ram -1 1", 1, {}, {CAUGHT}},
    });
    EXPECT_EQ(dev->wave.MaskBank[3], 0x7Fu);
    EXPECT_EQ(dev->wave.MaskRAM[15], 0xABCu);
    // The whole value is kept although the log shows just its low 12 bits, FFF.
    EXPECT_EQ(dev->wave.mask, 0x1FFFFu);
    EXPECT_EQ(log_text().find("Mask_Bank[16]"), std::string::npos);
    // The other entries still hold their start value, so neither the valid write nor the refused
    // indexes spilled into them.
    for (int i : {0, 1, 2, 4, 14}) EXPECT_EQ(dev->wave.MaskBank[i], 0xFFFFFFFFu) << i;
}

TEST_F(Common_Parser, clock_module_lines_use_the_device_connection) {
    // The address is decimal, 96 being 0x60, and sends no packet of its own. The step accepts
    // exponent form: 1e6 becomes 1000 units, 03 E8.
    run_cases({
        {"!ckm_addr 96", 1, {}, {CAUGHT}},
        {"!ckm_start 2000000000", 1, {"FB 60 04 13 1E 84 80 00"}, {}},
        {"!ckm_stop 2100000000", 1, {"FB 60 04 23 20 0B 20 00"}, {}},
        {"!ckm_step 1e6", 1, {"FB 60 04 33 00 03 E8 00"}, {}},
        {"!ckm_channel 5", 1, {"FB 60 04 03 00 00 05 00"}, {}},
    });
}

TEST_F(Common_Parser, user_file_imports_channel_zero_with_the_line_clock_and_waveform_full_scale) {
    write_file("amplitude.uda", "#type=3\n#hex=0\n0.0\n1.0\n-1.0\n");
    write_file("frequency.uda", "#type=2\n#hex=0\n500000000\n");
    struct Case {
        const char* line;
        uint32_t full_scale;
        std::vector<uint32_t> samples;
    } cases[] = {
        {"!user_file amplitude.uda 2e9", 0x800, {1638, 3276, 0}},
        {"!user_file amplitude.uda 2e9", 0x1000, {3276, 6553, 0}},
        {"!user_file frequency.uda 2e9", 0x800, {0x40000000}},
        {"!user_file frequency.uda 1e9", 0x800, {0x80000000}},
    };
    for (const Case& c : cases) {
        dev->wave.WV_FULL_SCALE = c.full_scale;
        EXPECT_EQ(dev->parser(c.line), 1) << c.line;
        ASSERT_EQ(dev->common.user_data.user_size(0), c.samples.size()) << c.line;
        for (uint32_t i = 0; i < c.samples.size(); ++i)
            EXPECT_EQ(dev->common.user_data.user_sample(0, i), c.samples[i]) << c.line;
        EXPECT_EQ(dev->common.user_data.user_size(1), 0u);
    }
}

TEST_F(Common_Parser, lines_longer_than_the_buffer_are_cut) {
    std::string longline = "!logcomment " + std::string(3000, 'c');
    EXPECT_EQ(dev->parser(longline.c_str()), 1);
    std::string text = log_text();
    EXPECT_NE(text.find(std::string(MOL::LINE_SIZE - 1 - 12, 'c')), std::string::npos);
    EXPECT_EQ(text.find(std::string(MOL::LINE_SIZE, 'c')), std::string::npos);

    std::string unknown = "%" + std::string(5000, 'u');
    EXPECT_EQ(dev->parser(unknown.c_str()), 0);
    EXPECT_LT(std::string(dev->message.Message_function_get()).size(),
              MOL::Message_Center::CHANNEL_SIZE);
    EXPECT_EQ(dev->parser(nullptr), 0);
}

TEST_F(Common_Parser, front_reset_empties_the_channels_and_the_usb_report) {
    dev->parser("%bogus");
    dev->update_usb_message();
    // These three checks make sure there is something to empty; without them the reset could pass
    // by doing nothing.
    ASSERT_STRNE(dev->message.Message_function_get(), "");
    ASSERT_STRNE(dev->message.Message_usb_get(), "");
    ASSERT_STRNE(dev->usb.get_usb_message(), "");
    dev->front_reset();
    EXPECT_STREQ(dev->message.Message_function_get(), "");
    EXPECT_STREQ(dev->message.Message_usb_get(), "");
    EXPECT_STREQ(dev->usb.get_usb_message(), "");
    EXPECT_EQ(dev->progress, 0u);
    // The reset clears reports and progress but must leave the device connected.
    EXPECT_TRUE(dev->usb.is_device_exist());
}

}  // namespace
}  // namespace zevra_test
