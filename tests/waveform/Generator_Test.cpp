// Sample generation: windows, scaling, codes, pseudo-noise, filter.
#include <cmath>

#include "Series_Kernel.h"
#include "Waveform_Fixture.h"
#include "files/MODULE_ID.h"
#include "log/Debug_Dump.h"

namespace zevra_test {
namespace {

using namespace MOL;

TEST_F(Waveform_Test, DefaultSineWithZeroFrequencyIsCentreEverywhere) {
    wv.wf->code = AWG::SINE;
    wv.wf->para_d[0] = 0.0;
    ASSERT_EQ(wv.wf->data_length, 16u);
    for (uint32_t n = 0; n < 16; ++n) EXPECT_EQ(wv.fc(n), 0x800u) << n;
}

TEST_F(Waveform_Test, SamplesOutsideTheDataWindowAreCentre) {
    define(*wv.wf, AWG::CONSTANT, 5);
    wv.wf->delay = 3;
    wv.wf->para_u[0] = 0x123;
    struct Case {
        uint32_t n, code;
    } cases[] = {{0, 0x800}, {2, 0x800}, {3, 0x123}, {7, 0x123}, {8, 0x800}, {0xFFFFFFFF, 0x800}};
    for (const Case& c : cases) EXPECT_EQ(wv.fc(c.n), c.code) << c.n;
    // The window holds for computed codes too (77 is the fallback code).
    wv.wf->code = 77;
    EXPECT_EQ(wv.fc(2), 0x800u);
    EXPECT_NE(wv.fc(7), 0x800u);
}

TEST_F(Waveform_Test, ScalingRoundsAndWraps) {
    struct Case {
        double v;
        uint32_t code;
    } cases[] = {{1.0, 4070}, {-1.0, 26}, {0.0, 0x800}, {0.5, 3059}};
    for (const Case& c : cases) EXPECT_EQ(wv.scaling(c.v), c.code) << c.v;
    // A non-finite value gives the centre value rather than an undefined cast.
    EXPECT_EQ(wv.scaling(std::nan("")), 0x800u);
    EXPECT_EQ(wv.scaling(INFINITY), 0x800u);
}

TEST_F(Waveform_Test, ConstantIsMaskedTo12BitsAndByTheMask) {
    define(*wv.wf, AWG::CONSTANT);
    wv.wf->para_u[0] = 0x1234;
    EXPECT_EQ(wv.fc(0), 0x234u);
    wv.mask = 0xF0F;
    EXPECT_EQ(wv.fc(0), 0x204u);
}

TEST_F(Waveform_Test, PulseSequence) {
    define(*wv.wf, AWG::PULSE);
    uint32_t p[] = {2, 2, 3, 2};
    for (int i = 0; i < 4; ++i) wv.wf->para_u[i] = p[i];
    wv.wf->para_d[0] = 1.0;
    const uint32_t expected[] = {0, 0, 0, 2047, 4095, 4095, 4095, 4095, 2047, 0, 0};
    for (uint32_t n = 0; n < 11; ++n) EXPECT_EQ(wv.fc(n), expected[n]) << n;
}

TEST_F(Waveform_Test, PulseAmplitudeWithoutAnIntegerValueGivesZero) {
    // An amplitude read from a definition file as nan, inf or 1e300 has no
    // 64-bit integer value; the pulse then stays at 0 instead of converting
    // it (undefined) into a level.
    const double amplitudes[] = {std::nan(""), INFINITY, -INFINITY, 1e300};
    define(*wv.wf, AWG::PULSE);
    const uint32_t p[] = {2, 2, 3, 2};
    for (int i = 0; i < 4; ++i) wv.wf->para_u[i] = p[i];
    for (double amplitude : amplitudes) {
        wv.wf->para_d[0] = amplitude;
        for (uint32_t n = 0; n < 11; ++n) EXPECT_EQ(wv.fc(n), 0u) << amplitude << " sample " << n;
    }
}

TEST_F(Waveform_Test, RampAndAddressRamp) {
    define(*wv.wf, AWG::RAMP);
    wv.wf->para_u[0] = 3;
    wv.wf->para_u[1] = 2;
    EXPECT_EQ(wv.fc(5), 7u);        // 15 / 2 in integers
    wv.wf->para_u[0] = 0x10000001;  // the product wraps at 2^32
    wv.wf->para_u[1] = 1;
    EXPECT_EQ(wv.fc(0x20), 0x20u);

    define(*wv.wf, 202);
    struct Case {
        uint32_t type, per_address;
    } types[] = {{AWG_KA, 4}, {1, 4}, {AWG_KB, 8}, {AWG_KE, 16}, {AWG_KC, 4}};
    for (const Case& c : types) {
        wv.module_type = c.type;
        EXPECT_EQ(wv.fc(100), 100 / c.per_address) << std::hex << c.type;
    }
}

// Parameters that would divide by zero give a defined result: the centre value.
TEST_F(Waveform_Test, DivisionsByZeroGiveTheCentreValue) {
    struct Case {
        uint32_t code;
        uint32_t u[4];
        double d[3];
    } cases[] = {
        {AWG::RAMP, {5, 0, 1, 1}, {1, 1, 1}},
        {AWG::SIN_AB, {1, 0, 1, 1}, {1, 1, 1}},
        {AWG::SIN_AB_PHASED, {1, 0, 1, 1}, {0.25, 1, 1}},
        {AWG::TWO_TONE, {1, 0, 1, 0}, {1, 1, 1}},
        {201, {0, 1, 1, 1}, {1, 1, 1}},
        {AWG::SINC, {1, 1, 1, 1}, {1.0, 1.0, 0.0}},  // x-scaling 0: the limit 1.0
    };
    for (const Case& c : cases) {
        define(*wv.wf, c.code, 64);
        for (int i = 0; i < 4; ++i) wv.wf->para_u[i] = c.u[i];
        for (int i = 0; i < 3; ++i) wv.wf->para_d[i] = c.d[i];
        for (uint32_t n : {1u, 5u, 40u}) EXPECT_EQ(wv.fc(n), 0x800u) << c.code << " n " << n;
    }
    // A zero window length leaves the samples unwindowed.
    define(*wv.wf, AWG::SIN_AB, 64);
    wv.wf->para_u[0] = 1;
    wv.wf->para_u[1] = 8;
    uint32_t plain = wv.fc(2);
    wv.which_window = AWG::HANNING;
    wv.Real_Length = 0;
    EXPECT_EQ(wv.fc(2), plain);
    EXPECT_EQ(plain, wv.scaling(1.0));  // a quarter cycle
}

TEST_F(Waveform_Test, SineAbAndTwoTone) {
    define(*wv.wf, AWG::SIN_AB, 64);
    wv.wf->para_u[0] = 1;
    wv.wf->para_u[1] = 8;
    EXPECT_EQ(wv.fc(0), 0x800u);
    EXPECT_EQ(wv.fc(2), 4070u);
    EXPECT_EQ(wv.fc(6), 26u);
    define(*wv.wf, AWG::TWO_TONE, 64);
    uint32_t p[] = {1, 8, 1, 8};
    for (int i = 0; i < 4; ++i) wv.wf->para_u[i] = p[i];
    EXPECT_EQ(wv.fc(2), 4070u);  // two equal halves
}

// Formula codes at samples whose value is worked out by hand (1 gives
// 4070, 0 gives 0x800, -1 gives 26, -0.7071 gives 618).
TEST_F(Waveform_Test, FormulaCodesAtHandPickedSamples) {
    struct Case {
        const char* what;
        uint32_t code, length;
        uint32_t u[4];
        double d[3];
        uint32_t n, expected;
    } cases[] = {
        {"sinc centre", AWG::SINC, 16, {1, 1, 1, 1}, {1.0, 0.0, 0.25}, 8, 4070},
        {"sinc zero", AWG::SINC, 16, {1, 1, 1, 1}, {1.0, 0.0, 0.25}, 10, 0x800},
        {"sinc zero left", AWG::SINC, 16, {1, 1, 1, 1}, {1.0, 0.0, 0.25}, 6, 0x800},
        {"sinc offset", AWG::SINC, 16, {1, 1, 1, 1}, {1.0, 1.0, 0.25}, 8, 0x800},
        {"pch constant", AWG::CHIRP_PCH, 16, {0, 0, 1, 1}, {0.25, 0.25, 1}, 0, 26},
        {"pch constant 2", AWG::CHIRP_PCH, 16, {0, 0, 1, 1}, {0.25, 0.25, 1}, 2, 4070},
        {"pch before T1", AWG::CHIRP_PCH, 16, {2, 2, 1, 1}, {0.0, 0.5, 1}, 1, 26},
        {"pch sweep", AWG::CHIRP_PCH, 16, {2, 2, 1, 1}, {0.0, 0.5, 1}, 3, 0x800},
        {"pch sweep end", AWG::CHIRP_PCH, 16, {2, 2, 1, 1}, {0.0, 0.5, 1}, 4, 26},
        {"pch after", AWG::CHIRP_PCH, 16, {2, 2, 1, 1}, {0.0, 0.5, 1}, 5, 4070},
        {"pct sweep end", AWG::CHIRP_PCT, 16, {2, 2, 1, 1}, {0.0, 0.5, 1}, 4, 4070},
        {"pct after", AWG::CHIRP_PCT, 16, {2, 2, 1, 1}, {0.0, 0.5, 1}, 5, 26},
        {"pct after 2", AWG::CHIRP_PCT, 16, {2, 2, 1, 1}, {0.0, 0.5, 1}, 6, 4070},
        {"pct over the record", AWG::CHIRP_PCT, 10, {2, 0, 1, 1}, {0.0, 0.5, 1}, 4, 618},
        {"phased", AWG::SIN_AB_PHASED, 16, {1, 8, 1, 1}, {90.0, 1, 1}, 0, 4070},
        {"stepped 250", 201, 64, {1, 1, 1, 1}, {1, 1, 1}, 5, 618},
        {"stepped 0", 201, 64, {1, 1, 1, 1}, {1, 1, 1}, 10, 0x800},
        {"stepped wraps", 201, 64, {1, 1, 1, 1}, {1, 1, 1}, 26, 4070},
        {"fallback", 77, 64, {1, 1, 1, 1}, {1, 1, 1}, 0, 0x800},
    };
    for (const Case& c : cases) {
        define(*wv.wf, c.code, c.length);
        for (int i = 0; i < 4; ++i) wv.wf->para_u[i] = c.u[i];
        for (int i = 0; i < 3; ++i) wv.wf->para_d[i] = c.d[i];
        EXPECT_EQ(wv.fc(c.n), c.expected) << c.what;
    }
}

TEST_F(Waveform_Test, NTonesSumTheGridRowsUnnormalised) {
    define(*wv.wf, AWG::N_TONE, 64);
    wv.para_grid_ini(1, 3);
    wv.para_grid_assign_member(0, 0, 0.5e9);  // a quarter cycle per sample at 2 GHz
    EXPECT_EQ(wv.fc(1), 4070u);
    wv.para_grid_assign_member(0, 1, -6.0205999);  // half amplitude
    EXPECT_EQ(wv.fc(1), wv.scaling(0.5));
    wv.para_grid_ini(2, 3);
    for (uint32_t r = 0; r < 2; ++r) wv.para_grid_assign_member(r, 0, 0.5e9);
    EXPECT_EQ(wv.fc(1), 6093u & 0xFFFu);  // 2 x 0.9875 + 1 of full scale wraps
    wv.Clock_sample = 4.0e9;              // an eighth of a cycle per sample
    EXPECT_EQ(wv.fc(2), 6093u & 0xFFFu);
    wv.para_grid_ini(0, 3);
    EXPECT_EQ(wv.fc(1), 0x800u);
    // Sizes that cannot be held leave no grid; nothing reaches the caller.
    wv.para_grid_ini(2, 3);
    EXPECT_NO_THROW(wv.para_grid_ini(0xFFFFFFFFu, 0xFFFFFFFFu));
    EXPECT_EQ(wv.para_grid_nx, 0u);
    EXPECT_EQ(wv.para_grid_ny, 0u);
    EXPECT_EQ(wv.fc(1), 0x800u);
}

TEST_F(Waveform_Test, WindowsShapeTheRecord) {
    define(*wv.wf, AWG::SIN_AB, 64);
    wv.wf->para_u[0] = 1;
    wv.wf->para_u[1] = 4;  // n = 1 is the sine's crest
    wv.Real_Length = 4;
    struct Case {
        uint32_t window;
        double at1;  // window value at n = 1 of L = 4 (quarter length)
    } cases[] = {
        {AWG::RECTANGLE, 1.0}, {AWG::HANNING, 0.5}, {AWG::HAMMING, 0.54}, {AWG::BLACKMAN, 0.34}};
    for (const Case& c : cases) {
        wv.which_window = c.window;
        EXPECT_NEAR(static_cast<double>(wv.fc(1)), (c.at1 * 0.9875 + 1) * 2048, 1.0) << c.window;
    }
}

TEST_F(Waveform_Test, UserDefinedReadsTheChannelData) {
    define(*wv.wf, AWG::USER_DEFINED);
    user.data[1] = {0x111, 0x222, 0x1333};
    wv.wf->ch = 1;
    EXPECT_EQ(wv.fc(1), 0x222u);
    EXPECT_EQ(wv.fc(2), 0x333u);
    EXPECT_EQ(wv.fc(3), 0u);  // beyond the channel's samples
    wv.wf->ch = 0;
    EXPECT_EQ(wv.fc(1), 0u);
    wv.user_data = nullptr;
    wv.wf->ch = 1;
    EXPECT_EQ(wv.fc(1), 0u);
}

TEST(VEMO_pns_Test, OrderThreeRegisterHasPeriodSeven) {
    VEMO_pns g;
    g.ini(3, 1.0, 1.0, -1.0, 0.1, 0.1, 0, 1);
    EXPECT_EQ(g.T, 0x5u);
    // 1 -> 4 -> 6 -> 7 -> 3 -> 5 -> 2 -> 1, worked out by hand.
    const uint32_t sequence[] = {4, 6, 7, 3, 5, 2, 1, 4, 6, 7, 3, 5, 2, 1};
    for (uint32_t r : sequence) {
        g.step();
        EXPECT_EQ(g.R, r);
        EXPECT_EQ(g.b, r & 1u);
    }
}

TEST(VEMO_pns_Test, DefaultTapsByOrder) {
    struct Case {
        int32_t order;
        uint32_t taps;
    } cases[] = {{3, 0x5},       {5, 0x12},        {7, 0x41},     {9, 0x108},    {11, 0x401},
                 {13, 0x100D},   {15, 0x4001},     {17, 0x10004}, {19, 0x40013}, {21, 0x100002},
                 {23, 0x400010}, {31, 0x40000004}, {4, 0},        {32, 0}};
    for (const Case& c : cases) {
        VEMO_pns g;
        g.ini(c.order, 1.0, 1.0, 0.0, 0.1, 0.1, 0, 1);
        EXPECT_EQ(g.T, c.taps) << c.order;
    }
    VEMO_pns g;
    g.ini(3, 1.0, 1.0, 0.0, 0.1, 0.1, 0x6, 1);
    EXPECT_EQ(g.T, 0x6u);  // given taps are kept
}

TEST_F(Waveform_Test, PnsLevelsAndEdges) {
    define(*wv.wf, AWG::PNS, 64);
    wv.wf->para_u[0] = 3;  // order
    wv.wf->para_u[1] = 0;  // default taps
    wv.wf->para_u[2] = 4;  // chip length
    wv.wf->para_d[0] = 0.25;
    wv.wf->para_d[1] = 0.25;
    wv.wf->para_d[2] = 1.0;
    wv.ini();
    // Register 1, 4, 6, 7: output bits 1, 0, 0, 1 for chips of 4 samples;
    // edges take one sample (Tr = Tf = 1).
    struct Case {
        uint32_t n, code;
    } cases[] = {{0, 4070},
                 {3, 4070},
                 {4, 4066},
                 {5, 26},
                 {7, 26},
                 {9, 26},
                 {11, 26},
                 {12, 30},
                 {13, 4070},
                 // Time does not run back: an earlier sample reads the level
                 // of the current (rising) chip, not an extended edge.
                 {10, 4070},
                 {8, 4070}};
    for (const Case& c : cases) EXPECT_EQ(wv.fc(c.n), c.code) << c.n;
}

TEST_F(Waveform_Test, QpskSymbolsFromTheChannelGenerator) {
    define(*wv.wf, 110, 64);
    wv.wf->para_u[0] = 2;  // symbol every 4 samples
    wv.wf->para_d[0] = 0.1;
    wv.ini();
    // Symbol k reads the output after 2k and 2k + 1 register steps. The
    // order-15 register starting at 1 first outputs 1 after 15 steps (a
    // rising edge, still read as 0), so symbol 8 is the first pair (1, 1):
    // I = +1, Q = +1; symbol 0 is (1, 0): I = -1, Q = +1.
    // Samples are asked for in increasing order, as a download does.
    EXPECT_EQ(wv.fc(0), 0x800u);
    EXPECT_EQ(wv.I, -1);
    EXPECT_EQ(wv.Q, 1);
    for (uint32_t n = 1; n < 32; ++n) ASSERT_EQ(wv.fc(n), 0x800u) << n;
    for (uint32_t n = 32; n < 36; ++n) EXPECT_EQ(wv.fc(n), 0xF86u) << n;
    EXPECT_EQ(wv.I, 1);
    EXPECT_EQ(wv.Q, 1);
}

TEST_F(Waveform_Test, PseudoNoiseBitWordLanes) {
    define(*wv.wf, 102, 64);
    wv.para_grid_ini(2, 3);
    double rows[2][3] = {{0, 3, 0}, {4, 3, 6}};  // lane bit, order, taps
    for (uint32_t r = 0; r < 2; ++r)
        for (uint32_t c = 0; c < 3; ++c) wv.para_grid_assign_member(r, c, rows[r][c]);
    wv.para_grid_assign_member(5, 0, 9.0);  // outside the grid: ignored
    wv.op |= WV_OP_PNS_RESTART;
    // Lane 0: taps 5, registers 1 4 6 7 3 5 2: bits 1 0 0 1 1 1 0.
    // Lane 4: taps 6, registers 1 4 2 5 6 7 3: bits 1 0 0 1 0 1 1.
    const uint32_t expected[] = {0x11, 0x00, 0x00, 0x11, 0x01, 0x11, 0x10, 0x11};
    for (uint32_t n = 0; n < 8; ++n) EXPECT_EQ(wv.fc(n), expected[n]) << n;
    EXPECT_EQ(wv.op & WV_OP_PNS_RESTART, 0u);
    EXPECT_EQ(wv.pns.size(), 2u);
}

TEST_F(Waveform_Test, FilterWrapsCircularlyOverTheRecord) {
    // Code 77 is the fallback: the unscaled value of sample n is n.
    const uint32_t length = 40;
    define(*wv.wf, 77, length);
    ASSERT_EQ(wv.filter.taps, 16);
    ASSERT_EQ(wv.filter_on, 0);
    wv.filter_on = 1;
    for (uint32_t n : {0u, 3u, 15u, 39u}) {
        double sum = 0.0;
        for (uint32_t k = 0; k < 16; ++k) {
            uint32_t m = k <= n ? n - k : length + n - k;  // taps before 0 use D-1, D-2, ...
            sum += static_cast<double>(m) * wv.filter.h[k];
        }
        EXPECT_EQ(wv.fc(n), wv.scaling(sum) & 0xFFFu) << n;
    }
    // Sample 0 depends on the end of the record: a longer record changes it.
    uint32_t at0 = wv.fc(0);
    wv.wf->data_length = 80;
    EXPECT_NE(wv.fc(0), at0);
}

TEST_F(Waveform_Test, FilterChangesASineRecord) {
    define(*wv.wf, AWG::SINE, 256);
    wv.wf->para_d[0] = 0.3e9;
    std::vector<uint32_t> plain, filtered;
    for (uint32_t n = 0; n < 256; ++n) plain.push_back(wv.fc(n));
    wv.filter_on = 1;
    for (uint32_t n = 0; n < 256; ++n) filtered.push_back(wv.fc(n));
    EXPECT_NE(plain, filtered);
    // The window of the design peaks at tap 0, which carries the largest tap.
    size_t peak = 0;
    for (size_t k = 1; k < wv.filter.h.size(); ++k)
        if (std::fabs(wv.filter.h[k]) > std::fabs(wv.filter.h[peak])) peak = k;
    EXPECT_EQ(peak, 0u);
    wv.filter_isinc_ini(8);
    EXPECT_EQ(wv.filter.taps, 8);
    EXPECT_EQ(wv.filter.h.size(), 8u);
    EXPECT_EQ(wv.filter_on, 0);
}

TEST_F(Waveform_Test, FilterTapCountsAreCutToTheDesignPoints) {
    // A tap count from a command line once sized the filter and its design
    // loop unchecked (a cast of 99999999999999 asked for 2 GiB).
    const struct {
        int32_t asked;
        int32_t taps;
    } cases[] = {{-5, 0},
                 {0, 0},
                 {276447231, MOL::WAVEFORM::MAX_FILTER_TAPS},
                 {INT32_MAX, MOL::WAVEFORM::MAX_FILTER_TAPS}};
    for (const auto& c : cases) {
        wv.filter_isinc_ini(c.asked);
        EXPECT_EQ(wv.filter.taps, c.taps) << c.asked;
        EXPECT_EQ(wv.filter.h.size(), static_cast<size_t>(c.taps)) << c.asked;
        EXPECT_EQ(wv.filter_on, 0);
    }
}

TEST_F(Waveform_Test, StyleTableLookups) {
    struct Case {
        uint32_t code;
        const char* name;
        uint32_t n, op, width1;
    } cases[] = {{1, "Sine", 1, 0, 0},     {100, "PNS", 6, 0, 35},
                 {4, "N Tones", 3, 1, 45}, {21, "Chirp Phase Coherent", 4, 2, 45},
                 {110, "QPSK", 2, 2, 55},  {256, "User Defined", 0, 0, 0},
                 {7, "Unknown", 0, 0, 0},  {600, "Unknown", 0, 0, 0}};
    for (const Case& c : cases) {
        EXPECT_STREQ(wv.style_name(c.code), c.name);
        EXPECT_EQ(wv.para_n(c.code), c.n) << c.code;
        EXPECT_EQ(wv.style_op(c.code), c.op) << c.code;
        EXPECT_EQ(wv.para_width(c.code, 1), c.width1) << c.code;
    }
    EXPECT_STREQ(wv.para_label(100, 4), "To (samples) (Int)");
}

TEST_F(Waveform_Test, DebugDumpListsStateAndDefinitions) {
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    wv.MaskRAM[3] = 0x1FFFF;
    wv.debugdump(f);
    std::rewind(f);
    std::string text;
    char buf[512];
    while (std::fgets(buf, sizeof buf, f)) text += buf;
    std::fclose(f);
    EXPECT_EQ(text.rfind("WAVEFORM::\n", 0), 0u);
    EXPECT_NE(text.find("\n\tWF oriented --\n"), std::string::npos);
    EXPECT_NE(text.find("\t\t[ 3]: 1FFFF\n"), std::string::npos);
    EXPECT_NE(text.find("// *wfb\n"), std::string::npos);
    EXPECT_NE(text.find("Style[]:\n"), std::string::npos);
    EXPECT_NE(text.find("End of WAVEFORM\n"), std::string::npos);
    EXPECT_EQ(debugdump_level(), 0u);
}

}  // namespace
}  // namespace zevra_test

namespace zevra_test {
namespace {

using namespace MOL;

// The series equals fc called for every sample in increasing order, for every
// code, with and without the filter and a window, across the delay and the
// end of the data, whatever pieces it is asked for in.
TEST_F(Waveform_Test, SeriesEqualsTheSamplesOneByOne) {
    const uint32_t codes[] = {AWG::SINE,
                              AWG::SIN_AB,
                              AWG::TWO_TONE,
                              AWG::SIN_AB_PHASED,
                              AWG::CHIRP_PCH,
                              AWG::CHIRP_PCT,
                              AWG::RAMP,
                              AWG::SINC,
                              AWG::PULSE,
                              AWG::PNS,
                              AWG::CONSTANT,
                              102,
                              110,
                              201,
                              202,
                              7};
    for (const std::string& set : kernel_sets())
        for (uint32_t code : codes)
            for (uint32_t window : {AWG::RECTANGLE, AWG::HANNING})
                for (int taps : {0, 16, 5}) {
                    const Series_Kernel_Guard kernel(set);
                    SCOPED_TRACE(testing::Message()
                                 << "code " << code << " window " << window << " taps " << taps
                                 << " " << set << " kernels");
                    MOL::WAVEFORM one(log), series(log);
                    for (MOL::WAVEFORM* g : {&one, &series}) {
                        define(*g->wf, code, 1500);
                        g->wf->delay = 7;
                        g->wf->para_u = {3, 5, 2, 7, 4, 1, 1, 1};
                        g->wf->para_d = {1.7e8, 0.3, 0.9, 1, 1, 1, 1, 1};
                        if (code == AWG::SIN_AB || code == AWG::TWO_TONE ||
                            code == AWG::SIN_AB_PHASED)
                            g->wf->para_d[0] = 30.0;
                        if (code == AWG::CHIRP_PCH || code == AWG::CHIRP_PCT)
                            g->wf->para_d = {0.01, 0.2, 1, 1, 1, 1, 1, 1};
                        g->which_window = window;
                        g->Real_Length = 1500;
                        g->mask = 0xFFE;
                        if (taps > 0) g->filter_isinc_ini(taps);
                        g->filter_on = taps > 0 ? 1 : 0;
                        g->para_grid_ini(2, 3);
                        g->para_grid_assign_member(1, 0, 3);
                        g->para_grid_assign_member(1, 1, 7);
                        g->op |= MOL::WV_OP_PNS_RESTART;
                        g->ini();
                    }
                    const uint32_t total = 1600;  // past the end of the data
                    std::vector<uint32_t> expected(total), got(total, 0xDEAD);
                    for (uint32_t n = 0; n < total; ++n) expected[n] = one.fc(n, code);
                    // Pieces of odd sizes, one reaching over a series block.
                    uint32_t at = 0;
                    for (uint32_t piece : {3u, 1u, 600u, 17u, 900u, 79u}) {
                        series.fc_series(at, piece, code, got.data() + at);
                        at += piece;
                    }
                    ASSERT_EQ(at, total);
                    for (uint32_t n = 0; n < total; ++n)
                        ASSERT_EQ(got[n], expected[n]) << "sample " << n;
                }
}

// The sine series over long records, far sample indices, other scalings and
// the filter: every code as fc gives it.
TEST_F(Waveform_Test, SineSeriesEqualsTheSamplesOverLongRecords) {
    struct Scale {
        double factor;
        uint32_t full_scale;
    } scales[] = {{0.9875, 0x800}, {1.7, 0x800}, {-0.5, 0x2000}};
    for (const std::string& set : kernel_sets())
        for (double f : {1.23e8, 3.3e7, 7.77e8, 5.0e8, 1.5e3, 9.99999e8})
            for (uint32_t start : {0u, 5000000u, 2000000000u})
                for (const Scale& sc : scales)
                    for (int filter = 0; filter < 2; ++filter) {
                        const Series_Kernel_Guard kernel(set);
                        SCOPED_TRACE(testing::Message()
                                     << f << " Hz from " << start << " factor " << sc.factor
                                     << (filter ? " filtered" : "") << " " << set << " kernels");
                        MOL::WAVEFORM one(log), series(log);
                        for (MOL::WAVEFORM* g : {&one, &series}) {
                            define(*g->wf, AWG::SINE, 0xFFFFFFF0u);
                            g->wf->para_d[0] = f;
                            g->Clock_sample = 4.0e9;
                            g->WV_SCALING_FACTOR = sc.factor;
                            g->WV_FULL_SCALE = sc.full_scale;
                            g->filter_on = static_cast<uint8_t>(filter);
                        }
                        const uint32_t count = 12000;
                        std::vector<uint32_t> got(count);
                        series.fc_series(start, count, AWG::SINE, got.data());
                        for (uint32_t i = 0; i < count; ++i)
                            ASSERT_EQ(got[i], one.fc(start + i)) << "sample " << start + i;
                    }
}

}  // namespace
}  // namespace zevra_test
