/*
 * Checks the helpers that shape AWG download data against literal results: how many RAM words a
 * waveform fills, how an 18-bit word is rearranged for transfer, how a dump line reads and how a
 * stream file is named. A last test asks the model table which RAMs a channel leaves out. The
 * tests use no device and share no state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include <string>

#include "families/awg/AWG_Model.h"
#include "families/shared/AWG_Words.h"

using namespace MOL::AWG;

namespace {

TEST(AWG_Words, PaddingRoundsToWholeAddressesAndMultiplesOfFour) {
    struct Case {
        uint32_t length, delay, mux;
        uint64_t words;
    } cases[] = {
        // length + delay past 2^32: counted, not wrapped
        {0xFFFFFFF0, 0x20, 1, 0x100000010},
        {0xFFFFFFFF, 0, 1, 0x100000000},
        {0xFFFFFFFF, 0xFFFFFFFF, 16, 0x20000000},
        {0xFFFFFFFF, 0xFFFFFFFF, 3, 0xAAAAAAAC},
        {1000, 0, 8, 128},     // 125 rounded up
        {0x10, 0x10, 16, 4},   // 2 rounded up
        {0x400, 0, 4, 0x100},  // exact
        {1, 0, 16, 4},         // one partial address
        {17, 0, 16, 4},        // 2 addresses
        {0x80, 3, 4, 36},      // 131 samples: 33 addresses, rounded to 36
        {0, 0, 4, 0},
    };
    // The count is (length + delay) / mux rounded up, then rounded up to a multiple of 4. For the
    // divisor 3 the sum 0x1FFFFFFFE gives 0xAAAAAAAA, which becomes 0xAAAAAAAC. Zero samples stay
    // at zero.
    for (const Case& c : cases)
        EXPECT_EQ(waveform_padding(c.length, c.delay, c.mux), c.words)
            << c.length << "+" << c.delay << " / " << c.mux;
}

TEST(AWG_Words, PackMovesBits16And17ToTheTopByteAndUnpackInverts) {
    struct Case {
        uint32_t word, transfer;
    } cases[] = {
        {0x3FFFF, 0xC0FFFF}, {0x1ABCD, 0x40ABCD}, {0x2FFFF, 0x80FFFF}, {0x0FFFF, 0x00FFFF}, {0, 0},
    };
    // Bits 16 and 17 move to bits 22 and 23 and the low 16 stay: 0x1ABCD has bit 16 set, so it
    // becomes 0x40ABCD.
    for (const Case& c : cases) {
        EXPECT_EQ(pack(c.word), c.transfer);
        EXPECT_EQ(unpack(c.transfer), c.word);
    }
    // Bits above 17 never reach the transfer word.
    EXPECT_EQ(pack(0xFC0000u | 0x1ABCD), 0x40ABCDu);
}

TEST(AWG_Words, DumpLineGroupsBitsAfter16_12_8_4) {
    EXPECT_EQ(dump_line(0x12, 0x2A5C3), "000012 02A5C3 10 1010 0101 1100 0011\n");
    EXPECT_EQ(dump_line(0xABCDEF, 0x3FFFF), "ABCDEF 03FFFF 11 1111 1111 1111 1111\n");
}

TEST(AWG_Words, StreamFileNameKeepsBlankRuleAndNeutralisesPathCharacters) {
    struct Case {
        const char* name;
        const char* file;
    } cases[] = {
        {"my wave", "X_SN007_my_wave.udas"},
        {"../../etc/passwd", "X_SN007_.._.._etc_passwd.udas"},
        {"a\\b:c*d?e\"f<g>h|i", "X_SN007_a_b_c_d_e_f_g_h_i.udas"},
        {"tab\there\nline", "X_SN007_tab_here_line.udas"},
        {"", "X_SN007__.udas"},
        {nullptr, "X_SN007__.udas"},
    };
    // Dots are kept, while separators, reserved characters and white space each become an
    // underscore. An empty or null name yields a single underscore, hence the two in a row.
    for (const Case& c : cases) EXPECT_EQ(stream_file_name("X", 7, c.name), c.file);
    // The serial is padded to three digits but not cut, so 1234 appears whole.
    EXPECT_EQ(stream_file_name("AWG_KE", 1234, "w"), "AWG_KE_SN1234_w.udas");
    // The waveform part is cut at 127 characters.
    const std::string longest(300, 'q');
    EXPECT_EQ(stream_file_name("X", 7, longest.c_str()),
              "X_SN007_" + std::string(127, 'q') + ".udas");
}

TEST(AWG_Models, TwoChannelModelsSkipTheOtherChannelsRams) {
    const AWG_Model* kd = awg_model(0x1700);
    const AWG_Model* kb = awg_model(0x1400);
    ASSERT_NE(kd, nullptr);
    ASSERT_NE(kb, nullptr);
    std::string a, b, single;
    // Each string collects the RAMs that are not skipped. For 0x1700 the channels share RAMs 1 and
    // 4; channel 0 leaves out 2 and 5, channel 1 leaves out 0 and 3. Model 0x1400 skips none, even
    // for channel 1.
    for (uint32_t r = 0; r < 6; ++r) {
        if (!awg_ram_skipped(kd, 0, r)) a += char('0' + r);
        if (!awg_ram_skipped(kd, 1, r)) b += char('0' + r);
        if (!awg_ram_skipped(kb, 1, r)) single += char('0' + r);
    }
    EXPECT_EQ(a, "0134");
    EXPECT_EQ(b, "1245");
    EXPECT_EQ(single, "012345");
    EXPECT_EQ(awg_model(0x3300), nullptr);
}

}  // namespace
