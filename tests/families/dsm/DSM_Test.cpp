// The DSM family against the virtual module: the chirp generator, the two
// download paths (the module's two half-word banks are read back and
// compared with wave_function), the text dump, the firmware table, the
// guard-page request and the family command lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "families/dsm/DSM_CLR.h"
#include "families/dsm/Sim_DSM.h"
#include "files/MODULE_ID.h"
#include "sim/Sim_SRAM.h"
#include "support/DDS_Family_Fixture.h"
#include "support/Sim_Test_Support.h"

using MOL::DSM::DSM_CLR;
using MOL::DSM::DSM_Engine;

namespace {

// The test cases fill this by position, so the field order matters: code, delay, three reset
// times, three chirp words and the data length go to the waveform record, while app goes to
// dev->common.version_app.
struct Chirp {
    uint32_t code, delay, t1, t2, t3, c1, c2, c3, dl;
    double app;
};

// Tests start on a DSM_KB with serial number 3 and call model() again for another one. words()
// gives what the host's generator computes; banks() and control() give what the module holds, so a
// download test compares the two.
class DSM_Test : public zevra_test::DDS_Family_Fixture<DSM_CLR> {
  protected:
    void SetUp() override { model("DSM_KB:3", 3, MOL::DSM_KB); }

    // Binds and sets what the DSM categorisation sets for the model.
    void model(const std::string& entry, uint32_t sn, uint32_t id) {
        // Binding comes first because the lines below overwrite fields of dev. Some of them decide
        // whether a download runs at all: with version_asic at 0x396 instead of 0x3A2, dump_data()
        // sends nothing.
        bind(entry, sn, "DSM_module_function.log");
        dev->module_0.module_id = id;
        dev->common.version_asic = 0x3A2;
        dev->common.version_app = 4.0;
        dev->module.intnp_bit = 22;
        dev->upages.ram_size_set(0x80000);
        dev->upages.total_pn_set(8);
        if (id == MOL::DSM_KD) dev->dds_reset_bit = 0x6000;
    }
    // Replaces the 4.0 that model() put in version_app, which changes how the chirp behaves during
    // the reset times. Markers are left alone, so a test that checks bit 17 has to set markers[1]
    // itself.
    void set(const Chirp& c) {
        MOL::Waveform::WF& w = *dev->wave.wf;
        w.code = c.code;
        w.delay = c.delay;
        w.RESET_T1 = c.t1;
        w.RESET_T2 = c.t2;
        w.RESET_T3 = c.t3;
        w.chirp1 = c.c1;
        w.chirp2 = c.c2;
        w.chirp3 = c.c3;
        w.data_length = c.dl;
        dev->common.version_app = c.app;
    }
    // Samples are requested upwards from 0 without gaps, because sample 0 is what starts the
    // sequence over. A user value of 0 asks for the chirp, 1 for the stored data words.
    std::vector<uint32_t> words(uint32_t user, uint32_t n) {
        std::vector<uint32_t> out;
        for (uint32_t i = 0; i < n; ++i) out.push_back(dev->wave_function(user, i));
        return out;
    }
    // Latches on every call, so a caller can look at the banks right after a download without a
    // step of its own.
    Sim::Sim_DSM& banks() {
        Sim::dsm_latch(*vm);
        return vm->state<Sim::Sim_DSM>();
    }
    // DDS reset (bit 14), INTNP pulse (15) and marker (17) of the high half.
    uint32_t control(uint32_t address) { return banks().control_bits(address) & 0x2C000u; }
};

TEST_F(DSM_Test, ChirpSequences) {
    struct Case {
        const char* what;
        Chirp c;
        std::vector<uint32_t> expect;
    };
    // With j = i - delay, the first row gives 100 at j = 0, again 100 at j = t1 + t2 = 1, then
    // 110, 120 and 130. The next step, 140, exceeds chirp2 and restarts at 100; j = 6 gives 110,
    // and j = 7 lies past the data length and gives chirp1. In the falling row the step is 11, so
    // 108 is followed by 97, which is below 100 and restarts at 130.
    const Case cases[] = {
        {"rising wraps to chirp1 past chirp2, then holds chirp1 past the data length",
         {0, 2, 1, 0, 0, 100, 130, 10, 6, 0.0},
         {0, 0, 100, 100, 110, 120, 130, 100, 110, 100}},
        {"triangle turns at chirp2",
         {1, 2, 1, 0, 0, 100, 130, 10, 6, 0.0},
         {0, 0, 100, 100, 110, 120, 130, 120}},
        {"code 254 is the triangle",
         {254, 2, 1, 0, 0, 100, 130, 10, 6, 0.0},
         {0, 0, 100, 100, 110, 120, 130, 120}},
        {"falling steps by chirp3 + 1 and restarts below chirp2",
         {2, 2, 1, 0, 0, 130, 100, 10, 6, 0.0},
         {0, 0, 130, 130, 119, 108, 130, 119}},
        {"code 253 is the falling chirp",
         {253, 0, 1, 0, 0, 130, 100, 10, 6, 0.0},
         {130, 130, 119, 108, 130}},
        {"application 4.0 holds 0 through the reset times",
         {0, 2, 1, 3, 0, 100, 130, 10, 6, 4.0},
         {0, 0, 100, 0, 0, 0, 100, 110, 120, 100}},
        {"before 3.0 the chirp steps through the reset times",
         {0, 2, 1, 3, 0, 100, 130, 10, 6, 0.0},
         {0, 0, 100, 110, 120, 130, 100, 110, 120, 100}},
        {"32-bit wrap of the rising step",
         {0, 0, 1, 0, 0, 0xFFFFFFF0u, 0xFFFFFFFFu, 0x20, 4, 0.0},
         {0xFFFFFFF0u, 0xFFFFFFF0u, 0x10, 0x30, 0x50, 0xFFFFFFF0u}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set(c.c);
        // The length of expect decides how many samples are requested, so a row may stop before or
        // after the data length.
        EXPECT_EQ(words(0, static_cast<uint32_t>(c.expect.size())), c.expect);
        // A second pass starts over at sample 0.
        EXPECT_EQ(words(0, static_cast<uint32_t>(c.expect.size())), c.expect);
    }
}

TEST_F(DSM_Test, ControlBitsOfASample) {
    set({0, 2, 1, 3, 0, 100, 130, 10, 6, 4.0});
    // The marker counts from the end of the delay: start 3 and width 2 cover j = 3 and 4, so
    // samples 5 and 6.
    dev->wave.wf->markers[1].start = 3;
    dev->wave.wf->markers[1].width = 2;
    // i: 0 1 | j: 0 1 2 3 4 5 6 ...
    const uint32_t reset[] = {1, 1, 0, 1, 1, 1, 0, 0, 0, 0};
    const uint32_t mark[] = {0, 0, 0, 0, 0, 1, 1, 0, 0, 0};
    for (uint32_t i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(dev->bit_dds_reset(i), reset[i] ? 0x4000u : 0u);
        EXPECT_EQ(dev->marker(i), mark[i] ? 0x20000u : 0u);
    }
    // The pulse is on for samples 0 to 15, is off at 16 and still at 4096, and is back at 4097.
    // The pairs sit on both sides of those edges.
    const uint32_t intnp[][2] = {{0, 0x8000}, {15, 0x8000}, {16, 0}, {4096, 0}, {4097, 0x8000}};
    for (const auto& k : intnp) EXPECT_EQ(DSM_Engine::INT1(k[0]), k[1]) << k[0];
    // Packing keeps the low 16 bits in place and moves bits 16 and 17 up to bits 22 and 23, hence
    // 0xC0 in the third byte.
    EXPECT_EQ(DSM_Engine::pack(0x3FFFF), 0xC0FFFFu);
}

TEST_F(DSM_Test, PagePathDownloadLandsInBothBanks) {
    // chirp2 lies 40 steps above chirp1 and the data length is 40, so the chirp never passes
    // chirp2 and no restart hides a misplaced word. Bits above and below bit 18 are set, so both
    // banks carry data.
    const Chirp c{0, 2, 1, 3, 0, 0x12345678u, 0x12345678u + 40 * 0x1000, 0x1000, 40, 4.0};
    set(c);
    dev->wave.wf->markers[1].start = 5;
    dev->wave.wf->markers[1].width = 4;
    dev->dump_data();
    const uint32_t n = c.delay + c.dl;
    const std::vector<uint32_t> expect = words(0, n);
    for (uint32_t i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(banks().frequency_word(i), expect[i]);
        // For i below the delay this wraps to a huge unsigned value, for example 0xFFFFFFFE at i =
        // 0. That is why the conditions below also test i against the delay.
        const uint32_t j = i - c.delay;
        uint32_t bits = i < 16 ? 0x8000u : 0u;
        // Reset covers the delay, samples 0 and 1, and then j = 1 to 3, samples 3 to 5. INTNP
        // above goes by i, not j, so the delay does not shift it.
        if (i < c.delay || (j >= c.t1 && j < c.t1 + c.t2)) bits |= 0x4000;
        if (i >= c.delay && j >= 5 && j < 9) bits |= 0x20000;
        EXPECT_EQ(control(i), bits);
    }
    // The first word after the delay and data must read 0, so the download does not run on past
    // its end.
    EXPECT_EQ(banks().frequency_word(n), 0u);
    EXPECT_EQ(dev->progress, 100u);
    const std::string log = log_text();
    EXPECT_NE(log.find("In Loop 0 for RAM writing...\n"), std::string::npos);
    EXPECT_NE(log.find("In Loop 1 for RAM writing...\n"), std::string::npos);
    EXPECT_NE(log.find("End of Downloading DATA\n"), std::string::npos);
    // The prelude's VREF on a DSM_KB is the write value; the finale restores.
    EXPECT_EQ(dev->module.VREF, 0u);
}

TEST_F(DSM_Test, DirectPathDownloadForCodes253To255) {
    for (uint32_t code : {253u, 254u, 255u}) {
        SCOPED_TRACE(code);
        // Binds afresh for each code, so the settings of one download do not carry over to the
        // next.
        model("DSM_KB:3", 3, MOL::DSM_KB);
        // With no delay, i and j are the same, and the windows below can be written directly in i:
        // reset at 1 and 2, marker at 10 to 12.
        const Chirp c{code, 0, 1, 2, 0, 0x20000000u, 0x20000000u + 30 * 0x3000, 0x3000, 30, 4.0};
        set(c);
        dev->wave.wf->markers[1].start = 10;
        dev->wave.wf->markers[1].width = 3;
        // The falling chirp starts at the upper limit, so the two limits change places for this
        // code.
        if (code == 253) {
            dev->wave.wf->chirp1 = c.c2;
            dev->wave.wf->chirp2 = c.c1;
        }
        dev->dump_data();
        const std::vector<uint32_t> expect = words(0, c.dl);
        for (uint32_t i = 0; i < c.dl; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(banks().frequency_word(i), expect[i]);
            const uint32_t bits = (i < 16 ? 0x8000u : 0u) | ((i >= 1 && i < 3) ? 0x4000u : 0u) |
                                  ((i >= 10 && i < 13) ? 0x20000u : 0u);
            EXPECT_EQ(control(i), bits);
        }
        EXPECT_EQ(dev->progress, 100u);
        // Both paths leave the same kind of result in the banks, so this log line is what shows
        // that the direct one ran.
        EXPECT_NE(log_text().find("In DSM_Engine::dump_data_to_upage ...\n"), std::string::npos);
    }
}

TEST_F(DSM_Test, UserDataDownloadCarriesControlWordsAndTheModelShift) {
    struct Case {
        const char* entry;
        uint32_t sn, id;
        uint32_t data, control;
        uint32_t high14, low18, bits;  // bits 14, 15 (INTNP at sample 0), 17
    };
    // Control bit 0 becomes the marker and bit 1 the DDS reset, while INTNP comes from the sample
    // number: 3 gives 0x2C000 and 1 gives 0x28000. DSM_KB splits the full word at bit 18. The
    // other two models first shift it right by 8: 0x12345678 becomes 0x123456, whose high part is
    // 0x4 and low part 0x23456.
    const Case cases[] = {
        {"DSM_KB:3", 3, MOL::DSM_KB, 0x12345678, 3, 0x12345678u >> 18, 0x12345678u & 0x3FFFF,
         0x2C000},
        {"DSM_KB:3", 3, MOL::DSM_KB, 0x12345678, 1, 0x12345678u >> 18, 0x12345678u & 0x3FFFF,
         0x28000},
        {"DSM_KD:6", 6, MOL::DSM_KD, 0x12345678, 0, 0x4, 0x23456, 0x8000},
        {"DST_KA:8", 8, MOL::DST_KA, 0x12345678, 2, 0x4, 0x23456, 0xC000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        model(c.entry, c.sn, c.id);
        const uint32_t data[3] = {c.data, c.data, 0x40000};
        const uint32_t ctrl[3] = {c.control, 0, 0};
        dev->common.bulk_dump(0, data, ctrl, 3);
        MOL::Waveform::WF& w = *dev->wave.wf;
        w.code = DSM_Engine::CODE_USER_DATA;
        w.delay = 0;
        w.data_length = 4;  // one sample beyond the data reads 0
        dev->dump_data();
        // The mask removes bits 14 and up, where the control bits share the half-word with the
        // data.
        EXPECT_EQ(banks().half_word(Sim::Sim_DSM::HIGH, 0) & 0x3FFFu, c.high14);
        EXPECT_EQ(banks().half_word(Sim::Sim_DSM::LOW, 0), c.low18);
        EXPECT_EQ(control(0), c.bits);
        EXPECT_EQ(control(1), 0x8000u);  // no control word: INTNP only
        EXPECT_EQ(banks().frequency_word(3), 0u);
        EXPECT_EQ(dev->fc(0), dev->wave_function(1, 0));
    }
}

TEST_F(DSM_Test, OutOfUserPagesStopsAfterThePrelude) {
    set({0, 0, 0, 0, 0, 1, 2, 1, 0x100000, 0.0});
    dev->dump_data();
    const std::string log = log_text();
    EXPECT_NE(log.find("Out of uPages!!\n"), std::string::npos);
    EXPECT_EQ(log.find("End of Downloading DATA"), std::string::npos);
    // Progress reaches 100 on this early exit too, so it does not tell a finished download from a
    // refused one; the log does.
    EXPECT_EQ(dev->progress, 100u);
    EXPECT_EQ(vm->state<Sim::Sim_SRAM>().packets, 0u);
}

TEST_F(DSM_Test, OnlyTheRightAsicDownloads) {
    dev->common.version_asic = 0x396;
    set({0, 0, 0, 0, 0, 1, 20, 1, 8, 0.0});
    dev->dump_data();
    EXPECT_EQ(vm->state<Sim::Sim_SRAM>().packets, 0u);
    EXPECT_TRUE(wire().empty());
}

TEST_F(DSM_Test, TextDumpOfTheWords) {
    set({0, 1, 1, 0, 0, 0x100, 0x130, 0x10, 3, 0.0});
    dev->wave.wf->set_name("up");  // the record's marker 2 covers samples 0 to 7 after the delay
    dev->common.memory_dump = true;
    dev->write_data(0);
    const std::string text = zevra_test::read_file("DSM_up.dat");
    EXPECT_NE(text.find("Waveform Name: up\nCode: 0\nDelay: 1\nData Length: 3\n"),
              std::string::npos);
    // Row 0 is the delay: word 0 with INTNP and reset, 0xC000. The next three rows carry INTNP and
    // the marker, 0x28000, with words 0x100, 0x100 and 0x110.
    EXPECT_NE(text.find("Chirp1: 100\nChirp2: 130\nChirp3: 10\n"
                        "00000 00000000 0C000\n00001 00000100 28000\n00002 00000100 28000\n00003 "
                        "00000110 28000\n"),
              std::string::npos)
        << text;

    // A name that would lead out of the dump folder names a file inside it.
    std::filesystem::create_directory("dumps");
    dev->common.dump_directory = "dumps";
    dev->wave.wf->set_name("../up");
    dev->write_data(0);
    // The count must be exactly one, and the earlier DSM_up.dat must keep its text; together they
    // show that "../" did not take the second dump up a folder.
    int inside = 0;
    for (const auto& e : std::filesystem::directory_iterator("dumps"))
        inside += e.path().extension() == ".dat";
    EXPECT_EQ(inside, 1);
    EXPECT_EQ(zevra_test::read_file("DSM_up.dat"), text);  // the first dump is untouched

    // Blanks and other characters a file name can hold stay.
    dev->common.dump_directory = ".";
    dev->wave.wf->set_name("my wave*2");
    dev->write_data(0);
    EXPECT_TRUE(zevra_test::file_exists("DSM_my wave*2.dat"));

    dev->wave.wf->set_name("up");
    dev->common.dump_directory = "no/such/folder";
    dev->write_data(1);
    EXPECT_STREQ(dev->message.Message_error_get(),
                 "No such file or directory: no/such/folder\\up\n");
}

TEST_F(DSM_Test, FirmwareTableHasTheLowThenTheHighHalves) {
    set({0, 0, 0, 0, 0, 0x00FC0001u, 0x7FFFFFFFu, 0x40000, 12, 0.0});
    // Limits the marker to sample 0, so the first high item differs from those after it.
    dev->wave.wf->markers[1].start = 0;
    dev->wave.wf->markers[1].width = 1;
    dev->fw_data();
    const std::string text = zevra_test::read_file("DSM_FW.c");
    const std::vector<std::string> lines = zevra_test::split_lines(text);
    // Stops here if the table is short, because the checks below index into lines.
    ASSERT_GE(lines.size(), 8u);
    // f = 0x00FC0001 + i * 0x40000: the low half stays 0x00001, the high
    // half counts up from 0x3F; sample 0 carries INTNP and the marker.
    const std::string low_item = "0x01, 0x00, 0x00";
    EXPECT_EQ(lines[0], "BYTE\txdata\tRAM_DATA_L[] = {" + low_item + " , " + low_item + " , " +
                            low_item + " , " + low_item + " , " + low_item + ", ");
    EXPECT_EQ(lines[2], "\t" + low_item + "\t};");
    // Sample 0 has high half 0x3F with bits 15 and 17, so 0x2803F. Packing moves bit 17 to bit 23,
    // and the bytes go out low first: 0x3F, 0x80, 0x80. Sample 1 has no marker, so its third byte
    // is 0x00.
    const size_t high = text.find(
        "\nBYTE\txdata\tRAM_DATA_H[] = {0x3F, 0x80, 0x80 , 0x40, 0x80, 0x00 , 0x41, 0x80, 0x00");
    EXPECT_NE(high, std::string::npos) << text;
}

TEST_F(DSM_Test, GuardPageRequestInMixedMode) {
    dev->wave.wf->chirp2 = 0x12345678;
    dev->upages.aux_upage_delay = 13;
    dev->upages.aux_upage_length = 64;
    dev->module.op_generic0 = 0x2;
    dev->aux_upage_write();
    // The bytes after CC 03 are the delay 13, the length 64, and then chirp2 with its low byte
    // first.
    EXPECT_EQ(wire(), (std::vector<std::string>{"CC 03 0D 40 78 56 34 12"}));
    clear();
    dev->module.op_generic0 = 0;
    dev->aux_upage_write();
    EXPECT_FALSE(wire().empty());
    EXPECT_EQ(wire()[0].rfind("CC 03", 0), std::string::npos);
}

TEST_F(DSM_Test, CommandLines) {
    struct Case {
        const char* line;
        std::vector<std::string> sent;
    };
    const Case cases[] = {
        {"!iqsela 1", {"CA 01 01 00"}},
        {"!iqsync 2", {"CA 00 02 00"}},
        {"!iqselb 3", {"CA 02 03 00"}},
        {"!iqsel1a 4", {"CA 03 04 00"}},
        {"!iqsel1b 5", {"CA 04 05 00"}},
        {"R1", {"6A 01 00 00"}},
        {"R0\n", {"6A 00 00 00"}},
        {".", {"05 00"}},
        {"!dds_reset_memory 1", {"6B 01 00"}},
        {"!ddssel 1", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        clear();
        // The qualified name runs the DSM_Parser step by itself, without DSM_CLR's own parser
        // around it.
        EXPECT_EQ(dev->DSM_Parser::parser(c.line), 1);
        std::vector<std::string> got = wire();
        // Compares just the leading packets, so further traffic after them is accepted and an
        // empty list checks nothing about the wire. Taking the smaller size keeps a missing packet
        // visible as a mismatch.
        got.resize(std::min(got.size(), c.sent.size()));
        EXPECT_EQ(got, c.sent);
        EXPECT_NE(log_text().find(std::string("DSM_Parser catches: ( ") + c.line + " )\n"),
                  std::string::npos);
    }
    // Bit 1 was set by the "!dds_reset_memory 1" row of the table, so this check depends on the
    // loop above.
    EXPECT_EQ(dev->module.cntrl[0] & 2, 2);
    dev->DSM_Parser::parser("!dds_reset_memory 0");
    EXPECT_EQ(dev->module.cntrl[0] & 2, 0);
    dev->asic.RESET = true;
    dev->parser("..");
    EXPECT_FALSE(dev->asic.RESET);
}

TEST_F(DSM_Test, RecordLinesTakeHexadecimal) {
    EXPECT_EQ(dev->DSM_Parser::parser("xdlen400"), 1);
    EXPECT_EQ(dev->wave.wf->data_length, 0x400u);
    EXPECT_EQ(dev->DSM_Parser::parser("xmdep 1F"), 1);
    EXPECT_EQ(dev->wave.wf->memory_depth, 0x1Fu);
    // The digits end at the first x, which is not hexadecimal, so the value is 0x10 however long
    // the tail is.
    const std::string longline = "xdlen10" + std::string(5000, 'x');
    EXPECT_EQ(dev->DSM_Parser::parser(longline.c_str()), 1);
    EXPECT_EQ(dev->wave.wf->data_length, 0x10u);
}

TEST_F(DSM_Test, UnknownLinesReturnTheCommonResult) {
    EXPECT_EQ(dev->DSM_Parser::parser("!no_such_keyword"), 0);
    EXPECT_EQ(log_text().find("DSM_Parser catches"), std::string::npos);
}

TEST_F(DSM_Test, BindingSetsUpTheAsic) {
    // A second object bound to the same serial number, without the overrides of model(), so the
    // values below come from device_ini() itself.
    DSM_CLR other;
    other.device_ini(3);
    EXPECT_TRUE(other.usb.is_device_exist());
    EXPECT_EQ(other.module_0.sn, 3u);
    EXPECT_EQ(other.asic.DIV, 2u);
    EXPECT_EQ(other.asic.REG2, 0u);
    EXPECT_EQ(wire().back(), "6A 00 00 00");
    EXPECT_EQ(other.module_0.module_id, DSM_Engine::MODULE_ID_DSM_ENGINE);
    EXPECT_DOUBLE_EQ(other.wave.Clock, 2000000000.0);
}

}  // namespace

namespace {

TEST_F(DSM_Test, GuardPageDownloadRunsThePreludeAndFinale) {
    // The aux-page request (49 delay length 00) sits between the prelude's
    // phase reset and the finale; without arguments the stored values go.
    struct Case {
        bool stored;
        const char* request;
    };
    for (const Case& c : {Case{false, "49 05 09 00"}, Case{true, "49 07 03 00"}}) {
        SCOPED_TRACE(c.request);
        clear();
        if (c.stored) {
            dev->upages.aux_upage_delay = 7;
            dev->upages.aux_upage_length = 3;
            dev->dump_data_aux();
        } else {
            dev->dump_data_aux(5, 9);
        }
        // One copy is kept so that the iterators below belong to the same vector and can be
        // compared.
        const std::vector<std::string> sent = wire();
        const auto on =
            std::find(sent.begin(), sent.end(), "6A 01 00 00");  // prelude: phase reset on
        const auto request = std::find(sent.begin(), sent.end(), c.request);
        // Both packets must be found before their positions mean anything; an end iterator would
        // make the order check below pass or fail by accident.
        ASSERT_NE(on, sent.end());
        ASSERT_NE(request, sent.end());
        EXPECT_LT(on - sent.begin(), request - sent.begin());
        EXPECT_EQ(sent.back(), "6A 00 00 00");  // finale: off again
        EXPECT_NE(log_text().find("End of Downloading DATA\n"), std::string::npos);
        EXPECT_EQ(dev->progress, 100u);
    }
}

}  // namespace
