// Memory-word packing of every module type.
#include <bitset>
#include <string>
#include <vector>

#include "Waveform_Fixture.h"
#include "files/MODULE_ID.h"
#include "waveform/Word_Packing.h"

namespace zevra_test {
namespace {

using namespace MOL;

class Packing_Test : public Waveform_Test {
  protected:
    uint32_t popcount_words(uint32_t address, int words) {
        uint32_t bits = 0;
        for (int w = 0; w < words; ++w)
            bits += static_cast<uint32_t>(std::bitset<18>(wv.wave_function(w, address)).count());
        return bits;
    }
};

TEST_F(Packing_Test, AwgKaConstantWords) {
    wv.module_type = AWG_KA;
    define(*wv.wf, AWG::CONSTANT, 0x100);
    wv.wf->para_u[0] = 0xABC;
    EXPECT_EQ(wv.wave_function(0, 0), 0x3CABCu);
    struct Case {
        uint32_t word, address, value;
    } cases[] = {{0, 5, 0x3CABC}, {1, 5, 0x2AABC}, {2, 5, 0xABC},
                 {2, 0, 0x4ABC},  {3, 5, 0},       {7, 5, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(wv.wave_function(c.word, c.address), c.value) << c.word << "@" << c.address;
    wv.module_type = 1;  // the unnamed AWG type packs the same way
    EXPECT_EQ(wv.wave_function(1, 5), 0x2AABCu);
}

TEST_F(Packing_Test, AwgKaMarkerWindowsInWordTwo) {
    wv.module_type = AWG_KA;
    define(*wv.wf, AWG::CONSTANT, 0x100);
    wv.wf->para_u[0] = 0xABC;
    struct Case {
        int marker;
        uint32_t bit;
    } cases[] = {{0, 0x2000}, {1, 0x10000}, {2, 0x20000}};
    for (const Case& c : cases) {
        for (auto& m : wv.wf->markers) m.width = 0;
        wv.wf->markers[c.marker].start = 20;  // sample 4a of address 5
        wv.wf->markers[c.marker].width = 1;
        EXPECT_EQ(wv.wave_function(2, 5), 0xABCu | c.bit) << c.marker;
        EXPECT_EQ(wv.wave_function(2, 6), 0xABCu) << c.marker;  // sample 24 is outside
        EXPECT_EQ(wv.wave_function(2, 4), 0xABCu) << c.marker;
    }
}

TEST_F(Packing_Test, AwgKaUserMarkersReplaceTheWindows) {
    wv.module_type = AWG_KA;
    define(*wv.wf, AWG::USER_DEFINED, 0x100);
    wv.wf->markers[0].width = 0x100;  // ignored while the channel has marker data
    user.data[0].assign(40, 0x123);
    user.control[0].assign(40, 0);
    user.control[0][20] = 0x5;  // markers 1 and 3 at sample 20 = 4 x 5
    EXPECT_EQ(wv.wave_function(2, 5), 0x123u | 0x2000u | 0x20000u);
    EXPECT_EQ(wv.wave_function(2, 6), 0x123u);
    EXPECT_EQ(wv.wave_function(2, 12), 0u);  // beyond the data: samples 0, no markers
    EXPECT_EQ(wv.marker(20), 1u);
    EXPECT_EQ(wv.marker3(20), 1u);
    user.control[0].clear();  // without marker data the windows apply again
    EXPECT_EQ(wv.wave_function(2, 6), 0x123u | 0x2000u);
}

TEST_F(Packing_Test, NibblePackingOfTypeTwo) {
    wv.module_type = 2;
    define(*wv.wf, AWG::CONSTANT, 0x1000);
    wv.wf->para_u[0] = 0xABC;
    // 0xC = 1100 spreads to bits k and 4+k, 0xB = 1011 to k, 8+k, 12+k,
    // 0x2 (bits 8, 9) = 0010 to 8+k, for k = 0..3.
    struct Case {
        uint32_t word, address, value;
    } cases[] = {{0, 0x100, 0x00FF},
                 {1, 0x100, 0xFF0F},
                 {2, 0x100, 0x0F00},
                 {3, 0x100, 0},
                 {0, 0x20, 0x00FF}};
    for (const Case& c : cases) EXPECT_EQ(wv.wave_function(c.word, c.address), c.value) << c.word;
    // Markers and INT1 of the address itself (not of its first sample).
    wv.wf->markers[0].start = 5;
    wv.wf->markers[0].width = 1;
    EXPECT_EQ(wv.wave_function(0, 5), 0x200FFu);
    EXPECT_EQ(wv.wave_function(1, 5), 0x1FF0Fu);  // INT1(5): 5 < 16
    wv.MaskRAM[0] = 0;                            // no SRAM mask on these words
    EXPECT_EQ(wv.wave_function(0, 0x100), 0x00FFu);
}

// The nibble word from four different codes: every nibble value in every
// sample position, against the packing's definition bit by bit, and one word
// worked out by hand.
TEST(Nibble_Word, SpreadsEveryNibbleOfEverySample) {
    const uint32_t one[4] = {0x1, 0x2, 0x4, 0x8};  // bit 12, 8 + 1, 4 + 2, 0 + 3
    EXPECT_EQ(Packing::nibble_word(0, one, 0, 0), 0x1248u);
    for (uint32_t word = 0; word < 3; ++word)
        for (uint32_t k = 0; k < 4; ++k)
            for (uint32_t v = 0; v < 16; ++v) {
                uint32_t s[4] = {0x3A5, 0x15C, 0x2F0, 0x0C3};
                const uint32_t shift = 4 * word, keep = word < 2 ? 0xFu : 0x3u;
                s[k] = (s[k] & ~(keep << shift)) | ((v & keep) << shift);
                uint32_t expected = 0;
                for (uint32_t j = 0; j < 4; ++j) {
                    const uint32_t n = (s[j] >> shift) & keep;
                    expected |= (((n >> 3) & 1u) << j) | (((n >> 2) & 1u) << (4 + j)) |
                                (((n >> 1) & 1u) << (8 + j)) | ((n & 1u) << (12 + j));
                }
                ASSERT_EQ(Packing::nibble_word(word, s, 0, 0), expected)
                    << "word " << word << " sample " << k << " nibble " << v;
            }
    EXPECT_EQ(Packing::nibble_word(0, one, 1, 1), 0x1248u + 0x20000u);  // the marker on word 0 only
    EXPECT_EQ(Packing::nibble_word(1, one, 1, 1), 0x10000u);            // INT1 on word 1 only
    EXPECT_EQ(Packing::nibble_word(3, one, 1, 1), 0u);
}

TEST_F(Packing_Test, AwgKbHighAddressBitAndConstantBits) {
    wv.module_type = AWG_KB;
    define(*wv.wf, AWG::CONSTANT, 0x10000);
    wv.wf->para_u[0] = 0;
    EXPECT_EQ(wv.wave_function(5, 0x800) & 0x8u, 0x8u);
    EXPECT_EQ(wv.wave_function(5, 0x7FF) & 0x8u, 0u);
    for (uint32_t a : {0x10u, 0x7FFu, 0x800u, 0x1234u}) {
        EXPECT_EQ(wv.wave_function(5, a) & 0x1F0u, 0x1F0u) << a;
        EXPECT_EQ(wv.wave_function(2, a) & 0x3u, 0x3u) << a;
    }
    wv.MaskRAM[5] = 0x3FFFF & ~0x1F0u;
    EXPECT_EQ(wv.wave_function(5, 0x10) & 0x1F0u, 0u);
}

// Expected words worked out from the wiring lists, bit by bit, for samples of
// the ramp (n x 0x9B7) mod 0x1000 (channel B: n x 0x5A3), with marker 1 on
// the address's first sample, marker 2 off and marker 3 on.
struct Six_Word_Case {
    const char* variant;
    uint32_t module_type, aux;
    uint8_t high_half;
    uint32_t address;
    uint32_t words[6];
};

const Six_Word_Case SIX_WORD_CASES[] = {
    {"encode_word_to_ram",
     AWG_KB,
     0,
     0,
     0x123,
     {0x1E2B6, 0x1C134, 0x214DF, 0x330D3, 0x1A953, 0x0CBF2}},
    {"encode_word_to_ram (HI)",
     AWG_KB,
     0,
     0,
     0x923,
     {0x1E2B6, 0x1C134, 0x214DF, 0x330D3, 0x1A953, 0x0CBFA}},
    {"encode_word_to_ram_AWG_KD",
     AWG_KD,
     0,
     0,
     0x123,
     {0x0D4C1, 0x1EB2D, 0x0D327, 0x2986E, 0x281E2, 0x189FA}},
    {"encode_word_to_ram_AWG_KC_L",
     AWG_KC,
     0,
     0,
     0x201,
     {0x2B274, 0x12B67, 0x2818F, 0x2AA01, 0x1DAA4, 0x04D64}},
    {"encode_word_to_ram_AWG_KC_H",
     AWG_KC,
     0,
     1,
     0x201,
     {0x35FBD, 0x3695B, 0x36476, 0x345D5, 0x0E9D8, 0x0F9BD}},
    {"encode_word_to_ram_AWG_KC_v1_L",
     AWG_KC,
     1,
     0,
     0x201,
     {0x2B274, 0x14D67, 0x2818F, 0x2AA01, 0x1ACA4, 0x04D64}},
    {"encode_word_to_ram_AWG_KC_v1_H",
     AWG_KC,
     1,
     1,
     0x201,
     {0x35FBD, 0x3335B, 0x36476, 0x345D5, 0x0F3D8, 0x0F9BD}},
    {"encode_word_to_ram_DWG_KB_L (AWG_KE)",
     AWG_KE,
     0,
     0,
     0x123,
     {0x17731, 0x3319E, 0x034CC, 0x170B5, 0x077E0, 0x12CB2}},
    {"encode_word_to_ram_DWG_KB_H (AWG_KE)",
     AWG_KE,
     0,
     1,
     0x123,
     {0x3F75F, 0x3643D, 0x2F95E, 0x3F0DB, 0x0E059, 0x0F1BD}},
    {"encode_word_to_ram_DWG_KB_L (DWG_KB_T)",
     DWG_KB_T,
     2,
     0,
     0x123,
     {0x17731, 0x3319E, 0x034CC, 0x170B5, 0x077E0, 0x12CB2}},
    {"encode_word_to_ram_DWG_KB_H (DWG_KB_T)",
     DWG_KB_T,
     2,
     1,
     0x123,
     {0x3F75F, 0x3643D, 0x2F95E, 0x3F0DB, 0x0E059, 0x0F1BD}},
};

TEST_F(Packing_Test, SixWordVariantsMatchHandComputedWords) {
    for (const Six_Word_Case& c : SIX_WORD_CASES) {
        wv.module_type = c.module_type;
        wv.device_aux = c.aux;
        wv.high_half_word = c.high_half;
        const uint32_t per_address = (c.module_type == AWG_KE || c.module_type == DWG_KB_T) ? 16
                                     : c.module_type == AWG_KD                              ? 4
                                                                                            : 8;
        const uint32_t first = per_address * c.address;
        const bool dual = c.module_type == AWG_KC || c.module_type == AWG_KD;
        // Single-channel types read the working definition, dual ones wfa/wfb.
        Waveform::WF& a = dual ? wv.wfa : *wv.wf;
        define(a, AWG::RAMP);
        a.para_u[0] = 0x9B7;
        define(wv.wfb, AWG::RAMP);
        wv.wfb.para_u[0] = 0x5A3;
        Waveform::WF& markers = dual ? wv.wfb : *wv.wf;
        markers.markers[0].start = first;
        markers.markers[0].width = 1;
        markers.markers[2].start = first;
        markers.markers[2].width = 5;
        for (uint32_t w = 0; w < 6; ++w)
            EXPECT_EQ(wv.wave_function(w, c.address, AWG::RAMP), c.words[w])
                << c.variant << " word " << w << std::hex << " got "
                << wv.wave_function(w, c.address, AWG::RAMP);
        EXPECT_EQ(wv.wave_function(6, c.address), 0u) << c.variant;
        for (auto& m : markers.markers) m.width = 0;
    }
}

TEST_F(Packing_Test, BankMaskRemovesASampleAndRamMaskClearsAWord) {
    wv.module_type = AWG_KB;
    define(*wv.wf, AWG::CONSTANT);
    wv.wf->para_u[0] = 0xFFF;
    // Every sample bit of this packing appears once: 8 x 12 sample bits plus
    // the constant ones (2 in word 2, 5 in word 5).
    const uint32_t all = popcount_words(0x10, 6);
    EXPECT_EQ(all, 8u * 12u + 7u);
    wv.MaskBank[3] = 0;
    EXPECT_EQ(popcount_words(0x10, 6), all - 12u);
    wv.MaskBank[3] = 0xFFFFFFFFu;
    for (uint32_t w = 0; w < 6; ++w) {
        wv.MaskRAM[w] = 0;
        EXPECT_EQ(wv.wave_function(w, 0x10), 0u) << w;
        EXPECT_NE(wv.wave_function((w + 1) % 6, 0x10), 0u) << w;
        wv.MaskRAM[w] = 0xFFFFFFFFu;
    }
    // Three-word packing: bank mask 1 removes sample 1's halves of words 0, 1.
    wv.module_type = AWG_KA;
    wv.MaskBank[1] = 0;
    EXPECT_EQ(wv.wave_function(0, 0x10), 0xFFFu);
    EXPECT_EQ(wv.wave_function(1, 0x10), 0xFFFu);
    wv.MaskRAM[0] = 0;
    EXPECT_EQ(wv.wave_function(0, 0x10), 0u);
}

TEST_F(Packing_Test, DualChannelMarkersComeFromChannelB) {
    wv.module_type = AWG_KD;
    Waveform::WF* working = wv.wf;
    define(wv.wfa, AWG::CONSTANT);
    define(wv.wfb, AWG::CONSTANT);
    wv.wfb.markers[0].start = 0x40;  // first sample of address 0x10
    wv.wfb.markers[0].width = 4;
    EXPECT_EQ(wv.wave_function(5, 0x10) & 0x2u, 0x2u);  // M1 in bit 1 of word 5
    EXPECT_EQ(wv.wave_function(5, 0x11) & 0x2u, 0u);
    EXPECT_EQ(wv.wf, working);  // the working definition is restored
    // Channel A's windows do not reach the marker bits.
    for (auto& m : wv.wfb.markers) m.width = 0;
    wv.wfa.markers[0].start = 0x40;
    wv.wfa.markers[0].width = 4;
    EXPECT_EQ(wv.wave_function(5, 0x10) & 0x2u, 0u);
}

TEST_F(Packing_Test, DualChannelSamplesUseEachChannelsCode) {
    wv.module_type = AWG_KD;
    define(wv.wfa, AWG::CONSTANT);
    wv.wfa.para_u[0] = 0xFFF;
    define(wv.wfb, AWG::RAMP);
    wv.wfb.para_u[0] = 0;  // channel B all zero
    // Word 0 carries only channel A bits, word 2 channel B bits plus M3 1 1.
    EXPECT_EQ(wv.wave_function(0, 0x10, 999), 0x3FFFFu);
    EXPECT_EQ(wv.wave_function(2, 0x10, 999), 0x3u);
}

TEST_F(Packing_Test, UnknownModuleTypeGivesZeroWords) {
    define(*wv.wf, AWG::CONSTANT);
    wv.wf->para_u[0] = 0xFFF;
    for (uint32_t type : {0u, 3u, static_cast<uint32_t>(DWG_KA), static_cast<uint32_t>(DSM_KA)}) {
        wv.module_type = type;
        for (uint32_t w = 0; w < 6; ++w) EXPECT_EQ(wv.wave_function(w, 0x10), 0u) << type;
    }
}

TEST_F(Packing_Test, AddressZeroRestartsThePseudoNoise) {
    wv.module_type = AWG_KB;
    define(*wv.wf, AWG::PNS);
    wv.wf->para_u[0] = 7;
    wv.wf->para_u[1] = 0;
    wv.wf->para_u[2] = 3;
    wv.wf->para_d[0] = 0.1;
    wv.wf->para_d[1] = 0.1;
    wv.wf->para_d[2] = 1.0;
    std::vector<uint32_t> first, second;
    for (uint32_t a = 0; a < 64; ++a) first.push_back(wv.wave_function(3, a));
    for (uint32_t a = 0; a < 64; ++a) second.push_back(wv.wave_function(3, a));
    EXPECT_EQ(first, second);
    EXPECT_EQ(wv.pns[0].N, 7);
}

// ---------------------------------------------------------------- stateful codes

// Codes whose generator keeps state between samples (pseudo-noise levels,
// QPSK symbols, the bit word's lanes), with parameters that exercise it.
struct Stateful_Case {
    const char* what;
    uint32_t code;
    bool filter;
};
const Stateful_Case STATEFUL[] = {
    {"qpsk P=8", 110, false}, {"qpsk P=3", 110, false},      {"qpsk P=3 + filter", 110, true},
    {"pns", AWG::PNS, false}, {"pns To=0", AWG::PNS, false}, {"bit word", 102, false},
};

void define_stateful(WAVEFORM& g, Waveform::WF& w, const Stateful_Case& c, uint8_t ch,
                     uint32_t length) {
    w.code = c.code;
    w.delay = 3;
    w.data_length = length;
    w.ch = ch;
    w.para_u.assign(8, 1);
    w.para_d.assign(8, 1.0);
    w.markers[0] = {2, 9, 1, 0};
    w.markers[1] = {20, 30, 1, 0};
    w.markers[2] = {0, 0, 1, 0};
    g.filter_on = c.filter ? 1 : 0;
    const std::string what = c.what;
    if (c.code == 110) {
        w.para_u[0] = what.find("P=8") != std::string::npos ? 8 : 3;
        w.para_d[0] = 0.1;
    } else if (c.code == AWG::PNS) {
        // Order 7, default taps, To 3 samples (or 0: the register steps at
        // every call), edges of a fifth of To.
        w.para_u = {7, 0, what.find("To=0") != std::string::npos ? 0u : 3u, 1, 1, 1, 1, 1};
        w.para_d = {0.2, 0.2, 0.9, 1, 1, 1, 1, 1};
    } else {
        g.para_grid_ini(3, 3);
        const double rows[3][3] = {{0, 7, 0}, {4, 9, 0}, {9, 5, 0}};
        for (uint32_t r = 0; r < 3; ++r)
            for (uint32_t col = 0; col < 3; ++col) g.para_grid_assign_member(r, col, rows[r][col]);
    }
}

// RAM-major walk of `words` RAMs over n addresses, as a download writes them:
// the restart flag, then every address from 0.
std::vector<uint32_t> ram_walk(WAVEFORM& g, uint32_t words, uint32_t n) {
    std::vector<uint32_t> out(static_cast<size_t>(words) * n);
    for (uint32_t r = 0; r < words; ++r) {
        g.op |= WV_OP_PNS_RESTART;
        for (uint32_t a = 0; a < n; ++a)
            out[static_cast<size_t>(r) * n + a] = g.wave_function(r, a);
    }
    return out;
}

struct Packing_Model {
    uint32_t type, aux, words, samples;
    bool dual;
};
const Packing_Model PACKING_MODELS[] = {
    {AWG_KA, 0, 3, 4, false}, {1, 0, 3, 4, false},       {2, 0, 3, 4, false},
    {AWG_KB, 0, 6, 8, false}, {AWG_KC, 0, 6, 8, true},   {AWG_KC, 1, 6, 8, true},
    {AWG_KD, 0, 6, 4, true},  {AWG_KE, 0, 6, 16, false}, {DWG_KB_T, 0, 6, 16, false},
};

// The words of every single-channel model are those of its sample sequence
// (each sample evaluated once, in increasing order from a restart, as
// `samples` lists them): the sequence is played back as user data through the
// same packing and the walk must give the same words for every RAM and pass.
TEST_F(Packing_Test, StatefulCodesPackTheSampleSequenceOnEverySingleChannelModel) {
    const uint32_t n = 0x30;  // addresses; crosses the INT1 edge at sample 16
    for (const Packing_Model& m : PACKING_MODELS) {
        if (m.dual) continue;
        for (const Stateful_Case& c : STATEFUL) {
            SCOPED_TRACE(testing::Message() << std::hex << m.type << " " << c.what);
            WAVEFORM g(log);
            g.module_type = m.type;
            define_stateful(g, *g.wf, c, 0, n * m.samples - 7);
            const uint32_t count = n * m.samples;
            g.op |= WV_OP_PNS_RESTART;
            g.ini();
            user.data[0].resize(count);
            for (uint32_t i = 0; i < count; ++i) user.data[0][i] = g.fc(i);
            user.control[0].clear();

            wv.module_type = m.type;
            define(*wv.wf, AWG::USER_DEFINED, count);
            for (int k = 0; k < 3; ++k) wv.wf->markers[k] = g.wf->markers[k];
            for (uint8_t half = 0; half < (m.words == 6 ? 2 : 1); ++half) {
                g.high_half_word = wv.high_half_word = half;
                const std::vector<uint32_t> walk = ram_walk(g, m.words, n),
                                            played = ram_walk(wv, m.words, n);
                for (size_t i = 0; i < walk.size(); ++i)
                    ASSERT_EQ(walk[i], played[i])
                        << "pass " << int(half) << " RAM " << i / n << " address " << i % n;
            }
        }
    }
}

// On every model the words of a RAM do not depend on which other RAMs were
// walked before it, nor on how many addresses are asked for.
TEST_F(Packing_Test, StatefulCodesGiveTheSameWordsWhateverIsAskedFor) {
    const uint32_t n = 0x20;
    for (const Packing_Model& m : PACKING_MODELS) {
        for (const Stateful_Case& c : STATEFUL) {
            SCOPED_TRACE(testing::Message()
                         << std::hex << m.type << " aux " << m.aux << " " << c.what);
            WAVEFORM full(log), part(log);
            for (WAVEFORM* g : {&full, &part}) {
                g->module_type = m.type;
                g->device_aux = m.aux;
                define_stateful(*g, *g->wf, c, 0, n * m.samples - 5);
                define_stateful(*g, g->wfa, c, 0, n * m.samples - 5);
                define_stateful(*g, g->wfb, c, 1, n * m.samples - 11);
            }
            const std::vector<uint32_t> words = ram_walk(full, m.words, n);
            // Last RAM first, each over fewer addresses than the one after it.
            for (uint32_t r = m.words; r-- > 0;) {
                const uint32_t count = n - 3 * r;
                part.op |= WV_OP_PNS_RESTART;
                for (uint32_t a = 0; a < count; ++a)
                    ASSERT_EQ(part.wave_function(r, a), words[static_cast<size_t>(r) * n + a])
                        << "RAM " << r << " address " << a;
            }
        }
    }
}

}  // namespace
}  // namespace zevra_test
