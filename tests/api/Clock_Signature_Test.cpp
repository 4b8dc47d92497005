// Clock, signature records and the signature store of the API on bound
// virtual modules.
#include <gtest/gtest.h>

#include <algorithm>

#include "AWG_API_Fixture.h"
#include "support/Core_Fixture.h"
#include "files/MODULE_ID.h"
#include "hardware/Module.h"
#include "signature/SIGNATURE.h"
#include "signature/SIGNATURE_MANAGER.h"
#include "sim/Sim_FPGA.h"

using namespace MOL;
using namespace zevra_test;

namespace {

using Lines = std::vector<std::string>;

// A record for 1200 MHz with every field distinct from the defaults.
void store_1200(AWG::AWG_API& a) {
    // Bits 0, 2 and 7 are set. The tests below recognise the record by its values: 100 comes back
    // as the vref code, 50 as datan, 3 and 0x2A as the DAC selection and its offset, and 9 as the
    // intnp delay.
    const bool tc[8] = {true, false, true, false, false, false, false, true};
    a.set_signature_fpga(1200, 100, 50, false, 3, 0x2A, 2, tc, true, true, true, 9, 5, 6, 0, 0, 0);
}

TEST_F(AWG_API_Fixture, ClockFrequencyWithoutAutomaticUpdateAppliesTheRecord) {
    bind("AWG_KE:7", 7);
    store_1200(*api);
    capture();
    // The qualified name calls the base class version directly and so leaves out the DAC steps
    // that AWG_API adds for its own modules.
    api->Common_API::set_Clock_Frequency(1.2e9);
    EXPECT_DOUBLE_EQ(api->get_Clock_Frequency(), 1.2e9);
    EXPECT_DOUBLE_EQ(api->test_device().wave.Clock_sample, 2.4e9);  // the KE's second copy
    ASSERT_NE(api->test_device().common.signature, nullptr);
    EXPECT_EQ(api->test_device().common.signature->freq, 1200);
    // In order: rsel, sesel, resel through the interpreter.
    EXPECT_EQ(caught(), (Lines{"!rsel 0", "!sesel 0", "!resel 0"}));
    EXPECT_FALSE(api->get_ate());
    EXPECT_TRUE(api->get_memory_dll());
    EXPECT_EQ(api->get_vref(), 1289u);  // code 100
    // The conversion is not exact in whole numbers: code 100 becomes 1289, but 1289 converts back
    // to 99. Code and value therefore must not be turned into each other repeatedly.
    EXPECT_EQ(Module::vref_code(api->get_vref()), 99u);
    EXPECT_EQ(api->get_datan(), 644u);
    EXPECT_EQ(api->get_intnp_delay(), 9);
    EXPECT_TRUE(contains_in_order(
        log_now(), {"Update Signature Parameter at 1.2E+09 Hz\n", "ATE\t\tfalse\n",
                    "CK2S\t\ttrue\n", "DLL\t\ttrue\n", "VREF\t\t1289\n", "DATAN\t\t644\n",
                    "TC0\t\ttrue\n", "TC1\t\tfalse\n", "TC2\t\ttrue\n", "TC7\t\t"}))
        << log_now();
}

// With automatic update on, the module applies its own record. The API may only set the clock and
// request the slot, without sending or logging record values.
TEST_F(AWG_API_Fixture, ClockFrequencyWithAutomaticUpdateOnlyAsksTheModule) {
    bind("AWG_KE:7", 7);
    api->set_auto_sgn_update(true);
    EXPECT_TRUE(api->get_auto_sgn_update());
    // What setting the clock alone sends, then the request for slot 12.
    capture();
    // The expected packets are made by running the two steps by hand, in the order the API must
    // keep. Slots are 100 MHz apart, so 1200 MHz is slot 12.
    api->test_device().fpga.fpga_ck_fe_reset();
    api->test_device().common.eprom_signature_update(12);
    const Lines expected = wire();
    capture();
    api->Common_API::set_Clock_Frequency(1.2e9);
    EXPECT_EQ(wire(), expected);
    EXPECT_EQ(log_now().find("Update Signature Parameter"), std::string::npos);

    // Timing-control bits are left alone while the module applies its own.
    const bool bit3 = api->get_sgn_timing_control_3();
    // The opposite of the present value is requested, so an ignored call can be told from one that
    // had nothing to change.
    capture();
    api->set_sgn_timing_control_3(!bit3);
    EXPECT_TRUE(wire().empty());
    EXPECT_EQ(api->get_sgn_timing_control_3(), bit3);
}

// The record the clock selected stays the current one (the download and the
// stored-waveform record read it) while records are added to the store or
// other frequencies are looked up, from the file or from the EEPROM.
TEST_F(AWG_API_Fixture, CurrentSignatureSurvivesLaterStoreUse) {
    bind("AWG_KE:7", 7);
    store_1200(*api);
    api->Common_API::set_Clock_Frequency(1.2e9);
    // A reference to the device's own pointer, so that the checks below see any change to it and
    // not an old copy.
    const SIGNATURE*& current = api->test_device().common.signature;
    // Adds fifteen records around the current one. 1200 is skipped because storing it again would
    // replace the values compared below. A pointer into storage that moves as it grows would not
    // survive this.
    for (uint16_t mhz = 100; mhz <= 1600; mhz = static_cast<uint16_t>(mhz + 100))
        if (mhz != 1200) api->set_signature(mhz, 7, 7, true, 0, true, true, true, false, false, 1);
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->freq, 1200);
    EXPECT_EQ(current->vref, 100);
    EXPECT_EQ(current->intnp_delay, 9);

    api->set_auto_sgn_update(true);
    api->Common_API::set_Clock_Frequency(1.2e9);
    api->signature_vref(500);  // an EEPROM lookup of another slot
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->freq, 1200);
}

// Both models select the DAC from the record, but only the KC also applies the offset. 0x2A
// appears as 42 in the recorded call and as 2a in the log.
TEST_F(AWG_API_Fixture, AwgClockAdditionsByModel) {
    bind("AWG_KC:4", 4);
    store_1200(*api);
    // Construction and binding have recorded calls of their own, such as the DAC reset, so the
    // list is emptied to compare it exactly.
    api->parts().calls.clear();
    capture();
    api->set_Clock_Frequency(1.2e9);
    EXPECT_EQ(api->parts().calls, (Lines{"dac_select 3", "dac_select_offset 42"}));
    EXPECT_NE(log_now().find("SGN_SEL_OFFSET: 2a\n"), std::string::npos);

    bind("AWG_KA:3", 3);
    store_1200(*api);
    api->parts().calls.clear();
    capture();
    api->set_Clock_Frequency(1.2e9);
    EXPECT_EQ(api->parts().calls, (Lines{"dac_select 3"}));
    EXPECT_EQ(log_now().find("SGN_SEL_OFFSET"), std::string::npos);
}

// The two setters have opposite senses: true sets doff to 1 through set_memory_dll but to 0
// through set_signature_DLL. They cannot be swapped for one another.
TEST_F(AWG_API_Fixture, DllSettersAreInverses) {
    bind("AWG_KE:7", 7);
    api->set_memory_dll(true);
    EXPECT_EQ(api->test_device().module.doff, 1u);
    api->set_signature_DLL(true);  // "@doff 0"
    EXPECT_EQ(api->test_device().module.doff, 0u);
    EXPECT_TRUE(api->get_memory_dll());  // the cache keeps the last memory_dll
}

TEST_F(AWG_API_Fixture, ClockReadbackScaledForTheModel) {
    const struct {
        const char* entry;
        int32_t sn;
        uint8_t measured;
        uint32_t expected;
    } cases[] = {{"AWG_KA:3", 3, 200, 100},
                 {"AWG_KE:7", 7, 100, 200},
                 {"AWG_KE:8:aux=3", 8, 100, 100},
                 {"AWG_KB:6", 6, 90, 90}};
    for (const auto& c : cases) {
        bind(c.entry, c.sn);
        // bind() resets the simulation, so the measured value has to be set after it, for each
        // case anew. KA then halves 200 to 100, KE with aux 1 doubles 100 to 200, and KE with aux
        // 3 leaves it as it is.
        vm->state<Sim::Sim_FPGA>().clock_code = c.measured;
        EXPECT_EQ(api->get_clock_readback(), c.expected) << c.entry;
    }
}

// Steps of 100 from 0 to 4000, both ends included, make 41 records, the count
// signature_record_count gives for a KE.
TEST_F(AWG_API_Fixture, SignatureFileFromEepromHasOneRecordPer100MHz) {
    bind("AWG_KE:7", 7);
    api->signature_setup_file_from_eprom();
    const std::string text = read_file("AWG_KE_SGN_007.dat");
    EXPECT_EQ(count_of(text, "; Freq("), 41u) << text.substr(0, 400);
    EXPECT_NE(text.find("Freq(   0)"), std::string::npos);
    EXPECT_NE(text.find("Freq(4000)"), std::string::npos);
    EXPECT_EQ(text.find("Freq(4100)"), std::string::npos);
}

// The scratch directory starts without a signature file, so the first signature_ini() must create
// one, and it counts as existing at once.
TEST_F(AWG_API_Fixture, SignatureStoreOpensOrCreatesItsFile) {
    bind("AWG_KE:7", 7);
    EXPECT_FALSE(api->get_is_signature_file_exist());
    api->signature_ini();
    EXPECT_NE(function_log().find(
                  "First time attemp, signature file not found; Create a new signature file\n"),
              std::string::npos);
    EXPECT_TRUE(api->get_is_signature_file_exist());

    // Without an FPGA nothing is created.
    bind("AWG_KB:5:subcat=2:aux=2", 5);
    api->signature_ini();
    EXPECT_FALSE(api->get_is_signature_file_exist());
    EXPECT_NE(function_log().find("Signature file not found!!\n"), std::string::npos);
}

// Setting a record writes the file at once, without a separate save or an earlier signature_ini().
TEST_F(AWG_API_Fixture, StoredRecordIsSavedAndReadBackByField) {
    bind("AWG_KE:7", 7);
    store_1200(*api);
    EXPECT_TRUE(file_exists("AWG_KE_SGN_007.dat"));
    EXPECT_EQ(api->signature_vref(1200), 100);
    EXPECT_EQ(api->signature_sel_offset(1200), 0x2A);
    EXPECT_TRUE(api->signature_tc(1200, 7));
    EXPECT_TRUE(api->signature_tc2(1200));
    EXPECT_FALSE(api->signature_tc3(1200));
    // The bits run from 0 to 7, so index 8 is out of range and must answer false.
    EXPECT_FALSE(api->signature_tc(1200, 8));
    EXPECT_TRUE(api->signature_la_pol(1200));
}

}  // namespace
