/*
 * Checks how the signature manager uses EEPROM slots instead of its file, by comparing the bytes
 * it sends over a simulated USB link. A slot is the frequency divided by 100, rounded down, and
 * reading one takes two requests: the 8-byte form and the aux form. With auto_sgn set, push fills
 * the single record sgn_eprom, save writes it to its slot and get reads a slot back.
 */
#include <gtest/gtest.h>

#include <vector>

#include "signature/SIGNATURE_MANAGER.h"
#include "support/Module_Rig.h"

using MOL::SIGNATURE;
using MOL::SIGNATURE_MANAGER;

namespace {

using Bytes = std::vector<uint8_t>;

class Signature_Eprom : public ::testing::Test {
  protected:
    void SetUp() override { m.set_usb(&rig.usb); }
    // The module context is static, so a value set by one test would otherwise carry over to the
    // next.
    void TearDown() override { SIGNATURE::set_module_context(0, 0); }
    std::vector<Bytes> ep1_sent() const { return rig.ep1(); }

    // Declared before the manager, so the USB object outlives the manager that was given its
    // address.
    zevra_test::Module_Rig rig;
    SIGNATURE_MANAGER m;
};

}  // namespace

TEST_F(Signature_Eprom, AutoLookupReadsTheSlotOfTheFrequency) {
    m.auto_sgn = true;
    m.push(SIGNATURE());  // with auto_sgn a pushed record is the EEPROM record
    EXPECT_EQ(m.n(), 0);
    // 1550 falls in slot 15, whose frequency is 1500. The aux address 0x8000 + 480 = 0x81E0 goes
    // out low byte first.
    SIGNATURE& s = m.get(1550);
    EXPECT_EQ(&s, &m.sgn_eprom);
    EXPECT_EQ(s.freq, 1500);
    // Slot 15: the 8-byte form, then the aux form at 0x8000 + 32 x 15.
    EXPECT_EQ(ep1_sent(), (std::vector<Bytes>{{0xC8, 0xF6, 15}, {0xE6, 0x03, 0xE0, 0x81, 0x00}}));
}

TEST_F(Signature_Eprom, AutoSaveWritesTheSlotNotTheFile) {
    SIGNATURE::set_module_context(0x1800, 0);
    m.auto_sgn = true;
    SIGNATURE s;
    s.freq = 2100;
    s.vref = 0x41;
    s.datan = 0x52;
    s.mux_sel = 3;
    s.la_dcc = 0x21;
    s.tc[1] = 1;
    m.push(s);
    m.save("never.dat");
    EXPECT_FALSE(zevra_test::file_exists("never.dat"));
    uint8_t form[8] = {};
    s.pack_eprom(form);
    Bytes want = {0xC8, 0xF5, 21};
    want.insert(want.end(), form, form + 8);
    EXPECT_EQ(ep1_sent(), std::vector<Bytes>{want});
    // The form starts after the 3 command bytes. Its byte 2 must be 0x04 + 0x60 = 0x64.
    EXPECT_EQ(want[3 + 2], 0x04 | (3 << 5));  // ate and mux_sel
    EXPECT_EQ(want[3 + 5], 0x21);
}

TEST_F(Signature_Eprom, ReportReadsEveryEpromSlotWhenTheyExist) {
    m.report();
    EXPECT_TRUE(ep1_sent().empty());
    m.eprom_sgn_exist_set(true);
    m.report();
    const std::vector<Bytes> sent = ep1_sent();
    // Two requests per slot put those of slot 127 at 254 and 255.
    ASSERT_EQ(sent.size(), 2u * SIGNATURE_MANAGER::EPROM_SLOTS);
    EXPECT_EQ(sent[2 * 127], (Bytes{0xC8, 0xF6, 127}));
    EXPECT_EQ(sent[2 * 127 + 1], (Bytes{0xE6, 0x03, 0xE0, 0x8F, 0x00}));  // 0x8000 + 32 x 127
}

TEST_F(Signature_Eprom, SlotSavedWithAutoSignaturesReadsBack) {
    SIGNATURE::set_module_context(0x1800, 1);
    m.auto_sgn = true;
    SIGNATURE s;
    s.freq = 2100;
    s.vref = 0x41;
    s.datan = 0x52;
    s.sel = 2;
    s.ate = 0;
    s.ck2s = s.dll = s.la_pol = 1;
    s.mux_sel = 3;
    s.intnp_delay = 0x21;
    s.la_dcc = 0x15;
    s.la_dly = 0x2A;
    s.tc[0] = s.tc[7] = 1;
    m.push(s);
    m.save(nullptr);
    // Emptying the record proves that the values below come from the slot. 2199 still falls in
    // slot 21, so the frequency reads 2100.
    m.sgn_eprom = SIGNATURE();
    const SIGNATURE& back = m.get(2199);
    EXPECT_EQ(back.freq, 2100);
    EXPECT_EQ(back.vref, 0x41);
    EXPECT_EQ(back.datan, 0x52);
    EXPECT_EQ(back.sel, 2);
    EXPECT_EQ(back.ate, 0);
    EXPECT_EQ(back.ck2s, 1);
    EXPECT_EQ(back.dll, 1);
    EXPECT_EQ(back.la_pol, 1);
    EXPECT_EQ(back.mux_sel, 3);
    EXPECT_EQ(back.intnp_delay, 0x21);
    EXPECT_EQ(back.la_dcc, 0x15);
    EXPECT_EQ(back.la_dly, 0x2A);
    for (int k = 0; k < 8; ++k) EXPECT_EQ(back.tc[k], (k == 0 || k == 7) ? 1 : 0) << "tc" << k;
    // Another slot holds nothing: it reads as zeros.
    EXPECT_EQ(m.get(2200).vref, 0);
}
