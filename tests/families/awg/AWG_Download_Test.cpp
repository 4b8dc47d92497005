// The download sequence, its prelude and finale and the engine's files, driven
// against a recording stand-in of the device object.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "files/Fast_Paths.h"
#include "Recording_Ports.h"
#include "families/awg/AWG_Download.h"
#include "families/awg/AWG_Model.h"
#include "families/shared/AWG_Words.h"
#include "files/Time_Source.h"
#include "log/MY_LOG.h"
#include "support/Test_Support.h"

using namespace MOL;
using namespace MOL::AWG;
using awg_test::Recording_Ports;
using zevra_test::read_file;
using zevra_test::Scratch_Dir;

namespace {

// Checks the AWG download against expected event orders, device values and file contents. A test
// fills the recording ports, through model() or field by field, runs one entry point of the
// download object and then reads back the ports' event list, their final values, the log or the
// written files. The download object works on the fixture's own ports, so assigning a fresh
// Recording_Ports resets the device between cases without rebuilding it. Settings have to follow
// that assignment or they are lost. Tests that run twice on one device clear the event list in
// between, so that counts belong to one run.
class AWG_Download_Test : public ::testing::Test {
  protected:
    // Virtual time lets the engine's waits be counted instead of slept. The polling test depends
    // on it: its longest row adds up to 31300 ms.
    void SetUp() override {
        Time_Source::instance().set_virtual(true);
        log.ini("awg_fn");
    }
    // Overwrites the record's length, delay and code, so a test that wants other values sets them
    // after this call. On an unknown id the ASSERT returns from this helper alone; the calling
    // test goes on with the ports as they were.
    void model(uint32_t id) {
        const AWG_Model* m = awg_model(id);
        ASSERT_NE(m, nullptr);
        ports.use_model(*m);
        ports.rec.data_length = 0x40;
        ports.rec.delay = 0;
        ports.rec.code = 1;
    }
    // rfind with position 0 is a prefix test, so events that merely contain "ram ", such as
    // "gpio_ram 3", do not match. The order of the events is kept, and a RAM written in two passes
    // appears twice.
    std::vector<uint32_t> rams_written() const {
        std::vector<uint32_t> r;
        for (const auto& e : ports.events)
            if (e.rfind("ram ", 0) == 0)
                r.push_back(static_cast<uint32_t>(std::stoul(e.substr(4))));
        return r;
    }
    // Progress values set from the start of the RAM loop to the end.
    std::vector<uint32_t> loop_progress() const {
        std::vector<uint32_t> p;
        bool in_loop = false;
        for (const auto& e : ports.events) {
            // The flag stays set once the first set_wf event is seen. Progress from the prelude is
            // therefore left out, while the values reported after the last RAM, up to the closing
            // 100s, are kept.
            if (e.rfind("set_wf", 0) == 0) in_loop = true;
            if (in_loop && e.rfind("progress ", 0) == 0)
                p.push_back(static_cast<uint32_t>(std::stoul(e.substr(9))));
        }
        return p;
    }
    std::string log_text() { return read_file(log.name() + ".log"); }

    // Declaration order matters here: the directory is made before the log and destroyed after it,
    // and dl comes last because its initializer takes ports and log.
    Scratch_Dir dir;
    MY_LOG log;
    Recording_Ports ports;
    AWG_Download dl{ports, log};
};

TEST_F(AWG_Download_Test, RamSetsProgressStepsAndStrobesPerModel) {
    // Progress climbs by a fixed step per RAM written: three RAMs at 30 reach 90 on 0x1000, and
    // eight writes at 7 reach 56 on 0x1600. The list is compared exactly as recorded and need not
    // rise: six RAMs at 16 reach 96 on 0x1400, and the next value expected is 91.
    struct Case {
        uint32_t id;
        uint8_t channel;
        std::vector<uint32_t> rams;
        std::vector<uint32_t> progress;  // from 0 after the page is set up to the final 100
        // How often each strobe is switched on: once for the models that walk their RAMs twice,
        // not at all for those with a single pass.
        size_t bws0, bws1;
    } cases[] = {
        {0x1000, 0, {0, 1, 2}, {0, 30, 60, 90, 91, 100, 100}, 0, 0},
        {0x1400, 0, {0, 1, 2, 3, 4, 5}, {0, 16, 32, 48, 64, 80, 96, 91, 100, 100}, 0, 0},
        {0x1700, 1, {1, 2, 4, 5}, {0, 15, 30, 45, 60, 91, 100, 100}, 0, 0},
        {0x1700, 0, {0, 1, 3, 4}, {0, 15, 30, 45, 60, 91, 100, 100}, 0, 0},
        {0x1600,
         0,
         {0, 1, 3, 4, 0, 1, 3, 4},
         {0, 7, 14, 21, 28, 35, 42, 49, 56, 91, 100, 100},
         1,
         1},
        {0x1600,
         1,
         {1, 2, 4, 5, 1, 2, 4, 5},
         {0, 7, 14, 21, 28, 35, 42, 49, 56, 91, 100, 100},
         1,
         1},
        {0x1800,
         0,
         {0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 72, 80, 88, 96, 91, 100, 100},
         1,
         1},
        {0x2200,
         0,
         {0, 1, 2, 3, 4, 5, 0, 1, 2, 3, 4, 5},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 72, 80, 88, 96, 91, 100, 100},
         1,
         1},
    };
    for (const Case& c : cases) {
        ports = Recording_Ports();
        model(c.id);
        ports.channel = c.channel;
        dl.dump_data();
        SCOPED_TRACE(testing::Message() << std::hex << c.id << " channel " << int(c.channel));
        EXPECT_EQ(rams_written(), c.rams);
        EXPECT_EQ(loop_progress(), c.progress);
        EXPECT_EQ(ports.count("bws0 1"), c.bws0);
        EXPECT_EQ(ports.count("bws1 1"), c.bws1);
        if (c.bws0 != 0) {
            // bws0 before the first RAM of pass 0, bws1 before the first of pass 1.
            EXPECT_LT(ports.index_of("bws0 1"), ports.index_of("ram " + std::to_string(c.rams[0])));
            EXPECT_GT(ports.index_of("bws1 1"), ports.index_of("bws0 1"));
        }
        // The two-channel models file the current record under the selected channel.
        const AWG_Model* m = awg_model(c.id);
        // Zero is checked as well, so a single-channel model that files a record under the
        // selected channel fails here.
        EXPECT_EQ(ports.count("channel_record " + std::to_string(c.channel)),
                  m->two_channel ? 1u : 0u);
        // The page is allocated for the padded word count.
        EXPECT_EQ(ports.count("ini_user_page " +
                              std::to_string(waveform_padding(0x40, 0, m->mux_factor))),
                  1u);
        EXPECT_EQ(ports.prog, 100u);
    }
}

TEST_F(AWG_Download_Test, StreamsPackedWordsAndMarksTheControlRamInBothWordPaths) {
    for (uint32_t id : {0x1000u, 0x1400u, 0x1600u, 0x1800u}) {
        // Index 0 keeps the run with the fast paths off, index 1 the run with them on.
        std::vector<std::vector<uint32_t>> streams[2];
        std::vector<std::string> events[2];
        for (int fast = 0; fast < 2; ++fast) {
            ports = Recording_Ports();
            model(id);
            // Has to be a named object: a temporary would end at the semicolon, and the download
            // below would run without the chosen setting.
            const MOL::Fast_Paths_Scope word_path(fast == 1);
            dl.dump_data();
            streams[fast] = ports.streams;
            // The prepare_fast and release_fast events exist in one run only. With them filtered
            // out, the remaining device traffic of both runs must be identical, order included.
            for (const auto& e : ports.events)
                if (e.find("_fast") == std::string::npos) events[fast].push_back(e);
            // The fast path prepares its groups once for all passes and releases them.
            const uint32_t n = waveform_padding(0x40, 0, ports.geo.mux_factor);
            EXPECT_EQ(ports.count("prepare_fast " + std::to_string(n)), fast == 1 ? 1u : 0u);
            EXPECT_EQ(ports.count("release_fast"), fast == 1 ? 1u : 0u);
        }
        SCOPED_TRACE(testing::Message() << std::hex << id);
        EXPECT_EQ(streams[0], streams[1]);
        EXPECT_EQ(events[0], events[1]);
        // Every word is the packed RAM word of its RAM, address and pass.
        const uint32_t n = waveform_padding(0x40, 0, ports.geo.mux_factor);
        // Counts the streams actually written. A skipped RAM does not advance it, so on 0x1600
        // with channel 0 the streams 0 to 3 belong to RAMs 0, 1, 3 and 4, and stream 4 is RAM 0 of
        // the second pass.
        size_t s = 0;
        for (uint32_t w = 0; w < ports.geo.ram_word_loop; ++w)
            for (uint32_t r = 0; r < ports.geo.ram_number; ++r) {
                if (awg_ram_skipped(awg_model(id), 0, r)) continue;
                ASSERT_LT(s, streams[1].size());
                ASSERT_EQ(streams[1][s].size(), n);
                // True just in the second pass of a two-pass model; a single-pass model has no
                // high half.
                const bool high = ports.geo.ram_word_loop > 1 && w >= 1;
                for (uint32_t a = 0; a < n; ++a)
                    ASSERT_EQ(streams[1][s][a], pack(Recording_Ports::word_of(r, a, 1, high)));
                ++s;
            }
        EXPECT_EQ(s, streams[1].size());
        // Only the control RAM of the control pass is marked, once; a channel-A
        // download on AWG_KC leaves that RAM (2) to channel B and marks none.
        const size_t expected = awg_ram_skipped(awg_model(id), 0, ports.geo.ram_control) ? 0 : 1;
        EXPECT_EQ(ports.count("control " + std::to_string(ports.geo.ram_control)), expected);
        size_t marked = 0;
        // Counts every event that starts with "control", whatever its RAM number. A mark on a
        // wrong RAM would leave the count above at fault or push this one past the expected value.
        for (const auto& e : ports.events) marked += e.rfind("control", 0) == 0;
        EXPECT_EQ(marked, expected);
    }
}

TEST_F(AWG_Download_Test, ReferenceWalkTakesOverWhenTheFastPathIsNotOffered) {
    model(0x1400);
    // The fast setting is not touched here; the ports themselves decline the fast words, and the
    // download must still deliver all six RAMs.
    ports.offers_fast_words = false;
    dl.dump_data();
    ASSERT_EQ(ports.streams.size(), 6u);
    for (uint32_t r = 0; r < 6; ++r)
        EXPECT_EQ(ports.streams[r][3], pack(Recording_Ports::word_of(r, 3, 1, false)));
    // One restart before the first pass, then one for every RAM the walk computes.
    EXPECT_EQ(ports.restarts, 7u);
    EXPECT_EQ(ports.count("release_fast"), 0u);
}

TEST_F(AWG_Download_Test, OutOfUpagesStopsAfterThePreludeAtProgress100) {
    model(0x1400);
    // Makes the page allocation fail. Progress still ends at 100, so that value alone does not
    // tell a finished download from a stopped one; the log line does.
    ports.out_of_upages = true;
    dl.dump_data();
    EXPECT_EQ(ports.prog, 100u);
    EXPECT_NE(log_text().find("Out of uPages!!\n"), std::string::npos);
    EXPECT_TRUE(rams_written().empty());
    EXPECT_EQ(ports.count("set_wf"), 0u);
    // The finale did not run: the DAC stays in reset, ATE off, the download VREF.
    EXPECT_EQ(ports.count("dac_reset 1"), 0u);
    // This single reset comes from the prelude, which has already run when the allocation fails.
    EXPECT_EQ(ports.count("dac_reset 0"), 1u);
    EXPECT_FALSE(ports.ate);
    EXPECT_EQ(ports.vref_v, 750u);
    EXPECT_EQ(log_text().find("End of Writing DATA"), std::string::npos);
}

TEST_F(AWG_Download_Test, StatusPollsUntilTheServiceBitClearsOrGivesUpAfter100) {
    // The busy count applies to each RAM anew. With 2 busy answers a RAM takes three polls, which
    // gives 9 status lines for 3 RAMs; with 100 the poll limit is used up each time, giving 300
    // lines and one error per RAM.
    struct Case {
        uint32_t busy;
        size_t status_lines;
        size_t errors;
    } cases[] = {
        {0, 3, 0},      // idle at the first poll of each of the 3 RAMs
        {2, 9, 0},      // two busy answers, then idle
        {100, 300, 3},  // never idle within the 100 polls: error, next RAM
    };
    for (const Case& c : cases) {
        // Each row gets its own directory, log and download object, so the lines counted in
        // poll.log come from this row alone.
        Scratch_Dir d;
        MY_LOG l;
        l.ini("poll");
        ports = Recording_Ports();
        AWG_Download x(ports, l);
        model(0x1000);
        ports.busy_polls = c.busy;
        // The time source is shared by the whole process and keeps adding up, so the test compares
        // a difference.
        const uint64_t before = Time_Source::instance().waited_ms();
        x.dump_data();
        const std::string text = read_file("poll.log");
        size_t lines = 0, errors = 0;
        for (size_t p = 0;
             (p = text.find("; Waiting USB_EP2_IN_SERVICE!!\n", p)) != std::string::npos; ++p)
            ++lines;
        for (size_t p = 0; (p = text.find("Error in Downloading!!\n", p)) != std::string::npos; ++p)
            ++errors;
        EXPECT_EQ(lines, c.status_lines) << c.busy;
        EXPECT_EQ(errors, c.errors) << c.busy;
        // A busy row must contain this line. For the idle row npos + 1 wraps round to 0, and a
        // search that finds nothing returns npos, which differs from 0, so the expectation holds
        // when the line is absent.
        EXPECT_NE(text.find("Status:    1; Waiting"), c.busy ? std::string::npos : text.npos + 1)
            << c.busy;
        // Giving up on one RAM does not end the download: all three are written in the error row
        // too.
        EXPECT_EQ(rams_written().size(), 3u);
        // 100 ms per poll on top of the fixed waits (prelude 600, finale 600, end 100).
        EXPECT_EQ(Time_Source::instance().waited_ms() - before, 100u * c.status_lines + 1300u);
    }
}

TEST_F(AWG_Download_Test, PreludeParksTheAnalogSettingsAndFinaleRestoresThem) {
    struct Case {
        uint32_t id, asic, vref;
        size_t ckrst_on;
        bool datan;
    } cases[] = {
        {0x1400, 0x3A2, 820, 1, false},  // VREF_write on ASIC 0x3A2; no second clock reset
        {0x1000, 0x396, 750, 2, false},  // 750 otherwise; clock reset again
        {3, 0x396, 750, 1, true},        // module id 3: DATAN 1800
    };
    for (const Case& c : cases) {
        ports = Recording_Ports();
        ports.id = c.id;
        ports.asic = c.asic;
        // Marker indexes are zero-based in the record and in the events alike: index 1 is switched
        // off here and comes back below as "mrk_en 1 0", while index 2 keeps its enabled default.
        ports.rec.marker_enabled[1] = false;
        ports.rec.marker_polarity[1] = true;
        dl.dump_data_prelude();
        SCOPED_TRACE(testing::Message() << std::hex << c.id);
        EXPECT_EQ(ports.vref_v, c.vref);
        EXPECT_EQ(ports.count("ckrst 1"), c.ckrst_on);
        EXPECT_EQ(ports.count("datan 1800"), c.datan ? 1u : 0u);
        EXPECT_FALSE(ports.pe);
        EXPECT_FALSE(ports.ck2s);
        EXPECT_FALSE(ports.ate);
        EXPECT_TRUE(ports.rsel);
        // The prelude has to read these before it writes its own values; otherwise the finale
        // would restore 750 or 820 instead of 900.
        EXPECT_EQ(dl.saved_vref, 900u);
        EXPECT_EQ(dl.saved_datan, 1500u);
        ports.rsel = false;  // parked on; the saved state was on, and finale restores it
        // From here the counts cover the finale alone, without the prelude's reset and clock
        // events.
        ports.events.clear();
        dl.dump_data_finale();
        EXPECT_TRUE(ports.pe);
        EXPECT_TRUE(ports.ck2s);
        EXPECT_TRUE(ports.ate);
        EXPECT_TRUE(ports.rsel);
        EXPECT_EQ(ports.vref_v, 900u);
        EXPECT_EQ(ports.datan_v, 1500u);
        EXPECT_EQ(ports.doff_v, 1u);
        EXPECT_EQ(ports.count("dac_reset 1"), 1u);
        EXPECT_EQ(ports.count("ckrst 0"), 2u);
        EXPECT_EQ(ports.count("mrk_en 1 0"), 1u);
        EXPECT_EQ(ports.count("mrk_en 2 1"), 1u);
        EXPECT_EQ(ports.count("mrk_pol 1 1"), 1u);
        EXPECT_EQ(ports.prog, 100u);
    }
}

TEST_F(AWG_Download_Test, GuardPageWrittenBeforeTheDataWhenTheClockChanged) {
    model(0x1000);
    // The download clears this flag itself after writing the guard page, which is why the second
    // run below writes none.
    ports.need_aux = true;
    ports.sgn_delay = 21;
    dl.dump_data();
    EXPECT_EQ(ports.count("aux 21 64"), 1u);
    EXPECT_FALSE(ports.need_aux);
    // The 16 is the page size in words: 0x40 samples at 4 per address.
    EXPECT_LT(ports.index_of("aux 21 64"), ports.index_of("ini_user_page 16"));

    ports.events.clear();
    dl.dump_data();  // flag cleared: no second guard page
    EXPECT_EQ(ports.count("aux 21 64"), 0u);

    ports.events.clear();
    // Called directly, it passes both arguments through unchanged and does its own prelude and
    // finale, seen here as the DAC reset going to 0 before the page and to 1 after it.
    dl.dump_data_aux(5, 9);
    EXPECT_EQ(ports.count("aux 5 9"), 1u);
    EXPECT_LT(ports.index_of("dac_reset 0"), ports.index_of("aux 5 9"));
    EXPECT_GT(ports.index_of("dac_reset 1"), ports.index_of("aux 5 9"));
}

// Numbers such as the depth and delay print in hex without a prefix: 0x2000 appears as 2000.
// Record index 2 is labelled marker3. The whole log is compared, so one more line written by the
// report breaks the test.
TEST_F(AWG_Download_Test, DownloadReportLinesInOrder) {
    model(0x1800);
    ports.rec.memory_depth = 0x2000;
    ports.rec.delay = 0x10;
    ports.rec.marker_start[2] = 0x33;
    dl.dump_data_report();
    const std::string expected =
        "\n\n-------------------------------------\nIn Downloading DATA"
        "\n-------------------------------------\n"
        "memory_depth:  2000\ndelay:  10\ndata_length:   40\n"
        "marker start:  0\nmarker width:  8\nmarker2 start: 0\nmarker2 width: 8\n"
        "marker3 start: 33\nmarker3 width: 8\n---- Mask\nfunction mask: FFF\n"
        "mask_bank[0]: FFF\nmask_bank[1]: FFF\nmask_bank[2]: FFF\nmask_bank[3]: FFF\n"
        "mask_ram[0]:  FFF\nmask_ram[1]:  FFF\nmask_ram[2]:  FFF\n"
        "---- User Control\nUser Control Exist: false\nUser Data Size: 0\n"
        "---- uPage Parameters\nINTNP Width: 1\nINTNP Delay: 12\nINTNP bit:   0\n"
        "Guard Length:40\nAUX Delay:   13\n---- Memory Hardware Info\n"
        "INTNP RAM: 2\nRAM Number: 6\nRAM Bit: 36\nuPage Number: 16\n"
        "\n-------------------------------------\nEnd of Downloading DATA"
        "\n-------------------------------------\n";
    EXPECT_EQ(log_text(), expected);
}

TEST_F(AWG_Download_Test, MemoryDumpFileNamedBySerialHoldsEveryRam) {
    model(0x1000);
    ports.rec.data_length = 8;  // 2 addresses, padded to 4 words
    ports.dump = true;
    // Names the dump file, padded to three digits. The stream file takes its number from the
    // separate serial field.
    ports.info_sn = 42;
    std::filesystem::create_directory("dumps");
    ports.dump_dir = "dumps";
    dl.dump_data();
    std::string expected;
    for (uint32_t r = 0; r < 3; ++r) {
        expected += std::string("**************** RAM[") + char('A' + r) + "] ***************\n";
        for (uint32_t a = 0; a < 4; ++a)
            expected += dump_line(a, Recording_Ports::word_of(r, a, 1, false));
    }
    EXPECT_EQ(read_file("dumps/AWG_042.dat"), expected);
    // Unlike need_aux, this flag survives the download, so the next one would dump again.
    EXPECT_TRUE(ports.dump);
}

TEST_F(AWG_Download_Test, FirmwareTablesBreakLinesAfterFiveThenEverySix) {
    model(0x1000);
    ports.rec.data_length = 48;  // 12 words per RAM
    dl.fw_data();
    const std::string text = read_file("AWG_FW.dat");
    const std::string bin = read_file("AWG_FW.bin");
    // 3 RAMs of 12 words at 3 bytes each, 108 bytes in all.
    ASSERT_EQ(bin.size(), 3u * 3u * 12u);
    std::string expected;
    for (uint32_t r = 0; r < 3; ++r) {
        expected += std::string("BYTE\txdata\tRAM") + char('A' + r) + "_DATA_L[] = {";
        for (uint32_t a = 0; a < 12; ++a) {
            const uint32_t t = pack(Recording_Ports::word_of(r, a, 1, false));
            char item[40];
            std::snprintf(item, sizeof item, "0x%02X, 0x%02X, 0x%02X", t & 0xFF, (t >> 8) & 0xFF,
                          t >> 16);
            // The separator is written before an item, so the breaks at 5 and 11 put five items on
            // the first line and six on the second.
            expected += (a == 0 ? "" : (a == 5 || a == 11) ? ", \n\t" : " , ");
            expected += item;
            // The binary file holds the same words without gaps, low byte first: RAM 2, word 11
            // starts at (2 * 12 + 11) * 3 = 105 and ends with the file's last byte, 107.
            const size_t at = (r * 12 + a) * 3;
            EXPECT_EQ(static_cast<uint8_t>(bin[at]), t & 0xFF);
            EXPECT_EQ(static_cast<uint8_t>(bin[at + 2]), t >> 16);
        }
        expected += "\t};\n\n";
    }
    EXPECT_EQ(text, expected);
    // Items 0-4 on the first line, 5-10 on the second, 11 on the third.
    const std::string first = text.substr(0, text.find('\n'));
    // Each item has three "0x" prefixes, and one more x comes from "xdata" in the declaration,
    // hence the 1 taken off.
    EXPECT_EQ(std::count(first.begin(), first.end(), 'x') - 1, 5 * 3);
}

TEST_F(AWG_Download_Test, FirmwareTablesNameTheHighPassOnTwoPassModels) {
    model(0x1800);
    ports.rec.data_length = 64;
    dl.fw_data();
    const std::string text = read_file("AWG_FW.dat");
    EXPECT_NE(text.find("RAMF_DATA_L[] = {"), std::string::npos);
    EXPECT_NE(text.find("RAMA_DATA_H[] = {"), std::string::npos);
    // All low tables come before the first high one: the last RAM's _L table precedes the first
    // RAM's _H table.
    EXPECT_LT(text.find("RAMF_DATA_L"), text.find("RAMA_DATA_H"));
    EXPECT_EQ(read_file("AWG_FW.bin").size(), 2u * 6u * 4u * 3u);
}

TEST_F(AWG_Download_Test, StreamFileHoldsSamplesAndMarkersOfTheRecord) {
    model(0x1000);
    ports.name = "X";
    ports.serial = 7;
    ports.rec.name = "my wave";
    ports.rec.data_length = 10;  // 3 addresses -> 4 words -> 16 samples
    dl.dump_stream();
    const std::string bytes = read_file("X_SN007_my_wave.udas");
    ASSERT_EQ(bytes.size(), 32u);
    for (uint32_t i = 0; i < 16; ++i) {
        const uint32_t v = ports.sample(i), m = ports.marker_bits(i);
        EXPECT_EQ(static_cast<uint8_t>(bytes[2 * i]), v & 0xFF);
        // A sample takes two bytes: its low eight bits, then the marker bits in the upper nibble
        // over the sample's top four bits. A sample of 0xABC with marker bits 5 gives BC 5A.
        EXPECT_EQ(static_cast<uint8_t>(bytes[2 * i + 1]), (m << 4) | (v >> 8)) << i;
    }
    EXPECT_NE(log_text().find("Write data stream to X_SN007_my_wave.udas\nTotal 16 data points\n"),
              std::string::npos);

    // Slashes and spaces become underscores while dots stay, so a record name cannot lead the file
    // into another directory.
    ports.rec.name = "../up/and away";
    dl.dump_stream();
    EXPECT_TRUE(zevra_test::file_exists("X_SN007_.._up_and_away.udas"));
}

TEST_F(AWG_Download_Test, ImageFileWalksEveryRamWithoutSkippingAtFullSteps) {
    model(0x1700);
    // dump_data would leave out RAMs 0 and 3 for this model and channel; the image holds all six,
    // so progress takes six steps of 16.
    ports.channel = 1;
    ports.rec.data_length = 16;  // 4 words
    dl.dump_data_gpio_wf("img.bin");
    std::vector<uint32_t> rams, progress;
    for (const auto& e : ports.events) {
        if (e.rfind("gpio_ram ", 0) == 0) rams.push_back(std::stoul(e.substr(9)));
        if (e.rfind("progress ", 0) == 0) progress.push_back(std::stoul(e.substr(9)));
    }
    EXPECT_EQ(rams, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(progress, (std::vector<uint32_t>{0, 16, 32, 48, 64, 80, 96, 100}));
    EXPECT_EQ(ports.count("ini_gpio 4"), 1u);
    const std::string bytes = read_file("img.bin");
    ASSERT_EQ(bytes.size(), 6u * 4u * 4u + 1u);
    const uint32_t w = Recording_Ports::word_of(5, 3, 1, false);
    // Four bytes a word put the last word, RAM 5 address 3, at offset 92, with its low byte at 94.
    // The plain word is compared here, not the packed one.
    EXPECT_EQ(static_cast<uint8_t>(bytes[(5 * 4 + 3) * 4 + 2]), w & 0xFF);
    EXPECT_NE(log_text().find("Writing img.bin\n"), std::string::npos);
}

}  // namespace
