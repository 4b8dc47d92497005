// FPGA register model, module-specific controls and the multiplexer outputs,
// through the virtual module.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "hardware/Module_4MUX.h"
#include "hardware/Module_FPGA.h"
#include "hardware/Module_Specific.h"
#include "sim/Sim_FPGA.h"
#include "support/Module_Rig.h"

using zevra_test::Module_Rig;
using Strings = std::vector<std::string>;

namespace {

struct Fpga_Rig : Module_Rig {
    Fpga_Rig() { fpga.is_fpga_exist = true; }
    MOL::Module_FPGA fpga{usb, log};
    Sim::Sim_FPGA& regs() { return sim<Sim::Sim_FPGA>(); }
};

struct Packet_Case {
    const char* name;
    std::function<void(Sim::Sim_FPGA&)> setup;
    std::function<void(MOL::Module_FPGA&)> run;
    Strings packets;
};

}  // namespace

TEST(Module_FPGA, CommandsSendTheirPackets) {
    const Packet_Case cases[] = {
        {"sfr write",
         nullptr,
         [](MOL::Module_FPGA& f) { f.fpga_sfr_write(43, 5); },
         {"CA 17 2B 05 00"}},
        {"set bit reads the module first",
         [](Sim::Sim_FPGA& s) { s.sfr[17] = 0x01; },
         [](MOL::Module_FPGA& f) { f.fpga_sfr_set_bit(17, 2, 1); },
         {"CA 18 11 00", "CA 17 11 05 00"}},
        {"clear bit",
         [](Sim::Sim_FPGA& s) { s.sfr[17] = 0x07; },
         [](MOL::Module_FPGA& f) { f.fpga_sfr_set_bit(17, 1, 0); },
         {"CA 18 11 00", "CA 17 11 05 00"}},
        {"toggle twice",
         [](Sim::Sim_FPGA& s) { s.sfr[9] = 0x10; },
         [](MOL::Module_FPGA& f) { f.fpga_sfr_toggle_bit_n_time(9, 0, 2); },
         {"CA 18 09 00", "CA 17 09 11 00", "CA 18 09 00", "CA 17 09 10 00"}},
        {"second bank write",
         nullptr,
         [](MOL::Module_FPGA& f) { f.fpga_ssh_sfr_write(2, 10, 0x1F); },
         {"CA 0D 02 0A 1F 00"}},
        {"second bank toggle",
         [](Sim::Sim_FPGA& s) { s.sfr2[1][5] = 0x80; },
         [](MOL::Module_FPGA& f) { f.fpga_ssh_sfr_toggle_bit(1, 5, 7); },
         {"CA 0E 01 05 00", "CA 0D 01 05 00 00"}},
        {"module status is one byte",
         nullptr,
         [](MOL::Module_FPGA& f) { f.module_status(); },
         {"14"}},
        {"automatic signature",
         nullptr,
         [](MOL::Module_FPGA& f) {
             f.auto_sgn_set(true);
             f.auto_sgn_set(false);
             f.auto_sgn_get();
         },
         {"C8 14 01", "C8 14 00", "C8 15"}},
        {"clock handshake",
         nullptr,
         [](MOL::Module_FPGA& f) {
             f.clock_readback();
             f.module_clock_freq_detect_enable(1);
             f.clock_freq_changed_ack();
             f.need_to_restart();
         },
         {"CB 03 00", "CB 04 01 00", "C8 16 00", "C8 17 00"}},
        {"cpu lines and bus",
         nullptr,
         [](MOL::Module_FPGA& f) {
             f.module_cpu_c(1);
             f.module_cpu_d(2);
             f.module_cpu_e(3);
             f.module_cpu_e_oe(4);
             f.fpga_bus_attention();
             f.fpga_bus_status();
         },
         {"CA 01 01 00", "CA 02 02 00", "CA 03 03 00", "CA 04 04 00", "CA 1E 00", "CA 1F 00"}},
        {"ck fe reset pulse",
         [](Sim::Sim_FPGA& s) { s.sfr[10] = 0x04; },
         [](MOL::Module_FPGA& f) { f.fpga_ck_fe_reset(); },
         {"CA 18 0A 00", "CA 17 0A 84 00", "CA 18 0A 00", "CA 17 0A 04 00"}},
        {"sync delay keeps other bits",
         [](Sim::Sim_FPGA& s) { s.sfr[2] = 0xF0; },
         [](MOL::Module_FPGA& f) { f.sync_timing_control_delay(0xD); },
         {"CA 18 02 00", "CA 17 02 F5 00"}},
        {"sync phase",
         [](Sim::Sim_FPGA& s) { s.sfr[1] = 0xFF; },
         [](MOL::Module_FPGA& f) { f.sync_timing_control_phase(6); },
         {"CA 18 01 00", "CA 17 01 EF 00"}},
    };
    for (const Packet_Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fpga_Rig rig;
        if (c.setup) c.setup(rig.regs());
        c.run(rig.fpga);
        EXPECT_EQ(rig.ep1_hex(), c.packets);
    }
}

TEST(Module_FPGA, WriteUpdatesCopyAndModule) {
    Fpga_Rig rig;
    rig.fpga.fpga_sfr_write(43, 0x05);
    EXPECT_EQ(rig.fpga.sfr[43], 5);
    EXPECT_EQ(rig.regs().sfr[43], 5);
    // Registers beyond the copy go to the module unchanged and leave the copy alone.
    rig.fpga.fpga_sfr_write(70, 0x33);
    EXPECT_EQ(rig.ep1_hex().back(), "CA 17 46 33 00");
    EXPECT_EQ(rig.fpga.fpga_sfr_get(70), 0);
}

TEST(Module_FPGA, ReadsAnswerFromTheModule) {
    struct Read_Case {
        const char* name;
        std::function<void(Sim::Sim_FPGA&)> setup;
        std::function<uint32_t(MOL::Module_FPGA&)> read;
        uint32_t expected;
    };
    const Read_Case cases[] = {
        {"sfr", [](Sim::Sim_FPGA& s) { s.sfr[12] = 0x9C; },
         [](MOL::Module_FPGA& f) { return f.fpga_sfr_read(12); }, 0x9C},
        {"hsr", [](Sim::Sim_FPGA& s) { s.hsr[29] = 0x41; },
         [](MOL::Module_FPGA& f) { return f.fpga_hsr_read(29); }, 0x41},
        {"status", [](Sim::Sim_FPGA& s) { s.status = 0x5E; },
         [](MOL::Module_FPGA& f) { return f.fpga_status(); }, 0x5E},
        {"second bank sfr", [](Sim::Sim_FPGA& s) { s.sfr2[3][7] = 0x12; },
         [](MOL::Module_FPGA& f) { return f.fpga_ssh_sfr_read(3, 7); }, 0x12},
        {"second bank hsr", [](Sim::Sim_FPGA& s) { s.hsr2[0][63] = 0xEE; },
         [](MOL::Module_FPGA& f) { return f.fpga_ssh_hsr_read(0, 63); }, 0xEE},
        {"bus status", [](Sim::Sim_FPGA& s) { s.bus_status = 0x03; },
         [](MOL::Module_FPGA& f) { return f.fpga_bus_status(); }, 3},
        {"clock readback", [](Sim::Sim_FPGA& s) { s.clock_code = 0x14; },
         [](MOL::Module_FPGA& f) { return f.clock_readback(); }, 0x14},
        {"option bits", [](Sim::Sim_FPGA& s) { s.hsr[6] = 0x06; },
         [](MOL::Module_FPGA& f) { return f.option_get(); }, 6},
        {"automatic signature", [](Sim::Sim_FPGA& s) { s.auto_sgn = true; },
         [](MOL::Module_FPGA& f) { return f.auto_sgn_get() ? 1u : 0u; }, 1},
        {"burst mode bit", [](Sim::Sim_FPGA& s) { s.sfr[10] = 0x04; },
         [](MOL::Module_FPGA& f) { return f.burst_mode_get() ? 1u : 0u; }, 1},
        {"guard page bit clear", [](Sim::Sim_FPGA& s) { s.sfr[17] = 0xFB; },
         [](MOL::Module_FPGA& f) { return f.with_guard_page_get() ? 1u : 0u; }, 0},
        {"timing control bit 4", [](Sim::Sim_FPGA& s) { s.sfr[34] = 0x10; },
         [](MOL::Module_FPGA& f) { return f.timing_control_get(4) ? 1u : 0u; }, 1},
    };
    for (const Read_Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fpga_Rig rig;
        c.setup(rig.regs());
        EXPECT_EQ(c.read(rig.fpga), c.expected);
    }
}

TEST(Module_FPGA, AutoTriggerPeriodRoundTrip) {
    Fpga_Rig rig;
    rig.fpga.auto_trig_period_set(1000.0);
    EXPECT_EQ(rig.ep1_hex(),
              (Strings{"CA 17 27 80 00", "CA 17 28 BB 00", "CA 17 29 00 00", "CA 17 2A 00 00"}));
    EXPECT_DOUBLE_EQ(rig.fpga.auto_trig_period_get(), 1000.0);
    rig.fpga.CPU_FREQ = 30.0;
    rig.fpga.auto_trig_period_set(0x01020304 / 30.0 + 0.01);
    EXPECT_EQ(rig.regs().sfr[39], 0x04);
    EXPECT_EQ(rig.regs().sfr[42], 0x01);
    // Periods outside the counter's range saturate instead of wrapping.
    rig.fpga.auto_trig_period_set(-3.0);
    EXPECT_EQ(rig.regs().sfr[39] | rig.regs().sfr[40] | rig.regs().sfr[41] | rig.regs().sfr[42], 0);
    rig.fpga.auto_trig_period_set(1e12);
    EXPECT_EQ(rig.regs().sfr[39] & rig.regs().sfr[40] & rig.regs().sfr[41] & rig.regs().sfr[42],
              0xFF);
}

TEST(Module_FPGA, UserPageTableThroughTheFpga) {
    Fpga_Rig rig;
    rig.regs().sfr[31] = 0xF9;  // unrelated bits must survive
    rig.fpga.fpga_user_page_ps_set(3, 0);
    EXPECT_EQ(rig.regs().sfr[49], 3);
    EXPECT_EQ(rig.regs().sfr[50], 1);
    EXPECT_EQ(rig.regs().sfr[31], 0xF9);  // select 0, strobe back to 0
    // The strobe: SFR 31 written with bit 2 set, then cleared.
    Strings writes;
    for (const std::string& p : rig.ep1_hex())
        if (p.rfind("CA 17 1F", 0) == 0) writes.push_back(p);
    EXPECT_EQ(writes,
              (Strings{"CA 17 1F F9 00", "CA 17 1F F9 00", "CA 17 1F FD 00", "CA 17 1F F9 00"}));

    struct Page {
        uint32_t page, start, count;
    };
    const Page pages[] = {{0, 0, 1}, {3, 17, 200}, {15, 254, 2}};
    for (const Page& p : pages) {
        rig.fpga.fpga_user_page_ps_set(p.page, p.start);
        rig.fpga.fpga_user_page_pn_set(p.page, p.count);
    }
    for (const Page& p : pages) {
        SCOPED_TRACE(p.page);
        EXPECT_EQ(rig.fpga.fpga_user_page_ps_get(p.page), p.start);
        EXPECT_EQ(rig.fpga.fpga_user_page_pn_get(p.page), p.count);
    }
}

TEST(Module_FPGA, WithoutFpgaNothingIsSentAndReadsAreZero) {
    Module_Rig rig;
    rig.sim<Sim::Sim_FPGA>().sfr[5] = 0x77;
    rig.sim<Sim::Sim_FPGA>().hsr[6] = 0x77;
    MOL::Module_FPGA fpga(rig.usb, rig.log);
    const std::function<uint32_t()> reads[] = {
        [&] { return fpga.fpga_sfr_read(5); },
        [&] { return fpga.fpga_hsr_read(6); },
        [&] { return fpga.fpga_status(); },
        [&] { return fpga.fpga_ssh_sfr_read(0, 5); },
        [&] { return fpga.fpga_ssh_hsr_read(0, 5); },
        [&] { return fpga.option_get(); },
        [&] { return static_cast<uint32_t>(fpga.auto_sgn_get()); },
        [&] { return static_cast<uint32_t>(fpga.auto_trig_period_get()); },
        [&] { return static_cast<uint32_t>(fpga.burst_mode_get()); },
        [&] { return static_cast<uint32_t>(fpga.fpga_user_page_ps_get(1)); },
        [&] { return static_cast<uint32_t>(fpga.fpga_user_page_pn_get(1)); },
    };
    for (size_t i = 0; i < sizeof(reads) / sizeof(reads[0]); ++i)
        EXPECT_EQ(reads[i](), 0u) << "read " << i;
    fpga.fpga_sfr_write(43, 5);
    fpga.fpga_ssh_sfr_write(0, 1, 2);
    fpga.fpga_sfr_set_bit(17, 2, 1);
    fpga.fpga_sfr_toggle_bit_n_time(17, 2, 3);
    fpga.fpga_ssh_sfr_set_bit(0, 1, 1, 1);
    fpga.auto_trig_period_set(1000.0);
    fpga.auto_trig_enable_set(true);
    fpga.fpga_ck_fe_reset();
    fpga.sync_timing_control_reset();
    fpga.fpga_user_page_ps_set(1, 2);
    fpga.fpga_user_page_pn_set(1, 2);
    fpga.fpga_sfr_map_read();
    fpga.fpga_hsr_map_read();
    fpga.cpu_sfr_map_read();
    fpga.fpga_ssh_sfr_map_read(1);
    fpga.fpga_ssh_hsr_map_read(1);
    fpga.fpga_sfr_map_set();
    EXPECT_TRUE(rig.ep1().empty()) << rig.ep1_hex().front();
    EXPECT_EQ(fpga.sfr[43], 0);
    EXPECT_EQ(rig.usb.op & 0xCu, 0u);

    // Microcontroller-level commands go out regardless.
    fpga.module_cpu_c(1);
    fpga.fpga_bus_attention();
    fpga.module_status();
    fpga.auto_sgn_set(true);
    EXPECT_EQ(rig.ep1_hex(), (Strings{"CA 01 01 00", "CA 1E 00", "14", "C8 14 01"}));
}

TEST(Module_FPGA, MapReadsReplaceCopiesAndLogFrames) {
    Fpga_Rig rig;
    for (int i = 0; i < 64; ++i) {
        rig.regs().sfr[i] = static_cast<uint8_t>(i);
        rig.regs().hsr[i] = static_cast<uint8_t>(0x80 + i);
        rig.regs().sfr2[2][i] = static_cast<uint8_t>(0x40 + i);
    }
    rig.fpga.fpga_sfr_map_read();
    rig.fpga.fpga_hsr_map_read();
    rig.fpga.fpga_ssh_sfr_map_read(2);
    EXPECT_EQ(rig.ep1_hex(), (Strings{"CA 1C 00", "CA 1B 00", "CA 11 02 00"}));
    EXPECT_EQ(rig.fpga.sfr[63], 63);
    EXPECT_EQ(rig.fpga.hsr[0], 0x80);

    const std::string rule(80, '=');
    const std::string text = rig.log_text();
    const std::string sfr_head =
        "\n" + rule +
        "\n====================================== SFR =====================================\n" +
        rule + "\n\n        ";
    EXPECT_EQ(text.rfind(sfr_head, 0), 0u);
    const std::string hsr_title =
        "====================================== HSR =====================================\n";
    EXPECT_NE(text.find(hsr_title), std::string::npos);
    EXPECT_NE(
        text.find(
            "=============================== Second SFR Bank C =============================\n"),
        std::string::npos);
    // The HSR frame ends with one more empty line before the next frame.
    const size_t next = text.find("\n" + rule + "\n=============================== Second");
    ASSERT_NE(next, std::string::npos);
    EXPECT_EQ(text.substr(next - 3, 3), "\n\n\n");
}

TEST(Module_FPGA, MapUploadSendsCopyAndSwitchesOnTrafficDump) {
    Fpga_Rig rig;
    for (int i = 0; i < 64; ++i) rig.fpga.fpga_sfr_set(i, i + 1);
    rig.fpga.fpga_sfr_map_set();
    ASSERT_EQ(rig.ep1().size(), 1u);
    const zevra_test::Packet p = rig.ep1()[0];
    ASSERT_EQ(p.size(), 64u);
    EXPECT_EQ(p[0], 0xCA);
    EXPECT_EQ(p[1], 0x15);
    EXPECT_EQ(p[2], 1);
    EXPECT_EQ(p[63], 62);
    EXPECT_EQ(rig.usb.op & 0xCu, 0xCu);
}

TEST(Module_FPGA, FullReportLines) {
    Fpga_Rig rig;
    rig.fpga.sfr[10] = 0x84;  // ck fe reset, burst mode
    rig.fpga.sfr[1] = 0x2F;   // phase 2
    rig.fpga.sfr[2] = 0x0D;   // delay 5
    rig.fpga.sfr[22] = 0x01;
    rig.fpga.sfr[21] = 0x7F;
    rig.fpga.sfr[39] = 0x80;
    rig.fpga.sfr[40] = 0xBB;
    rig.fpga.hsr[22] = 0x1A;
    rig.fpga.hsr[12] = 0xC3;
    rig.fpga.full_report();
    const std::string text = rig.log_text();
    const std::string rule(80, '=');
    EXPECT_EQ(
        text.rfind(
            "\n\n" + rule + "\n" + rule +
                "\ntest debug mode\t\t\t 0\noption multi-module\t\t 0\n\nck fe reset\t\t\t 1\n",
            0),
        0u);
    const char* lines[] = {
        "ck fe phase select\t\t 2\n",
        "ck fe delay select\t\t 5\n",
        "fe frequency change sqr clear\t 1\n",
        "\nisr5\t\t\t\t A\n",
        "asic reg1\t\t\tC3\n",
        "burst mode\t\t\t 1\n",
        "WPSB[5:0]\t\t\t3F\n",
        "BWSBL\t\t\t\t 1\n",
        "BWSBH\t\t\t\t 0\n",
        "trig auto\t\t\t 0\ntrig auto period\t\tBB80\n\nDDS reset by memory\t\t 0\n",
    };
    for (const char* l : lines) EXPECT_NE(text.find(l), std::string::npos) << l;
    EXPECT_EQ(text.substr(text.size() - (rule.size() * 2 + 5)),
              "\n\n" + rule + "\n" + rule + "\n\n");
    EXPECT_TRUE(rig.ep1().empty());
}

TEST(Module_FPGA, ReportTabsFollowLabelLength) {
    struct Tab_Case {
        const char* label;
        const char* tabs;
    };
    const Tab_Case cases[] = {
        {"doff", "\t\t\t\t"},
        {"usm ini", "\t\t\t\t"},
        {"in loop1", "\t\t\t"},
        {"burst mode", "\t\t\t"},
        {"fe frequency re", "\t\t\t"},
        {"fe frequency rea", "\t\t"},
        {"cpu asic code[11:8]", "\t\t"},
        {"fe frequency readback o", "\t\t"},
        {"fe frequency readback ol", "\t"},
        {"fe frequency change sqr clear", "\t"},
        {"0123456789012345678901234567890", "\t"},
        {"01234567890123456789012345678901", ""},
    };
    Fpga_Rig rig;
    std::string expected;
    for (const Tab_Case& c : cases) {
        rig.fpga.reg_report(c.label, 1, true);
        rig.fpga.reg_report(c.label, 0x1F, false);
        expected += std::string(c.label) + c.tabs + " 1\n" + c.label + c.tabs + "1F\n";
    }
    EXPECT_EQ(rig.log_text(), expected);
}

TEST(Module_4MUX, WithAndWithoutFpga) {
    struct Mux_Case {
        const char* name;
        std::function<void(MOL::Module_4MUX&)> run;
        uint8_t sfr47_before, sfr43_before;
        uint8_t sfr47_after, sfr43_after;  // with an FPGA
        Strings without;                   // packets without one
    };
    const Mux_Case cases[] = {
        {"select all",
         [](MOL::Module_4MUX& m) { m.module_mux_sel(2); },
         0x00,
         0,
         0xAA,
         0,
         {"CA 0A 02 00"}},
        {"select all cuts to 2 bits",
         [](MOL::Module_4MUX& m) { m.module_mux_sel(7); },
         0x00,
         0,
         0xFF,
         0,
         {"CA 0A 07 00"}},
        {"select one",
         [](MOL::Module_4MUX& m) { m.module_mux_sel(1, 3); },
         0x41,
         0,
         0x4D,
         0,
         {"CA 0C 03 00"}},
        {"select last",
         [](MOL::Module_4MUX& m) { m.module_mux_sel(3, 0); },
         0xFF,
         0,
         0x3F,
         0,
         {"CA 0E 00 00"}},
        {"mux reset",
         [](MOL::Module_4MUX& m) { m.module_mux_rst(true); },
         0,
         0x10,
         0,
         0x11,
         {"CA 14 01 00"}},
        {"mux ckoe",
         [](MOL::Module_4MUX& m) { m.module_mux_ckoe(true); },
         0,
         0,
         0,
         0x02,
         {"CA 1F 01 00"}},
        {"muxdac ckoe",
         [](MOL::Module_4MUX& m) { m.module_muxdac_ckoe(true); },
         0,
         0,
         0,
         0x04,
         {"CA 20 01 00"}},
        {"la oe off",
         [](MOL::Module_4MUX& m) { m.module_la_oe(false); },
         0,
         0xFF,
         0,
         0xF7,
         {"CA 28 00 00"}},
        {"la pol",
         [](MOL::Module_4MUX& m) { m.module_la_pol(true); },
         0,
         0,
         0,
         0x10,
         {"CA 2B 01 00"}},
    };
    for (const Mux_Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            Fpga_Rig rig;
            rig.regs().sfr[47] = c.sfr47_before;
            rig.regs().sfr[43] = c.sfr43_before;
            MOL::Module_4MUX mux(rig.usb, rig.log, rig.fpga);
            c.run(mux);
            EXPECT_EQ(rig.regs().sfr[47], c.sfr47_after);
            EXPECT_EQ(rig.regs().sfr[43], c.sfr43_after);
        }
        {
            Module_Rig rig;
            MOL::Module_FPGA fpga(rig.usb, rig.log);
            MOL::Module_4MUX mux(rig.usb, rig.log, fpga);
            c.run(mux);
            EXPECT_EQ(rig.ep1_hex(), c.without);
        }
    }
    // The per-output forms are microcontroller commands either way.
    Fpga_Rig rig;
    MOL::Module_4MUX mux(rig.usb, rig.log, rig.fpga);
    mux.module_la_oe(2, true);
    mux.module_la_pol(1, false);
    mux.module_mux_rst(2, true);
    EXPECT_EQ(rig.ep1_hex(), (Strings{"CA 2B 01 00", "CA 2D 00 00", "CA 0D 01 00"}));
}

TEST(Module_Specific, RegisterBitsAndCommands) {
    struct Bit_Case {
        const char* name;
        std::function<void(MOL::Module_Specific&)> run;
        uint8_t reg, before, after;
    };
    const Bit_Case cases[] = {
        {"reset both", [](MOL::Module_Specific& s) { s.DST_set_reset(true); }, 43, 0x40, 0x43},
        {"reset both off", [](MOL::Module_Specific& s) { s.DST_set_reset(false); }, 43, 0xFF, 0xFC},
        {"reset B", [](MOL::Module_Specific& s) { s.DST_set_reset_B(true); }, 43, 0, 0x02},
        {"IQ A", [](MOL::Module_Specific& s) { s.DST_set_IQ_A(true); }, 43, 0, 0x04},
        {"IQ B", [](MOL::Module_Specific& s) { s.DST_set_IQ_B(true); }, 43, 0, 0x08},
        {"modsel A", [](MOL::Module_Specific& s) { s.DST_set_modsel_A(true); }, 43, 0, 0x40},
        {"modsel B off", [](MOL::Module_Specific& s) { s.DST_set_modsel_B(false); }, 43, 0xFF,
         0x7F},
        {"sync on", [](MOL::Module_Specific& s) { s.DST_sync(true); }, 44, 0x80, 0x83},
        {"sync pulse ends clear", [](MOL::Module_Specific& s) { s.DST_sync(); }, 44, 0x80, 0x80},
        {"RZ channel 1", [](MOL::Module_Specific& s) { s.RZ(1, true); }, 46, 0x01, 0x81},
        {"RZ channel 0 off", [](MOL::Module_Specific& s) { s.RZ(0, false); }, 46, 0xFF, 0xBF},
        {"RZ channel beyond the register", [](MOL::Module_Specific& s) { s.RZ(200, true); }, 46,
         0x5A, 0x5A},
        {"synci delay", [](MOL::Module_Specific& s) { s.dsm_kb_4_dds_synci_delay(6); }, 24, 0xF3,
         0xFB},
    };
    for (const Bit_Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fpga_Rig rig;
        rig.regs().sfr[c.reg] = c.before;
        MOL::Module_Specific specific(rig.usb, rig.log, rig.fpga);
        c.run(specific);
        EXPECT_EQ(rig.regs().sfr[c.reg], c.after);
    }
    Fpga_Rig rig;
    MOL::Module_Specific specific(rig.usb, rig.log, rig.fpga);
    specific.DST_sync_A();
    EXPECT_EQ(rig.ep1_hex(),
              (Strings{"CA 18 2C 00", "CA 17 2C 01 00", "CA 18 2C 00", "CA 17 2C 00 00"}));
    rig.clear();
    specific.dsm_kb_4_dds_synci_delay(2);
    EXPECT_NE(rig.log_text().find("Synci_Delay: 2\n"), std::string::npos);
    rig.clear();
    specific.AVC(1, 0x1234);
    specific.DCTL(0, 0xBEEF);
    specific.awg_ke_ladcc(0x1234);
    specific.awg_ke_ladly(0x0001);
    specific.awg_ke_lddduty(0xFF00);
    specific.awg_ke_lddoc(0x00AB);
    EXPECT_EQ(rig.ep1_hex(), (Strings{"CC 01 01 34 12", "CC 02 00 EF BE", "CC 01 34 12",
                                      "CC 02 01 00", "CC 03 00 FF", "CC 04 AB 00"}));
}
