#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "signature/SIGNATURE.h"
#include "support/File_Capture.h"

using MOL::SIGNATURE;

namespace {

constexpr uint32_t AWG_KA = 0x1000, AWG_KC = 0x1600, AWG_KE = 0x1800, DSM_KB_4 = 0x3301;

// Sets the process-wide module context for one test and clears it after.
struct Context {
    Context(uint32_t id, uint32_t aux) { SIGNATURE::set_module_context(id, aux); }
    // Doing the reset in a destructor covers an early return from a failed ASSERT too, so the next
    // test does not inherit a model.
    ~Context() { SIGNATURE::set_module_context(0, 0); }
};

std::string saved_line(SIGNATURE& s) {
    return zevra_test::written_by([&](FILE* f) { s.save(f); });
}

// Fills the fields of several models at once, so a test can see that packing picks only those of
// the current context. sel_offset, mux_sel and dds_synci_delay get 1, 2 and 3 because they compete
// for the same two bits of u1.
SIGNATURE with_model_fields() {
    SIGNATURE s;
    s.sel_offset = 1;
    s.mux_sel = 2;
    s.dds_synci_delay = 3;
    s.la_pol = 1;
    s.la_dcc = 0x15;
    s.la_dly = 0x2A;
    s.ldd_duty = 0x12;
    s.ldd_oc = 0x34;
    return s;
}

}  // namespace

TEST(Signature_Record, DefaultRecordPacksToItsWords) {
    SIGNATURE s;
    // The word is 1000 << 19 | 43 << 11 | 58 << 3 | 4: frequency, vref, datan and the ate bit,
    // with sel 0 in the two lowest bits.
    EXPECT_EQ(s.u0, 0x1F4159D4u);
    // Zeroing both words shows that pack rebuilds them from the fields; u1 becomes 0x100 from the
    // default intnp_delay of 8 << 5.
    s.u0 = s.u1 = 0;
    s.pack();
    EXPECT_EQ(s.u0, 0x1F4159D4u);
    EXPECT_EQ(s.u1, 0x100u);
}

TEST(Signature_Record, CommonFieldsPackAtTheirBitsAndMaskToWidth) {
    SIGNATURE s;
    s.freq = 0x2345;  // 14 bits: the top bit is dropped
    s.vref = 0xA5;
    s.datan = 0x3C;
    s.ate = 0;
    s.sel = 7;  // 2 bits
    s.rsel = 1;
    s.tc[1] = 1;  // shares the bit of resel
    s.dll = 1;
    s.ck2s = 1;
    s.intnp_delay = 0x7F;  // 6 bits
    s.tc[3] = 1;
    s.tc[7] = 1;
    s.pack();
    // The frequency occupies the 13 bits from 19 up, so 0x2345 keeps only 0x0345. sel 7 is cut to
    // 3, and bit 2 stays clear because ate is 0.
    EXPECT_EQ(s.u0, (0x0345u << 19) | (0xA5u << 11) | (0x3Cu << 3) | 3u);
    // The low five bits hold the flags, with rsel in bit 0, resel or tc[1] in bit 1, and bits 5 to
    // 10 hold intnp_delay cut from 0x7F to 0x3F. tc[3] and tc[7] land at bit 8 + k, that is 11 and
    // 15.
    EXPECT_EQ(s.u1, 1u | 2u | 8u | 16u | (0x3Fu << 5) | (1u << 11) | (1u << 15));

    SIGNATURE back;
    back.u0 = s.u0;
    back.u1 = s.u1;
    back.unpack();
    EXPECT_EQ(back.freq, 0x0345);
    EXPECT_EQ(back.sel, 3);
    EXPECT_EQ(back.intnp_delay, 0x3F);
    // Unpacking sets both the selection flag and its tc bit.
    EXPECT_EQ(back.resel, 1);
    EXPECT_EQ(back.tc[1], 1);
    EXPECT_EQ(back.rsel, 1);
    EXPECT_EQ(back.tc[0], 1);
    EXPECT_EQ(back.sesel, 0);
    EXPECT_EQ(back.tc[3], 1);
    EXPECT_EQ(back.tc[7], 1);
}

TEST(Signature_Record, ModelBitsFollowTheModuleContext) {
    struct Case {
        uint32_t id, aux;
        uint32_t model_u1;     // u1 bits above the common ones
        uint32_t aux0_low;     // low half of aux[0]
        uint8_t byte2_high;    // bits 7..5 of EEPROM byte 2
        uint8_t byte5, byte6;  // EEPROM bytes 5 and 6 (0xEE: left as they were)
    } cases[] = {
        {AWG_KA, 0, 0, 0, 0, 0, 0},
        {AWG_KC, 0, 1u << 16, 0, 1u << 5, 0xEE, 0xEE},
        {DSM_KB_4, 0, 3u << 16, 0, 3u << 5, 0xEE, 0xEE},
        {AWG_KE, 1, (2u << 16) | (1u << 18) | (0x15u << 19) | (0x2Au << 25), 0, (2u << 5) | 0x80,
         0x15, 0x2A},
        {AWG_KE, 2, (2u << 16) | (1u << 18) | (0x15u << 19) | (0x2Au << 25), 0x3412,
         (2u << 5) | 0x80, 0x15, 0x2A},
    };
    for (const Case& c : cases) {
        Context ctx(c.id, c.aux);
        SCOPED_TRACE(testing::Message() << std::hex << "module 0x" << c.id << " aux " << c.aux);
        SIGNATURE s = with_model_fields();
        s.aux[0] = 0xABCD0000;
        s.pack();
        EXPECT_EQ(s.u1, 0x100u | c.model_u1);
        EXPECT_EQ(s.aux[0], 0xABCD0000u | c.aux0_low);

        uint8_t slot[8];
        for (uint8_t& b : slot) b = 0xEE;
        s.pack_eprom(slot);
        EXPECT_EQ(slot[2], static_cast<uint8_t>(0x04 | c.byte2_high));  // ate set, sel 0
        EXPECT_EQ(slot[5], c.byte5);
        EXPECT_EQ(slot[6], c.byte6);
        EXPECT_EQ(slot[7], 0);

        // The words unpack to the model fields of this model only.
        SIGNATURE back;
        back.u0 = s.u0;
        back.u1 = s.u1;
        back.aux[0] = s.aux[0];
        back.unpack();
        EXPECT_EQ(back.sel_offset, c.id == AWG_KC ? 1 : 0);
        EXPECT_EQ(back.dds_synci_delay, c.id == DSM_KB_4 ? 3 : 0);
        EXPECT_EQ(back.la_dly, c.id == AWG_KE ? 0x2A : 0);
        EXPECT_EQ(back.ldd_oc, c.aux0_low ? 0x34 : 0);
    }
}

TEST(Signature_Record, EpromFormsRoundTrip) {
    Context ctx(AWG_KE, 2);
    SIGNATURE s = with_model_fields();
    s.vref = 100;
    s.datan = 200;
    s.sel = 2;
    s.ck2s = 1;
    s.dll = 1;
    s.intnp_delay = 12;
    s.rsel = 1;  // not in the slot form; tc[0] is
    s.tc[2] = 1;
    s.tc[6] = 1;
    uint8_t slot[8] = {};
    s.pack_eprom(slot);
    const uint8_t want[8] = {100,
                             200,
                             static_cast<uint8_t>(2 | 4 | 8 | 16 | (2 << 5) | 0x80),
                             12,
                             (1 << 2) | (1 << 6),
                             0x15,
                             0x2A,
                             0};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(slot[i], want[i]) << "byte " << i;

    uint8_t aux[32];
    for (uint8_t& b : aux) b = 0xEE;
    s.pack_eprom_aux(aux);
    EXPECT_EQ(aux[0], 0x12);
    EXPECT_EQ(aux[1], 0x34);
    for (int i = 2; i < 32; ++i) ASSERT_EQ(aux[i], 0) << "byte " << i;

    SIGNATURE back;
    back.unpack_eprom(slot);
    back.unpack_eprom_aux(aux);
    EXPECT_EQ(back.vref, 100);
    EXPECT_EQ(back.datan, 200);
    EXPECT_EQ(back.sel, 2);
    EXPECT_EQ(back.ate, 1);
    EXPECT_EQ(back.mux_sel, 2);
    EXPECT_EQ(back.la_pol, 1);
    EXPECT_EQ(back.intnp_delay, 12);
    EXPECT_EQ(back.tc[2], 1);
    EXPECT_EQ(back.tc[6], 1);
    EXPECT_EQ(back.sesel, 0);  // the slot form sets tc only
    EXPECT_EQ(back.la_dcc, 0x15);
    EXPECT_EQ(back.ldd_duty, 0x12);
    EXPECT_EQ(back.ldd_oc, 0x34);
}

TEST(Signature_Record, ReadInCountsWordsAndCarriesMissingOnes) {
    SIGNATURE s;
    // One word: u1 keeps the default word; resel = NOT ate.
    EXPECT_EQ(s.read_in("1F4159D4"), 1);
    EXPECT_EQ(s.freq, 1000);
    EXPECT_EQ(s.vref, 43);
    EXPECT_EQ(s.datan, 58);
    EXPECT_EQ(s.ate, 1);
    EXPECT_EQ(s.resel, 0);
    EXPECT_EQ(s.intnp_delay, 8);
    EXPECT_EQ(s.u1, 0x100u);
    EXPECT_EQ(s.read_in("  1F4159D0"), 1);  // ate clear
    EXPECT_EQ(s.resel, 1);
    // Because ate is clear, the derived resel sets bit 1, and u1 has to be packed again to match:
    // 0x100 | 2.
    EXPECT_EQ(s.u1, 0x102u);  // packed again

    EXPECT_EQ(s.read_in("0x2EE159D4 00000108 1 2"), 4);
    EXPECT_EQ(s.freq, 1500);
    EXPECT_EQ(s.dll, 1);
    EXPECT_EQ(s.aux[1], 2u);
    // A shorter line keeps u1 and the aux words of the line before.
    EXPECT_EQ(s.read_in("3E8159D4"), 1);
    EXPECT_EQ(s.freq, 2000);
    EXPECT_EQ(s.aux[1], 2u);
    EXPECT_EQ(s.dll, 1);
    // At most ten words; a line without one reads none.
    EXPECT_EQ(s.read_in("1 2 3 4 5 6 7 8 9 A B C"), 10);
    EXPECT_EQ(s.aux[7], 0xAu);
    EXPECT_EQ(s.read_in("xyz"), 0);
    // The value 1 is still the first word of the line before: a line with no word leaves u0
    // unchanged.
    EXPECT_EQ(s.u0, 1u);
}

TEST(Signature_Record, SavedLineCarriesWordsAndComment) {
    const std::string sp4(4, ' '), sp5(5, ' '), sp6(6, ' ');
    {
        SIGNATURE s;  // packed by save: the words follow the fields
        std::string aux;
        for (int i = 0; i < 8; ++i) aux += " 00000000";
        EXPECT_EQ(saved_line(s), "1F4159D4 00000100" + aux +
                                     "\t; Freq(1000) VREF( 43) DATAN( 58) ate " + sp5 + sp6 + sp6 +
                                     sp4 + "S0 SOFF0 " + sp5 + "INTNP(  8) " +
                                     std::string(32, ' ') + "\n");
    }
    {
        Context ctx(AWG_KE, 2);
        SIGNATURE s = with_model_fields();
        s.aux_count = 1;
        s.ate = 0;
        s.rsel = s.resel = s.sesel = s.dll = s.ck2s = 1;
        s.sel = 1;
        s.tc[0] = s.tc[5] = 1;
        EXPECT_EQ(saved_line(s),
                  "1F4159D1 54AE211F 00003412\t; Freq(1000) VREF( 43) DATAN( 58) " + sp4 +
                      "rsel resel sesel DLL S1 SOFF1 CK2S INTNP(  8) tc0 " + sp4 + sp4 + sp4 + sp4 +
                      "tc5 " + sp4 + sp4 +
                      "MUXSEL(2) LAPOL(1) LADCC(15) LADLY(2A) LDD_DUTY(12) LDD_OC(34) \n");
    }
    {
        Context ctx(DSM_KB_4, 0);
        SIGNATURE s = with_model_fields();
        s.aux_count = 0;
        const std::string line = saved_line(s);
        EXPECT_EQ(line.substr(0, 19), "1F4159D4 00030100\t;");
        EXPECT_EQ(line.substr(line.size() - 24), sp4 + "DDS_SYNCI_DELAY(3) \n");
    }
}

TEST(Signature_Record, ReportLineFormat) {
    Context ctx(AWG_KE, 2);
    SIGNATURE s = with_model_fields();
    s.aux_count = 1;
    s.tc[4] = 1;
    const std::string sp4(4, ' ');
    EXPECT_EQ(zevra_test::written_by([&](FILE* f) { s.report(f); }),
              "Freq( 1000) -- 1F4159D4 54AE1100;     3412 VREF( 43) DATAN( 58) ate " +
                  std::string(5 + 6 + 6 + 4 + 5, ' ') + "S0 SOFF1 INTNP(  8) " + sp4 + sp4 + sp4 +
                  sp4 + "TC4 " + sp4 + sp4 + sp4 +
                  "MUXSEL(2) LAPOL LA_DCC(15) LA_DLY(42) LDD_DUTY(12) LDD_OC(34) \n");
}
