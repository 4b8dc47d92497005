// The fast word path against the straightforward walk on the generator, for
// every AWG model, both passes, with and without the filter, and codes whose
// samples depend on the order of the generator's calls.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "families/awg/AWG_Model.h"
#include "families/awg/AWG_Pass_Words.h"
#include "log/MY_LOG.h"
#include "support/Test_Support.h"
#include "waveform/WAVEFORM.h"

using namespace MOL;
using namespace MOL::AWG;

namespace {

enum Code : uint32_t { SINE = 1, PULSE = 50, PNS = 100, BITWORD = 102, QPSK = 110, RAMP = 31 };

struct Code_Setup {
    const char* what;
    uint32_t code;
    bool filter;
};

// Parameters that make each code busy: a sine of a few cycles, a long
// pulse, 15th-order noise with shaped edges, QPSK, a 3-lane bit word.
void apply(WAVEFORM& g, Waveform::WF& wf, uint32_t code, uint8_t ch, uint32_t length) {
    wf.code = code;
    wf.data_length = length;
    wf.delay = 5;
    wf.ch = ch;
    wf.markers[0] = {3, 40, 1, 0};
    wf.markers[1] = {100, 7, 1, 0};
    wf.markers[2] = {0, 0, 1, 0};
    wf.para_u.assign(8, 1);
    wf.para_d.assign(8, 1.0);
    switch (code) {
        case SINE:
            wf.para_d[0] = 1.7e8;
            break;
        case PULSE:
            wf.para_u = {20, 30, 200, 50, 1, 1, 1, 1};
            wf.para_d[0] = 0.8;
            break;
        case PNS:
            wf.para_u = {15, 0, 3, 1, 1, 1, 1, 1};
            wf.para_d = {0.2, 0.3, 0.9, 1, 1, 1, 1, 1};
            break;
        case QPSK:
            wf.para_u[0] = 3;
            wf.para_d[0] = 0.1;
            break;
        case RAMP:
            wf.para_u = {7, 3, 1, 1, 1, 1, 1, 1};
            break;
        default:
            break;
    }
    if (code == BITWORD) {
        g.para_grid_ini(3, 3);
        const double rows[3][3] = {{0, 7, 0}, {4, 9, 0}, {9, 5, 0}};
        for (uint32_t r = 0; r < 3; ++r)
            for (uint32_t c = 0; c < 3; ++c) g.para_grid_assign_member(r, c, rows[r][c]);
    }
}

class AWG_Pass_Words : public ::testing::Test {
  protected:
    zevra_test::Scratch_Dir dir;
    MY_LOG log;
};

TEST_F(AWG_Pass_Words, EqualsTheWalkForEveryModelPassAndCode) {
    const Code_Setup setups[] = {
        {"sine", SINE, false},        {"sine+filter", SINE, true},   {"pns", PNS, false},
        {"pns+filter", PNS, true},    {"qpsk", QPSK, false},         {"qpsk+filter", QPSK, true},
        {"bit word", BITWORD, false}, {"pulse+filter", PULSE, true}, {"ramp", RAMP, false},
        {"ramp+filter", RAMP, true},  {"chirp+filter", 22, true},    {"sinc", 32, false},
    };
    // Model 2 writes one RAM with the run-control defaults; its packing has three words.
    struct Model {
        uint32_t id, aux, rams;
    } models[] = {
        {0x1000, 0, 3}, {0x0001, 0, 3}, {0x0002, 0, 1}, {0x0002, 0, 3}, {0x1400, 0, 6},
        {0x1600, 0, 6}, {0x1600, 1, 6}, {0x1700, 0, 6}, {0x1800, 0, 6}, {0x2200, 0, 6},
    };
    for (const Model& m : models)
        for (const Code_Setup& s : setups) {
            const AWG_Model* row = awg_model(m.id);
            ASSERT_NE(row, nullptr);
            const uint32_t n = 0x40;  // addresses per RAM; crosses the INT1 edge at sample 16
            const uint32_t length = n * row->mux_factor - 9;
            const uint32_t rams = m.rams;
            std::vector<uint32_t> ref(rams * n), fast(rams * n, 0xDEAD);
            // One generator walks every pass and RAM as a download does; the
            // other prepares its groups once and packs both passes from them.
            WAVEFORM walk(log), quick(log);
            for (WAVEFORM* g : {&walk, &quick}) {
                g->module_type = m.id;
                g->device_aux = m.aux;
                g->filter_on = s.filter ? 1 : 0;
                apply(*g, *g->wf, s.code, 0, length);
                // The two channels play different codes on their own generators.
                apply(*g, g->wfa, s.code, 0, length);
                apply(*g, g->wfb, s.code == SINE ? PNS : s.code, 1, length - 17);
            }
            AWG_Fast_Words groups;
            ASSERT_TRUE(groups.prepare(quick, rams, n, s.code));
            // 12 bits a sample; the marker bits are not kept.
            EXPECT_EQ(groups.bytes(), n * row->mux_factor * (row->two_channel ? 2 : 1) * 3 / 2);
            for (uint32_t pass = 0; pass < row->ram_word_loop; ++pass) {
                walk.high_half_word = quick.high_half_word = static_cast<uint8_t>(pass);
                reference_pass_words(walk, rams, n, s.code, ref.data());
                for (uint32_t r = 0; r < rams; ++r)
                    ASSERT_TRUE(groups.ram_words(quick, r, fast.data() + r * n));
                SCOPED_TRACE(testing::Message() << std::hex << m.id << " aux " << m.aux << " pass "
                                                << pass << " " << s.what);
                for (uint32_t i = 0; i < rams * n; ++i)
                    ASSERT_EQ(fast[i], ref[i]) << "RAM " << i / n << " address " << i % n;
                // Any run of addresses gives the same words as the whole RAM.
                std::vector<uint32_t> part(11);
                ASSERT_TRUE(groups.ram_words(quick, rams - 1, n - 13, 11, part.data()));
                for (uint32_t i = 0; i < 11; ++i)
                    ASSERT_EQ(part[i], ref[(rams - 1) * n + n - 13 + i]);
            }
        }
}

// Records long enough for several blocks of addresses, the address-0x800
// flag and both INT1 edges, with all three markers switching inside blocks:
// every RAM's words, and runs of addresses across block edges, equal the
// walk's on every packing.
TEST_F(AWG_Pass_Words, LongRecordsWithEveryMarkerEqualTheWalk) {
    struct Model {
        uint32_t id, aux, rams;
    } models[] = {
        {0x1000, 0, 3}, {0x0001, 0, 3}, {0x0002, 0, 1}, {0x0002, 0, 3}, {0x1400, 0, 6},
        {0x1600, 0, 6}, {0x1600, 1, 6}, {0x1700, 0, 6}, {0x1800, 0, 6}, {0x2200, 0, 6},
    };
    const uint32_t n = 0x820;  // addresses per RAM
    // Runs of addresses (first, count): empty, across the first block edge,
    // over two edges, across the 0x800 flag, the last address.
    const uint32_t runs[][2] = {{0, 0}, {255, 2}, {200, 400}, {0x7F0, 0x30}, {n - 1, 1}};
    for (const Model& m : models)
        for (uint32_t code : {SINE, PNS}) {
            const AWG_Model* row = awg_model(m.id);
            ASSERT_NE(row, nullptr);
            const uint32_t length = n * row->mux_factor - 3;
            WAVEFORM walk(log), quick(log);
            for (WAVEFORM* g : {&walk, &quick}) {
                g->module_type = m.id;
                g->device_aux = m.aux;
                for (Waveform::WF* wf : {g->wf, &g->wfa, &g->wfb}) {
                    apply(*g, *wf, code, wf == &g->wfb ? 1 : 0, length);
                    // In samples (in addresses on the nibble packing); each
                    // window opens one sample after an address's first.
                    wf->markers[0] = {1009, 3000, 1, 0};
                    wf->markers[1] = {2049, 40, 1, 0};
                    wf->markers[2] = {4097, 2000, 1, 0};
                }
                g->wfb.markers[1] = {513, 1500, 1, 0};
            }
            AWG_Fast_Words groups;
            ASSERT_TRUE(groups.prepare(quick, m.rams, n, code));
            std::vector<uint32_t> ref(m.rams * n), fast(m.rams * n, 0xDEAD);
            for (uint32_t pass = 0; pass < row->ram_word_loop; ++pass) {
                walk.high_half_word = quick.high_half_word = static_cast<uint8_t>(pass);
                reference_pass_words(walk, m.rams, n, code, ref.data());
                SCOPED_TRACE(testing::Message() << std::hex << m.id << " aux " << m.aux << " pass "
                                                << pass << " code " << std::dec << code);
                for (uint32_t r = 0; r < m.rams; ++r) {
                    ASSERT_TRUE(groups.ram_words(quick, r, fast.data() + r * n));
                    for (uint32_t a = 0; a < n; ++a)
                        ASSERT_EQ(fast[r * n + a], ref[r * n + a])
                            << "RAM " << r << " address " << a;
                    for (const auto& run : runs) {
                        std::vector<uint32_t> part(run[1] + 1, 0xDEAD);
                        ASSERT_TRUE(groups.ram_words(quick, r, run[0], run[1], part.data()));
                        for (uint32_t i = 0; i < run[1]; ++i)
                            ASSERT_EQ(part[i], ref[r * n + run[0] + i])
                                << "RAM " << r << " from " << run[0];
                        EXPECT_EQ(part[run[1]], 0xDEADu);  // nothing written beyond the run
                    }
                }
            }
        }
}

TEST_F(AWG_Pass_Words, OfferedOnlyForAPackingAndARamCountThatFitsIt) {
    WAVEFORM dsm(log);
    dsm.module_type = 0x3300;  // no packing
    EXPECT_FALSE(pass_words_offered(dsm));
    AWG_Fast_Words groups;
    EXPECT_FALSE(groups.prepare(dsm, 6, 8, SINE));
    std::vector<uint32_t> words(8, 7);
    EXPECT_FALSE(groups.ram_words(dsm, 0, words.data()));
    EXPECT_EQ(words[0], 7u);
    for (uint32_t id : {0x1000u, 1u, 2u}) {
        WAVEFORM g(log);
        g.module_type = id;
        EXPECT_TRUE(pass_words_offered(g)) << id;
        EXPECT_FALSE(groups.prepare(g, 4, 8, SINE)) << id;  // three words an address at most
        EXPECT_FALSE(groups.prepare(g, 0, 8, SINE)) << id;
        ASSERT_TRUE(groups.prepare(g, 3, 8, SINE)) << id;
        EXPECT_FALSE(groups.ram_words(g, 3, words.data())) << id;
        EXPECT_FALSE(groups.ram_words(g, 0, 5, 4, words.data())) << id;  // beyond the 8 addresses
        EXPECT_TRUE(groups.ram_words(g, 2, 5, 3, words.data())) << id;
    }
    WAVEFORM kb(log);
    kb.module_type = 0x1400;
    EXPECT_FALSE(groups.prepare(kb, 3, 8, SINE));  // not a six-RAM geometry
    ASSERT_TRUE(groups.prepare(kb, 6, 8, SINE));
    kb.module_type = 0x1800;  // groups of another model are not used
    EXPECT_FALSE(groups.ram_words(kb, 0, words.data()));
}

}  // namespace
