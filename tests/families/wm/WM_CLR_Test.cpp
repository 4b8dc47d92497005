// The WM device class against the virtual module: samples, the plane
// download in both layouts, the packet stream, the register operations and
// the front function.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "families/wm/WM_CLR.h"
#include "sim/Sim_FPGA.h"
#include "sim/Sim_SRAM.h"
#include "families/wm/Sim_WM.h"
#include "support/WM_Family_Rig.h"

namespace {

using MOL::WM::WM_CLR;
using Rig = zevra_test::WM_Family_Rig<WM_CLR>;
using zevra_test::occurrences;

constexpr uint32_t SN = 3;
const char* const ENTRY = "WM_KA:3";

struct Sample_Case {
    uint32_t kind, a, b, constant, i, expected;
};

TEST(WM_Samples, KindsAndScale) {
    const Sample_Case cases[] = {
        {MOL::WM::SINE, 1, 32, 0, 0, 2022},
        {MOL::WM::SINE, 1, 32, 0, 8, 4044},
        {MOL::WM::SINE, 1, 32, 0, 16, 2022},
        {MOL::WM::SINE, 1, 32, 0, 24, 0},
        {MOL::WM::SINE, 2, 32, 0, 4, 4044},
        {MOL::WM::RAMP, 1, 32, 0, 31, 0},
        {MOL::WM::RAMP, 1, 32, 0, 64, 2},
        {MOL::WM::RAMP, 3, 2, 0, 5, 7},
        // the product wraps at 32 bits before the division
        {MOL::WM::RAMP, 0x10000, 1, 0, 0x10001, 0x10000},
        {MOL::WM::CONSTANT, 1, 32, 0xFFF, 77, 0xFFF},
        {7, 1, 32, 0, 8, 4044},  // unknown kinds play the sine
    };
    Rig rig(ENTRY, SN);
    for (const Sample_Case& c : cases) {
        rig.dev->wave_kind = c.kind;
        rig.dev->constant_value = c.constant;
        rig.dev->set_freq_A(c.a);
        ASSERT_TRUE(rig.dev->set_freq_B(c.b));
        EXPECT_EQ(rig.dev->fc(c.i), c.expected)
            << "kind " << c.kind << " A " << c.a << " B " << c.b << " i " << c.i;
    }
}

TEST(WM_Samples, ZeroDenominatorIsRefused) {
    Rig rig(ENTRY, SN);
    rig.dev->wave_kind = MOL::WM::RAMP;
    ASSERT_TRUE(rig.dev->set_freq_B(4));
    EXPECT_FALSE(rig.dev->set_freq_B(0));
    EXPECT_EQ(rig.dev->get_freq_B(), 4u);
    EXPECT_EQ(rig.dev->fc(8), 2u);
    rig.dev->parser("!B 0");
    EXPECT_EQ(rig.dev->get_freq_B(), 4u);
    EXPECT_EQ(occurrences(rig.log_text(), "freq_B 0 refused"), 2u);
}

struct Line_Case {
    const char* line;
    uint32_t kind, constant, a, b;
    bool caught;
};

TEST(WM_Parser, KeywordsSetTheGenerator) {
    // Each line starts from sine, constant 0, A 1, B 32.
    const Line_Case cases[] = {
        {"!A 40", 0, 0, 0x40, 32, true},
        {"!B 10", 0, 0, 1, 0x10, true},
        {"!Axyz", 0, 0, 1, 32, true},    // matched on the letter, value unreadable
        {"!ABC", 0, 0, 0xBC, 32, true},  // the letter matches, the rest is the value
        {"!ramp", 1, 0, 1, 32, true},
        {"!constant FFF", 2, 0xFFF, 1, 32, true},
        {"!constant", 2, 0, 1, 32, true},         // no value: constant_value unchanged
        {"!A 40\r\n!B 2", 0, 0, 0x40, 32, true},  // the copy ends at the first CR
        {"!X", 0, 0, 1, 32, false},
        {"A 40", 0, 0, 1, 32, false},
        {"!a 40", 0, 0, 1, 32, false},
    };
    for (const Line_Case& c : cases) {
        Rig rig(ENTRY, SN);
        rig.dev->parser(c.line);
        EXPECT_EQ(rig.dev->wave_kind, c.kind) << c.line;
        EXPECT_EQ(rig.dev->constant_value, c.constant) << c.line;
        EXPECT_EQ(rig.dev->get_freq_A(), c.a) << c.line;
        EXPECT_EQ(rig.dev->get_freq_B(), c.b) << c.line;
        const std::string log = rig.log_text();
        EXPECT_NE(log.find(std::string("WM_Parser::parser( ") + c.line + " )\n"), std::string::npos)
            << c.line;
        EXPECT_EQ(log.find("WM_CLR::parser catches: ( ") != std::string::npos, c.caught) << c.line;
        EXPECT_EQ(log.find("Null Command: ( ") != std::string::npos, !c.caught) << c.line;
    }
}

TEST(WM_Parser, SineAfterRampAndLongLines) {
    Rig rig(ENTRY, SN);
    rig.dev->parser("!ramp");
    rig.dev->parser("!sine");
    EXPECT_EQ(rig.dev->wave_kind, static_cast<uint32_t>(MOL::WM::SINE));

    std::string longline = "!A 7" + std::string(5000, ' ') + "tail";
    rig.dev->parser(longline.c_str());
    EXPECT_EQ(rig.dev->get_freq_A(), 7u);
    EXPECT_NE(rig.log_text().find("tail )\n"), std::string::npos);  // logged as received
}

TEST(WM_Parser, DownloadLine) {
    Rig rig(ENTRY, SN);
    rig.dev->parser("!D");
    EXPECT_EQ(rig.ep2().size(), 48u);
    EXPECT_NE(rig.log_text().find("Dump Data\n"), std::string::npos);
}

// ---- download

TEST(WM_Download, FourPhasePlaneFive) {
    Rig rig(ENTRY, SN);
    rig.dev->dump_data();
    const auto sent = rig.ep2();
    ASSERT_EQ(sent.size(), 48u);
    // planes by phase, then bit: 0, 4, ..., 44, 1, 5, ...
    for (size_t n = 0; n < sent.size(); ++n) {
        const uint32_t b = n / 12, r = n % 12;
        ASSERT_EQ(sent[n].size(), 131u);
        EXPECT_EQ(sent[n][0], static_cast<uint8_t>(((4 * r + b) << 2) | 3)) << n;
        EXPECT_EQ(sent[n][1], 0x80);
        EXPECT_EQ(sent[n][2], 0x00);
    }
    const std::vector<uint8_t>& p5 = sent[12 + 1];
    ASSERT_EQ(p5[0], 0x17);
    uint8_t first = 0;
    for (uint32_t j = 0; j < 8; ++j) first |= ((rig.dev->fc(4 * j + 1) >> 1) & 1) << j;
    EXPECT_EQ(p5[3], first);
}

TEST(WM_Download, EightPhaseSendsSixBitPlanes) {
    Rig rig(ENTRY, SN);
    rig.sim<Sim::Sim_FPGA>().hsr[8] = 1;
    rig.dev->dump_data();
    const auto sent = rig.ep2();
    ASSERT_EQ(sent.size(), 48u);
    for (size_t n = 0; n < sent.size(); ++n) {
        const uint32_t b = n / 6, r = n % 6;
        ASSERT_EQ(sent[n].size(), 35u);
        EXPECT_EQ(sent[n][0], static_cast<uint8_t>(((8 * r + b) << 2) | 3)) << n;
        EXPECT_EQ(sent[n][1], 32);
    }
}

struct End_To_End_Case {
    uint32_t kind, a, b, constant;
    uint8_t layout;  // HSR 8
};

TEST(WM_Download, VirtualModuleRebuildsTheSamples) {
    const End_To_End_Case cases[] = {
        {MOL::WM::SINE, 1, 32, 0, 0},
        {MOL::WM::SINE, 3, 64, 0, 1},
        {MOL::WM::RAMP, 1, 1, 0, 0},
        {MOL::WM::RAMP, 5, 3, 0, 1},
        {MOL::WM::CONSTANT, 1, 32, 0xA5C, 0},
        {MOL::WM::SINE, 1, 32, 0, 2},  // anything but 1 is the four-phase layout
    };
    for (const End_To_End_Case& c : cases) {
        Rig rig(ENTRY, SN);
        rig.sim<Sim::Sim_FPGA>().hsr[8] = c.layout;
        rig.dev->wave_kind = c.kind;
        rig.dev->constant_value = c.constant;
        rig.dev->set_freq_A(c.a);
        rig.dev->set_freq_B(c.b);
        rig.dev->dump_data();

        const bool eight = c.layout == 1;
        const Sim::Sim_WM& wm = rig.sim<Sim::Sim_WM>();
        EXPECT_EQ(wm.ungated_packets, 0u);
        EXPECT_EQ(wm.streams, 48u);
        const std::vector<uint32_t> got = wm.samples(eight);
        ASSERT_EQ(got.size(), eight ? 2048u : 4096u);
        const uint32_t mask = eight ? 0xFC0 : 0xFFF;
        size_t wrong = 0;
        for (uint32_t i = 0; i < got.size(); ++i)
            if (got[i] != (rig.dev->fc(i) & mask)) ++wrong;
        EXPECT_EQ(wrong, 0u) << "kind " << c.kind << " layout " << int(c.layout);
    }
}

TEST(WM_Download, GateInRegister11) {
    const struct {
        uint8_t before, during, after;
    } cases[] = {{0x00, 0x04, 0x01}, {0x83, 0x86, 0x83}, {0xFF, 0xFE, 0xFB}};
    for (const auto& c : cases) {
        Rig rig(ENTRY, SN);
        rig.sim<Sim::Sim_FPGA>().sfr[11] = c.before;
        rig.dev->dump_data();
        char during[32], after[32];
        std::snprintf(during, sizeof during, "CA 17 0B %02X 00", c.during);
        std::snprintf(after, sizeof after, "CA 17 0B %02X 00", c.after);
        EXPECT_EQ(rig.ep1_starting("CA 17 0B"), (std::vector<std::string>{during, after}));
        EXPECT_EQ(rig.sim<Sim::Sim_FPGA>().sfr[11], c.after);
    }
}

TEST(WM_Download, PacketsOutsideTheGateAreDropped) {
    Rig rig(ENTRY, SN);
    rig.dev->dump_ini(5);
    rig.dev->dump_stream(0xAB);
    rig.dev->dump_finale();
    EXPECT_EQ(rig.ep2().size(), 1u);
    EXPECT_EQ(rig.sim<Sim::Sim_WM>().ungated_packets, 1u);
    EXPECT_TRUE(rig.sim<Sim::Sim_WM>().plane[5].empty());
}

TEST(WM_Download, WithoutFpgaFourPhasePlanesStillGo) {
    Rig rig(ENTRY, SN, false);
    rig.sim<Sim::Sim_FPGA>().hsr[8] = 1;
    rig.dev->dump_data();
    EXPECT_TRUE(rig.ep1_starting("CA").empty());
    const auto sent = rig.ep2();
    ASSERT_EQ(sent.size(), 48u);
    EXPECT_EQ(sent[0].size(), 131u);
}

TEST(WM_Download, BusyModuleAfterEveryStream) {
    Rig rig(ENTRY, SN);
    rig.sim<Sim::Sim_SRAM>().busy_polls_per_stream = 1000;
    rig.dev->dump_data();
    // the module's history keeps only the last transfers: count on its side
    EXPECT_EQ(rig.sim<Sim::Sim_WM>().streams, 48u);
    EXPECT_EQ(occurrences(rig.log_text(), "Error in Downloading!!\n"), 48u);
}

TEST(WM_Download, StatusPolledUntilReady) {
    Rig rig(ENTRY, SN);
    rig.sim<Sim::Sim_SRAM>().busy_polls_per_stream = 3;
    rig.dev->dump_ini(0);
    rig.dev->dump_finale();
    EXPECT_EQ(rig.ep1_starting("DC").size(), 4u);
    EXPECT_EQ(rig.log_text().find("Error in Downloading"), std::string::npos);
}

// ---- packet stream

struct Stream_Case {
    uint32_t plane, bytes;
    std::vector<size_t> sizes;
    std::vector<uint8_t> types;
};

TEST(WM_Stream, PacketsOfAStream) {
    const Stream_Case cases[] = {
        {7, 2000, {1024, 982}, {0, 2}},
        {7, 1021, {1024}, {3}},
        {7, 1022, {1024, 4}, {0, 2}},
        {2, 3000, {1024, 1024, 961}, {0, 1, 2}},
        {1, 0, {3}, {3}},
        {63, 1, {4}, {3}},  // plane bits cut to byte 0
    };
    for (const Stream_Case& c : cases) {
        Rig rig(ENTRY, SN);
        rig.dev->dump_ini(c.plane);
        for (uint32_t i = 0; i < c.bytes; ++i) rig.dev->dump_stream(i * 7 + 0x100);
        rig.dev->dump_finale();
        const auto sent = rig.ep2();
        ASSERT_EQ(sent.size(), c.sizes.size()) << c.bytes;
        std::vector<uint8_t> data;
        for (size_t n = 0; n < sent.size(); ++n) {
            EXPECT_EQ(sent[n].size(), c.sizes[n]);
            EXPECT_EQ(sent[n][0], static_cast<uint8_t>(((c.plane << 2) & 0xFF) | c.types[n]));
            EXPECT_EQ(sent[n][1] | (sent[n][2] << 8), static_cast<int>(c.sizes[n] - 3));
            data.insert(data.end(), sent[n].begin() + 3, sent[n].end());
        }
        ASSERT_EQ(data.size(), c.bytes);
        for (uint32_t i = 0; i < c.bytes; ++i) ASSERT_EQ(data[i], static_cast<uint8_t>(i * 7)) << i;
    }
}

// ---- register operations

struct Register_Case {
    const char* name;
    void (*op)(WM_CLR&);
    uint8_t reg, before, after;
    int falls_reg, falls_bit;  // a pulsed bit, or -1
};

TEST(WM_Registers, ReadChangeWrite) {
    const Register_Case cases[] = {
        {"dac_reset on", [](WM_CLR& d) { d.dac_reset(true); }, 12, 0xFF, 0xDF, -1, -1},
        {"dac_reset off", [](WM_CLR& d) { d.dac_reset(false); }, 12, 0x00, 0x20, -1, -1},
        {"rz on", [](WM_CLR& d) { d.rz(true); }, 12, 0x01, 0x81, -1, -1},
        {"sel 7", [](WM_CLR& d) { d.sel(7); }, 12, 0xF0, 0xF3, -1, -1},
        {"tc 3", [](WM_CLR& d) { d.tc(3, true); }, 14, 0x00, 0x08, -1, -1},
        {"tc 0 off", [](WM_CLR& d) { d.tc(0, false); }, 14, 0xFF, 0xFE, -1, -1},
        {"tc 9", [](WM_CLR& d) { d.tc(9, true); }, 14, 0x5A, 0x5A, -1, -1},
        {"tsel0 2", [](WM_CLR& d) { d.tsel0(2); }, 14, 0x00, 0x20, -1, -1},
        {"tsel1 3", [](WM_CLR& d) { d.tsel1(3); }, 14, 0x01, 0xC1, -1, -1},
        {"tsel2 5", [](WM_CLR& d) { d.tsel2(5); }, 14, 0xFF, 0xF7, -1, -1},
        {"tsel3 6", [](WM_CLR& d) { d.tsel3(6); }, 16, 0xFC, 0xFE, -1, -1},
        {"index_reset", [](WM_CLR& d) { d.index_reset(true); }, 15, 0x00, 0x02, -1, -1},
        {"ddrrst", [](WM_CLR& d) { d.ddrrst(); }, 15, 0x40, 0x40, 15, 0},
        {"PLL_D1_reset", [](WM_CLR& d) { d.PLL_D1_reset(); }, 15, 0x00, 0x00, 15, 2},
        {"PLL_D4SYNC_reset", [](WM_CLR& d) { d.PLL_D4SYNC_reset(); }, 15, 0x00, 0x00, 15, 3},
        {"PLL_D4L_reset", [](WM_CLR& d) { d.PLL_D4L_reset(); }, 15, 0x00, 0x00, 15, 5},
        {"PLL_D4R_reset", [](WM_CLR& d) { d.PLL_D4R_reset(); }, 14, 0x30, 0x30, 14, 1},
    };
    for (const Register_Case& c : cases) {
        Rig rig(ENTRY, SN);
        rig.sim<Sim::Sim_FPGA>().sfr[c.reg] = c.before;
        c.op(*rig.dev);
        EXPECT_EQ(rig.sim<Sim::Sim_FPGA>().sfr[c.reg], c.after) << c.name;
        char write[16];
        std::snprintf(write, sizeof write, "CA 17 %02X", c.reg);
        EXPECT_EQ(rig.ep1_starting(write).size(), c.falls_reg < 0 ? 1u : 2u) << c.name;
        if (c.falls_reg >= 0) {
            const auto& falls = rig.sim<Sim::Sim_WM>().falls;
            int total = 0;
            for (int r = 0; r < Sim::Sim_WM::REGS; ++r)
                for (int b = 0; b < 8; ++b) total += falls[r][b];
            EXPECT_EQ(falls[c.falls_reg][c.falls_bit], 1u) << c.name;
            EXPECT_EQ(total, 1) << c.name;
        }
    }
}

TEST(WM_Registers, ReadBack) {
    Rig rig(ENTRY, SN);
    auto& fpga = rig.sim<Sim::Sim_FPGA>();
    fpga.sfr[14] = 0x38;  // tsel0 3, tsel2 2
    fpga.hsr[12] = 0x9C;
    EXPECT_EQ(rig.dev->tsel0_get(), 3);
    EXPECT_EQ(rig.dev->tsel2_get(), 2);
    EXPECT_EQ(rig.dev->tsel0_phase_get(), 0x9);
    EXPECT_EQ(rig.dev->tsel2_phase_get(), 0xC);
}

TEST(WM_Registers, WithoutFpgaNothingIsSent) {
    Rig rig(ENTRY, SN, false);
    rig.sim<Sim::Sim_FPGA>().sfr[14] = 0x30;
    rig.dev->dac_reset(true);
    rig.dev->tc(2, true);
    rig.dev->ddrrst();
    EXPECT_EQ(rig.dev->tsel0_get(), 0);
    EXPECT_EQ(rig.dev->tsel0_phase_get(), 0);
    EXPECT_TRUE(rig.ep1().empty());
}

TEST(WM_Registers, ResetMaster) {
    Rig rig(ENTRY, SN);
    rig.sim<Sim::Sim_FPGA>().sfr[12] = 0x23;
    rig.dev->reset_master();
    std::vector<std::string> writes = rig.ep1_starting("CA 17");
    EXPECT_EQ(writes, (std::vector<std::string>{"CA 17 0C 03 00", "CA 17 0C 23 00",
                                                "CA 17 0F 01 00", "CA 17 0F 00 00"}));
}

struct Phase_Case {
    bool tsel0;
    uint8_t table[4];
    uint8_t wanted;
    std::vector<uint8_t> settings;  // tsel values written, in order
    bool found;
};

TEST(WM_Registers, PhaseSearch) {
    const Phase_Case cases[] = {
        {true, {1, 5, 1, 1}, 5, {0, 1}, true},        {true, {5, 5, 5, 5}, 5, {0}, true},
        {true, {1, 2, 3, 4}, 9, {0, 1, 2, 3}, false}, {false, {7, 8, 9, 6}, 6, {0, 1, 2, 3}, true},
        {false, {7, 8, 9, 6}, 8, {0, 1}, true},
    };
    for (const Phase_Case& c : cases) {
        Rig rig(ENTRY, SN);
        auto& wm = rig.sim<Sim::Sim_WM>();
        for (int t = 0; t < 4; ++t) (c.tsel0 ? wm.tsel0_phase : wm.tsel2_phase)[t] = c.table[t];
        if (c.tsel0)
            rig.dev->tsel0_phase_set(c.wanted);
        else
            rig.dev->tsel2_phase_set(c.wanted);

        std::vector<uint8_t> settings;
        for (const std::string& w : rig.ep1_starting("CA 17 0E")) {
            const uint8_t v = static_cast<uint8_t>(std::stoul(w.substr(9, 2), nullptr, 16));
            settings.push_back(c.tsel0 ? (v >> 4) & 3 : (v >> 2) & 3);
        }
        EXPECT_EQ(settings, c.settings) << int(c.wanted);
        const char* line =
            c.tsel0 ? "Found TSEL0 Signed Phase!!\n" : "Found TSEL2 Signed Phase!!\n";
        EXPECT_EQ(rig.log_text().find(line) != std::string::npos, c.found) << int(c.wanted);
        EXPECT_EQ(c.tsel0 ? rig.dev->tsel0_phase_get() : rig.dev->tsel2_phase_get(),
                  c.found ? c.wanted : c.table[3]);
    }
}

TEST(WM_Device, LogsAndBinding) {
    Rig rig(ENTRY, SN);
    EXPECT_TRUE(rig.dev->usb.is_device_exist());
    EXPECT_EQ(zevra_test::read_file("WM_KA.log"), "WM_KA Default Log File initiated!!\n");
    EXPECT_EQ(rig.dev->log.name(), "Waveform_Module_function");

    WM_CLR fresh;
    EXPECT_EQ(zevra_test::read_file("Waveform_Module_function.log"),
              "WM generic function log file initiadted\n");
    EXPECT_EQ(fresh.get_freq_A(), 1u);
    EXPECT_EQ(fresh.get_freq_B(), 32u);
    EXPECT_EQ(fresh.wave_kind, 0u);
    EXPECT_EQ(fresh.constant_value, 0u);
    fresh.device_ini(99);  // no such module
    EXPECT_FALSE(fresh.usb.is_device_exist());
}

}  // namespace

namespace {

TEST(WM_Device, DebugDumpHoldsTheGeneratorFields) {
    Rig rig(ENTRY, SN);
    rig.dev->parser("!A 40");
    rig.dev->parser("!constant ABC");
    FILE* f = std::fopen("wm_dump.txt", "w");
    ASSERT_NE(f, nullptr);
    rig.dev->debugdump(f);
    std::fclose(f);
    const std::string dump = zevra_test::read_file("wm_dump.txt");
    const size_t at = dump.find("WM_CLR::\n");
    ASSERT_NE(at, std::string::npos);
    char line[128];
    for (const auto& field :
         {std::make_pair("wave_kind", 2), std::make_pair("constant_value", 0xABC),
          std::make_pair("freq_A", 0x40), std::make_pair("freq_B", 32)}) {
        std::snprintf(line, sizeof line, "\t%32s %8x (%10d)\n", field.first, field.second,
                      field.second);
        EXPECT_NE(dump.find(line, at), std::string::npos) << field.first;
    }
    // the common parts follow
    EXPECT_NE(dump.find("MOL_Common_Parser::\n", at), std::string::npos);
}

}  // namespace
