// The AWG device object end to end on the virtual module: downloads on every
// AWG model leave in the module's SRAMs exactly the words the host computed,
// and the family command entry reaches the module's components.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "families/awg/AWG_CLR.h"
#include "families/awg/AWG_Memory_Image.h"
#include "families/awg/AWG_Model.h"
#include "families/awg/AWG_Pass_Words.h"
#include "families/shared/AWG_Words.h"
#include "files/Time_Source.h"
#include "sim/Sim.h"
#include "families/awg/Sim_AWG.h"
#include "sim/Sim_SRAM.h"
#include "support/Core_Wire.h"
#include "support/Test_Support.h"
#include "waveform/Word_Packing.h"

using namespace MOL;
using namespace MOL::AWG;
using zevra_test::read_file;

namespace {

// What the AWG categorisation sets for each model (the API does it on a
// bound object): identity, geometry, memory size and uPages, FPGA presence.
struct Model_Case {
    const char* entry;
    uint32_t sn;
    uint32_t pid;
    uint32_t id;
    uint32_t ram_size, upages;
    bool fpga;
};
const Model_Case MODELS[] = {
    {"AWG_KA:3", 3, 0x100, 0x1000, 0x100000, 16, false},
    {"AWG_KA:4:aux=1", 4, 0x100, 0x0001, 0x100000, 16, false},
    {"AWG_KA:5:pid=0x102", 5, 0x102, 0x0002, 0x100000, 16, false},
    {"AWG_KB:6", 6, 0x100, 0x1400, 0x100000, 16, true},
    {"AWG_KC:7", 7, 0x100, 0x1600, 0x80000, 16, true},
    {"AWG_KC:8:aux=3", 8, 0x100, 0x1600, 0x80000, 8, true},
    {"AWG_KD:9", 9, 0x100, 0x1700, 0x100000, 16, true},
    {"AWG_KE:10", 10, 0x100, 0x1800, 0x80000, 16, true},
    {"DWG_KB_Tester:11", 11, 0x100, 0x2200, 0x80000, 16, true},
};

enum Record { SINE, PULSE_MARKERS, USER_MARKERS, PNS_FILTER, QPSK, PNS_STEP_EVERY_CALL };
const char* const RECORD_NAMES[] = {
    "sine", "pulse with markers",  "user data with markers", "PNS with filter",
    "QPSK", "PNS of chip length 0"};

class AWG_Device : public ::testing::Test {
  protected:
    void SetUp() override { Time_Source::instance().set_virtual(true); }
    void TearDown() override {
        dev.reset();
        Sim::reset();
    }

    void bind(const Model_Case& c) {
        dev.reset();
        Sim::reset();
        ASSERT_TRUE(Sim::configure(c.entry));
        dev = std::make_unique<AWG_CLR>();
        dev->device_ini(c.pid, c.sn);
        ASSERT_TRUE(dev->usb.is_device_exist());
        model = awg_model(c.id);
        ASSERT_NE(model, nullptr);
        dev->module_0.module_id = c.id;
        dev->module_0.assign_module_name(model->name);
        Module& m = dev->module;
        m.mux_factor = model->mux_factor;
        if (c.id != 2) {  // model 2 keeps the run-control defaults
            m.ram_number = model->ram_number;
            m.ram_word_loop = model->ram_word_loop;
            m.ram_control = model->ram_control;
            m.ram_control_half_word = model->ram_control_half_word;
        }
        m.intnp_bit = model->intnp_bit;
        dev->fpga.is_fpga_exist = c.fpga;
        dev->common.version_asic = 0x3A2;
        dev->upages.ram_size_set(c.ram_size);
        dev->upages.total_pn_set(c.upages);
        dev->upages.purge();
        vm = Sim::find(c.sn);
        ASSERT_NE(vm, nullptr);
        vm->state<Sim::Sim_SRAM>().upage_words = c.ram_size / c.upages;
    }

    // A record of `length` samples and 3 leading delay samples.
    void set_record(Record r, uint32_t length) {
        WAVEFORM& g = dev->wave;
        Waveform::WF& wf = *g.wf;
        wf.set_name("test wave");
        wf.data_length = length;
        wf.delay = 3;
        wf.para_u.assign(8, 1);
        wf.para_d.assign(8, 1.0);
        wf.markers[0] = {0, 0, 1, 0};
        wf.markers[1] = {0, 0, 1, 0};
        wf.markers[2] = {0, 0, 1, 0};
        g.filter_on = 0;
        switch (r) {
            case SINE:
                wf.code = 1;
                wf.para_d[0] = 1.3e8;
                break;
            case PULSE_MARKERS:
                wf.code = 50;
                wf.para_u = {5, 10, 30, 10, 1, 1, 1, 1};
                wf.para_d[0] = 0.9;
                wf.markers[0] = {2, 21, 1, 0};
                wf.markers[1] = {8, 40, 0, 1};
                wf.markers[2] = {64, 12, 1, 0};
                break;
            case USER_MARKERS: {
                wf.code = 256;
                std::vector<uint32_t> data(length), control(length);
                for (uint32_t i = 0; i < length; ++i) {
                    data[i] = (i * 97 + 5) & 0xFFF;
                    control[i] = (i / 3) % 8;
                }
                dev->common.user_data.bulk_dump(wf.ch, data.data(), control.data(), length);
                break;
            }
            case PNS_FILTER:
                wf.code = 100;
                wf.para_u = {15, 0, 3, 1, 1, 1, 1, 1};
                wf.para_d = {0.2, 0.2, 0.9, 1, 1, 1, 1, 1};
                g.filter_on = 1;
                break;
            case QPSK:  // symbol boundaries inside the sample groups
                wf.code = 110;
                wf.para_u[0] = 3;
                wf.para_d[0] = 0.1;
                wf.markers[0] = {2, 21, 1, 0};
                break;
            case PNS_STEP_EVERY_CALL:  // the register steps at every sample evaluated
                wf.code = 100;
                wf.para_u = {7, 0, 0, 1, 1, 1, 1, 1};
                wf.para_d = {0.2, 0.2, 0.9, 1, 1, 1, 1, 1};
                break;
        }
    }

    // The word the module holds for a pass (the low or high half on the
    // two-pass models).
    uint32_t stored(uint32_t pass, uint32_t r, uint32_t a) {
        const Sim::Sim_SRAM& s = vm->state<Sim::Sim_SRAM>();
        if (dev->module.ram_word_loop < 2) return s.word(static_cast<int>(r), a);
        return vm->state<Sim::Sim_AWG>().half_word(s, pass >= 1, static_cast<int>(r), a);
    }

    // Every written RAM word of every pass equals the host's image of the
    // download: pack of the walk's word, with the INTNP marker on the control
    // RAM's control pass.
    void expect_memory_matches_host(uint32_t n, const std::vector<bool>& written) {
        const Module& m = dev->module;
        const AWG_Memory_Image host = host_memory_image(
            dev->wave, module_geometry(m), n, dev->asic.intnp_delay, dev->asic.intnp_width);
        ASSERT_EQ(host.passes, m.ram_word_loop);
        ASSERT_EQ(host.rams, m.ram_number);
        for (uint32_t w = 0; w < m.ram_word_loop; ++w)
            for (uint32_t r = 0; r < m.ram_number; ++r) {
                if (!written[r]) continue;
                for (uint32_t a = 0; a < n; ++a)
                    ASSERT_EQ(stored(w, r, a), host.at(w, r, a))
                        << "pass " << w << " RAM " << r << " address " << a;
            }
    }

    // The memory as the module holds it, in the host image's shape.
    AWG_Memory_Image stored_image(uint32_t n) {
        AWG_Memory_Image img;
        img.resize(dev->module.ram_word_loop, dev->module.ram_number, n);
        for (uint32_t w = 0; w < img.passes; ++w)
            for (uint32_t r = 0; r < img.rams; ++r)
                for (uint32_t a = 0; a < n; ++a) img.at(w, r, a) = stored(w, r, a);
        return img;
    }

    // Unpacks the stored words with the inverse of the model's packing and
    // compares the samples and the address's marker bits with the generator's
    // sample sequence: every sample group once, in address order, from a
    // restart of its sequences (channel A, then B, on the two-channel models).
    void expect_unpacked_samples(uint32_t n) {
        WAVEFORM& g = dev->wave;
        g.op |= WV_OP_PNS_RESTART;
        g.ini();
        if (model->two_channel) {
            Waveform::WF* working = g.wf;
            for (Waveform::WF* w : {&g.wfa, &g.wfb}) {
                g.wf = w;
                g.ini();
            }
            g.wf = working;
        }
        const uint32_t id = dev->module_0.module_id;
        AWG_Rebuilt rebuilt;
        const bool six_words = id != 0x1000 && id != 1;
        if (six_words) {
            ASSERT_TRUE(rebuild_samples(stored_image(n), g.module_type, g.device_aux,
                                        module_geometry(dev->module), rebuilt));
        }
        for (uint32_t a = 0; a < n; ++a) {
            uint32_t samples[2][16] = {{0}};
            // The sample bits the packing carries (some packings drop bit 0).
            uint32_t carried[2][16];
            for (auto& ch : carried)
                for (uint32_t& c : ch) c = 0xFFF;
            uint32_t markers = 0;  // bit 0 M1, bit 1 M2, bit 2 M3
            if (!six_words) {
                const uint32_t w0 = unpack(stored(0, 0, a)), w1 = unpack(stored(0, 1, a)),
                               w2 = unpack(stored(0, 2, a));
                samples[0][0] = w0 & 0xFFF;
                samples[0][1] = ((w0 >> 12) & 0x3F) | (((w1 >> 12) & 0x3F) << 6);
                samples[0][2] = w1 & 0xFFF;
                samples[0][3] = w2 & 0xFFF;
                markers = ((w2 >> 13) & 1) | (((w2 >> 16) & 1) << 1) | (((w2 >> 17) & 1) << 2);
            } else {
                ASSERT_LE(rebuilt.per_address, 16u);
                for (uint32_t c = 0; c < (rebuilt.dual ? 2u : 1u); ++c)
                    for (uint32_t k = 0; k < rebuilt.per_address; ++k) {
                        samples[c][k] =
                            rebuilt.samples[c][static_cast<size_t>(a) * rebuilt.per_address + k];
                        carried[c][k] = rebuilt.carried[c][k];
                    }
                markers = rebuilt.markers[a];
            }
            const uint32_t S = dev->module.mux_factor;
            const bool dual = model->two_channel;
            Waveform::WF* saved = g.wf;
            for (uint32_t c = 0; c < (dual ? 2u : 1u); ++c) {
                if (dual) g.wf = c == 0 ? &g.wfa : &g.wfb;
                for (uint32_t k = 0; k < S; ++k)
                    ASSERT_EQ(samples[c][k],
                              g.fc(S * a + k, g.wf->code) & g.MaskBank[k] & carried[c][k])
                        << "address " << a << " channel " << c << " sample " << k;
            }
            const uint32_t first = S * a;
            const uint32_t expected = (g.marker(first) ? 1u : 0u) | (g.marker2(first) ? 2u : 0u) |
                                      (g.marker3(first) ? 4u : 0u);
            g.wf = saved;
            ASSERT_EQ(markers, expected) << "address " << a;
        }
    }

    zevra_test::Scratch_Dir dir;
    std::unique_ptr<AWG_CLR> dev;
    const AWG_Model* model = nullptr;
    Sim::Virtual_Module* vm = nullptr;
};

TEST_F(AWG_Device, DownloadLeavesTheHostWordsInEveryModelsMemory) {
    for (const Model_Case& c : MODELS) {
        for (Record rec : {SINE, PULSE_MARKERS, USER_MARKERS, PNS_FILTER}) {
            bind(c);
            SCOPED_TRACE(testing::Message() << c.entry << " " << RECORD_NAMES[rec]);
            const uint32_t length = 40 * model->mux_factor + 5;
            set_record(rec, length);
            std::vector<bool> written(dev->module.ram_number, true);
            if (model->two_channel) {
                // Channel A, then channel B: between them every RAM is written,
                // from the two channel records.
                dev->channel_select = 0;
                dev->parser("!download");
                EXPECT_EQ(dev->progress, 100u);
                // Channel B plays another code (the filter setting is the generator's).
                const uint8_t filter = dev->wave.filter_on;
                set_record(rec == SINE ? PULSE_MARKERS : SINE, length);
                dev->wave.filter_on = filter;
                dev->channel_select = 1;
            }
            dev->parser("!download\n");
            EXPECT_EQ(dev->progress, 100u);
            const uint32_t n = waveform_padding(length + 3, 0, model->mux_factor);
            expect_memory_matches_host(n, written);
            if (rec != PNS_FILTER && dev->module.ram_number != 1) expect_unpacked_samples(n);
            if (model->ram_word_loop > 1) {
                EXPECT_GE(vm->state<Sim::Sim_AWG>().lane_switches, 1u);
            }
        }
    }
}

// Codes whose generator keeps state: the module holds, in every RAM and pass,
// the words of the whole sample group of each address.
TEST_F(AWG_Device, StatefulCodesDownloadTheWordsOfTheWholeSampleGroups) {
    for (const Model_Case& c : MODELS) {
        for (Record rec : {QPSK, PNS_STEP_EVERY_CALL}) {
            bind(c);
            SCOPED_TRACE(testing::Message() << c.entry << " " << RECORD_NAMES[rec]);
            const uint32_t length = 24 * model->mux_factor + 7;
            set_record(rec, length);
            if (model->two_channel) {
                dev->channel_select = 0;
                dev->parser("!download");
                set_record(rec == QPSK ? PNS_STEP_EVERY_CALL : QPSK, length);
                dev->channel_select = 1;
            }
            dev->parser("!download");
            ASSERT_EQ(dev->progress, 100u);
            const uint32_t n = waveform_padding(length + 3, 0, model->mux_factor);
            expect_memory_matches_host(n, std::vector<bool>(dev->module.ram_number, true));
            if (dev->module.ram_number != 1) expect_unpacked_samples(n);
        }
    }
}

TEST_F(AWG_Device, OutOfUpagesLeavesProgress100AndTheFinaleUndone) {
    bind(MODELS[3]);                    // AWG_KB, 16 uPages of 0xFFF0 words
    set_record(SINE, 17 * 0xFFF0 * 8);  // needs 17 uPages
    dev->parser("!download");
    EXPECT_EQ(dev->progress, 100u);
    const std::string log = read_file("AWG_module_function.log");
    EXPECT_NE(log.find("Out of uPages!!\n"), std::string::npos);
    EXPECT_EQ(log.find("End of Writing DATA"), std::string::npos);
    EXPECT_TRUE(vm->state<Sim::Sim_SRAM>().memory[0].empty());
    EXPECT_FALSE(dev->asic.ATE);
    EXPECT_EQ(dev->module.VREF, dev->module.VREF_write);
}

TEST_F(AWG_Device, ConstructionLogsAndBindingLines) {
    Sim::reset();
    ASSERT_TRUE(Sim::configure("AWG_KA:3"));
    {
        AWG_CLR d;
        EXPECT_EQ(d.progress, 100u);
        EXPECT_EQ(d.op, 0u);
        EXPECT_EQ(read_file("AWG_module_API.log"), "AWG Generic API Log File initiated!!\n");
        EXPECT_EQ(read_file("AWG_module_function.log"),
                  "AWG generic function log file initiadted\n");
        d.device_ini(3);
        EXPECT_TRUE(d.usb.is_device_exist());
        EXPECT_EQ(d.module_0.sn, 3u);
        const std::string msg = d.usb.get_usb_message();
        EXPECT_NE(msg.find("Module PID: 0100\nModule S/N: 0003\nInternal Module ID: 0000\n"),
                  std::string::npos);
        d.device_ini(0x102, 44);  // not attached: the identity lines all the same
        EXPECT_EQ(d.module_0.module_id, 2u);
        EXPECT_NE(std::string(d.usb.get_usb_message())
                      .find("Module PID: 0102\nModule S/N: 0044\nInternal Module ID: 0002\n"),
                  std::string::npos);
    }
}

TEST_F(AWG_Device, FamilyLinesReachTheModuleAndTheCommonInterpreter) {
    bind(MODELS[6]);  // AWG_KD with FPGA
    dev->log.log_purge();
    vm->clear_received();
    dev->parser("@dac_reset 1");
    dev->parser("s3\r\n");
    dev->wave.WV_FULL_SCALE = 0;
    dev->parser("WF 800");
    dev->parser("!filter_on 1");
    dev->parser("WS 0.25");
    EXPECT_EQ(dev->wave.WV_FULL_SCALE, 0x800u);
    // The sinc x-scale is the generator's, and its dump shows the value set.
    {
        FILE* f = std::fopen("wave_dump.txt", "w");
        ASSERT_NE(f, nullptr);
        dev->wave.debugdump(f);
        std::fclose(f);
        const std::string dump = read_file("wave_dump.txt");
        const size_t at = dump.find("WV_SINC_XSCALE");
        ASSERT_NE(at, std::string::npos);
        EXPECT_NE(dump.substr(at, dump.find('\n', at) - at).find("2.500000e-01"),
                  std::string::npos);
    }
    EXPECT_EQ(dev->wave.filter_on, 1);
    // DAC select 3 lands in bits 0-1 of register 46 and, on AWG_KD, bits 2-3 of 47.
    EXPECT_EQ(dev->fpga.fpga_sfr_read(46) & 3u, 3u);
    EXPECT_EQ((dev->fpga.fpga_sfr_read(47) >> 2) & 3u, 3u);
    EXPECT_EQ((dev->fpga.fpga_sfr_read(25) >> 5) & 1u, 1u);
    // The offset adds to the selection in register 46, modulo 4; other bits stay.
    dev->fpga.fpga_sfr_write(47, 0xC3);
    dev->muxdac.DAC_select_offset(2);
    EXPECT_EQ(dev->fpga.fpga_sfr_read(47), 0xC3u | (((3u + 2u) & 3u) << 2));
    dev->parser("@dac_reset 0");
    EXPECT_EQ((dev->fpga.fpga_sfr_read(25) >> 5) & 1u, 0u);
    const std::string log = read_file("AWG_module_function.log");
    EXPECT_NE(log.find("AWG_CLR::parser( @dac_reset 1 )\nAWG_Parser::parser( @dac_reset 1 )\n"
                       "AWG_CLR::DAC Reset::is_fpga_exist: true\n"),
              std::string::npos);
    EXPECT_NE(log.find("AWG_Parser catches: ( s3 )\n"), std::string::npos);
    // A family-only "!" keyword is reported by the common interpreter as well.
    EXPECT_NE(read_file("AWG_module_API.log").find("NULL Command !filter_on 1\n"),
              std::string::npos);
}

TEST_F(AWG_Device, DacControlsWithoutFpgaAreEndpointMessages) {
    bind(MODELS[0]);  // AWG_KA, no FPGA
    vm->clear_received();
    dev->muxdac.DAC_select(6);
    dev->muxdac.DAC_reset(3);
    // Full 64-byte frames: opcode, the value's low byte, zeros.
    EXPECT_EQ(zevra_test::ep1_packets(*vm), (std::vector<std::string>{"68 06/64", "69 03/64"}));
    EXPECT_EQ(dev->muxdac.dac_sel, 2u);
    EXPECT_EQ(dev->muxdac.dac_reset, 1u);
}

}  // namespace

namespace {

TEST_F(AWG_Device, StreamFileImportsBackAsTheRecordsSamplesAndMarkers) {
    bind(MODELS[7]);  // AWG_KE, 16 samples an address
    dev->module_0.assign_module_name("X");
    set_record(PULSE_MARKERS, 200);
    dev->wave.wf->set_name("my wave");
    dev->dump_stream();
    const std::string file = "X_SN010_my_wave.udas";
    ASSERT_TRUE(zevra_test::file_exists(file));
    const uint32_t count = waveform_padding(203, 0, 16) * 16;
    EXPECT_EQ(read_file(file).size(), 2u * count);
    ASSERT_EQ(dev->common.import_user_data_stream(1, file.c_str()), static_cast<int32_t>(count));
    const USER_DATA& u = dev->common.user_data;
    ASSERT_TRUE(u.has_control(1));
    uint32_t marked = 0;
    for (uint32_t i = 0; i < count; ++i) {
        ASSERT_EQ(u.sample(1, i), dev->wave.fc(i)) << i;
        const uint32_t m = (dev->wave.marker(i) ? 1u : 0u) | (dev->wave.marker2(i) ? 2u : 0u) |
                           (dev->wave.marker3(i) ? 4u : 0u);
        ASSERT_EQ(u.control(1, i), m) << i;
        marked += m != 0;
    }
    EXPECT_GT(marked, 0u);
}

TEST_F(AWG_Device, ImageFileAndFirmwareTablesFromTheCommandLanguage) {
    bind(MODELS[3]);               // AWG_KB
    set_record(SINE, 8 * 12 - 3);  // 12 words a RAM
    dev->parser("%fw_data");
    const std::string text = read_file("AWG_FW.dat");
    const std::string bin = read_file("AWG_FW.bin");
    ASSERT_EQ(bin.size(), 6u * 12u * 3u);
    EXPECT_EQ(text.rfind("BYTE\txdata\tRAMA_DATA_L[] = {", 0), 0u);
    EXPECT_NE(text.find("BYTE\txdata\tRAMF_DATA_L[] = {"), std::string::npos);
    // Byte k of item a of RAM r is byte k of the packed RAM word, low first.
    std::vector<uint32_t> ref(6 * 12);
    reference_pass_words(dev->wave, 6, 12, dev->wave.wf->code, ref.data());
    for (uint32_t i = 0; i < 6 * 12; ++i)
        for (uint32_t k = 0; k < 3; ++k)
            ASSERT_EQ(static_cast<uint8_t>(bin[3 * i + k]), (pack(ref[i]) >> (8 * k)) & 0xFF) << i;

    dev->dump_data_gpio_wf("gpio_wf.bin");
    const std::string img = read_file("gpio_wf.bin");
    // Six segments (a 6-byte header, 12 words of 3 bytes) and the end marker.
    ASSERT_EQ(img.size(), 6u * (6u + 12u * 3u) + 6u);
    EXPECT_EQ(static_cast<uint8_t>(img[0]), 0xFF);
    EXPECT_EQ(img.substr(img.size() - 6), std::string("\xFF\0\0\0\0\0", 6));
    EXPECT_EQ(dev->progress, 100u);
}

}  // namespace
