// The last error of an API object: each kind of failure a client would
// otherwise find only in the logs, and the throwing wrappers over it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "api/Clock_Range.h"
#include "api/Throwing_API.h"
#include "families/awg/AWG_API.h"
#include "families/dsm/DSMX.h"
#include "families/syn/SYN.h"
#include "sim/Sim.h"
#include "support/Test_Support.h"

using namespace MOL;
using namespace zevra_test;

namespace {

// Provokes failures on a simulated bus and checks the error record that an API object keeps: its
// kind, its text and its serial number. The serial starts at 0 and goes up by one for a new error,
// so it tells a fresh failure from one already seen. The tests cover binding, transfers, downloads
// and refused values, then the wrappers that turn a new record into an exception. A test
// configures the bus before it binds an object, and TearDown resets the simulator.
struct Last_Error : ::testing::Test {
    void TearDown() override { Sim::reset(); }
    Scratch_Dir dir;
};

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST_F(Last_Error, BindingNamesTheMissingModuleAndWhatTheBusHolds) {
    ASSERT_TRUE(Sim::configure("AWG_KE:7,DSM_KB:3"));
    AWG::AWG_API awg;
    // Before the first failure the record tests false and carries serial 0. The failed ini(99)
    // makes it 1, and the good ini(7) further down leaves it at 1.
    EXPECT_FALSE(awg.get_last_error());
    EXPECT_EQ(awg.get_last_error().serial, 0u);
    awg.ini(99);
    const API_Error& e = awg.get_last_error();
    EXPECT_EQ(e.kind, API_Error_Kind::Not_Found);
    EXPECT_EQ(e.sn, 99u);
    EXPECT_EQ(e.text(),
              "ini: no module with serial number 99 answered (the bus holds AWG_KE SN 7, "
              "DSM_KB SN 3)");
    awg.ini(7);  // a binding that succeeds records nothing new
    EXPECT_EQ(awg.get_last_error().serial, 1u);
    awg.Dispose();

    ASSERT_TRUE(Sim::configure(""));
    AWG::AWG_API none;
    none.ini(7);
    EXPECT_TRUE(contains(none.get_last_error().why, "(the bus holds no module)"));
    none.Dispose();
}

// The module of that serial number is there, but another class drives it:
// whether the search passed it over (another product id) or opened it
// (same product id, another category).
TEST_F(Last_Error, BindingRefusesAModuleOfAnotherFamily) {
    ASSERT_TRUE(Sim::configure("AWG_KE:7,SYN_KA:6,DSM_KB:3"));
    DSM::DSMX on_awg, on_syn;
    SYN::SYN on_dsm;
    on_awg.ini(7);
    on_syn.ini(6);
    on_dsm.ini(3);
    EXPECT_EQ(on_awg.get_last_error().kind, API_Error_Kind::Wrong_Family);
    EXPECT_EQ(on_awg.get_last_error().why,
              "serial number 7 is AWG_KE, a module of family awg; this object drives family dsm "
              "or dst");
    EXPECT_EQ(on_syn.get_last_error().kind, API_Error_Kind::Wrong_Family);
    EXPECT_TRUE(contains(on_syn.get_last_error().why, "is SYN_KA, a module of family syn"));
    EXPECT_EQ(on_dsm.get_last_error().kind, API_Error_Kind::Wrong_Family);
    EXPECT_TRUE(contains(on_dsm.get_last_error().why, "drives family syn"));
    // The three objects have different classes, so the casts to their common base let one loop
    // dispose of them.
    for (Common_API* api : {static_cast<Common_API*>(&on_awg), static_cast<Common_API*>(&on_syn),
                            static_cast<Common_API*>(&on_dsm)})
        api->Dispose();
}

TEST_F(Last_Error, FailedTransfersShowAsOneTransferError) {
    ASSERT_TRUE(Sim::configure("AWG_KE:7"));
    AWG::AWG_API awg;
    awg.ini(7);
    ASSERT_FALSE(awg.get_last_error());
    // Detaching after a clean binding makes the setters below fail in the transfer itself and not
    // in the search for a module.
    Sim::find(7)->detach();
    awg.set_loop_count(3);
    awg.set_auto_armed(true);
    const API_Error& e = awg.get_last_error();
    ASSERT_EQ(e.kind, API_Error_Kind::Transfer);
    // Two setters have run since the detach, yet there is one record, and its failure count
    // matches the object's own total.
    EXPECT_EQ(e.failures, awg.get_transfer_failures());
    EXPECT_TRUE(contains(e.why, awg.get_last_transfer_error())) << e.why;
    // Copied by value because e refers to the object's record, which the clearing and the next
    // failure below may change.
    const uint64_t serial = e.serial;
    EXPECT_EQ(awg.get_last_error().serial, serial);  // asking again records nothing
    awg.clear_last_error();
    EXPECT_FALSE(awg.get_last_error());
    awg.set_auto_armed(false);
    // Clearing removes the error but does not restart the numbering, so the next failure gets the
    // old serial plus one.
    EXPECT_EQ(awg.get_last_error().serial, serial + 1);
    EXPECT_GE(awg.get_last_error().failures, 1u);
    awg.Dispose();
}

TEST_F(Last_Error, DownloadAndRefusedClockAreRecorded) {
    ASSERT_TRUE(Sim::configure("AWG_KE:7"));
    AWG::AWG_API awg;
    awg.ini(7);
    awg.set_data_length(0xFFFFFFFF);
    // The length of 0xFFFFFFFF set above makes this download fail. The record repeats the text
    // that get_download_failure gives.
    awg.download();
    EXPECT_EQ(awg.get_last_error().kind, API_Error_Kind::Download);
    EXPECT_EQ(awg.get_last_error().why, awg.get_download_failure());
    awg.set_Clock_Frequency(std::nan(""));
    // The refused clock replaces the download error without a clear in between: the record holds
    // the latest failure.
    EXPECT_EQ(awg.get_last_error().kind, API_Error_Kind::Refused);
    EXPECT_EQ(awg.get_last_error().what, "Clock_Frequency");
    EXPECT_EQ(awg.get_last_error().why, clock_refusal(std::nan("")));
    awg.Dispose();
}

TEST_F(Last_Error, WrappersThrowTheNewErrorOnly) {
    ASSERT_TRUE(Sim::configure("AWG_KE:7"));
    try {
        bind_or_throw<AWG::AWG_API>(8);
        // Reached only when the binding did not throw, which would otherwise let the test pass
        // unnoticed.
        ADD_FAILURE() << "bound to a missing module";
    } catch (const API_Exception& e) {
        EXPECT_EQ(e.kind(), API_Error_Kind::Not_Found);
        EXPECT_TRUE(contains(e.what(), "ini: no module with serial number 8")) << e.what();
    }
    auto awg = bind_or_throw<AWG::AWG_API>(7);
    awg->set_data_length(0xFFFFFFFF);
    EXPECT_THROW(download_or_throw(*awg), API_Exception);
    // the old error is not thrown again
    awg->set_data_length(0x800);
    // Nothing has cleared the record of the failed download, so the wrapper must tell old errors
    // from new ones and not merely test whether an error is present.
    EXPECT_NO_THROW(download_or_throw(*awg));
    const int16_t codes[4] = {0, 1, 2, 3};
    // checked() passes the object to the callable and hands back its result, here the true from
    // upload. A code of -5 in the next call makes the same upload throw.
    EXPECT_TRUE(checked(*awg, [&](AWG::AWG_API& a) { return a.upload(codes, 4); }));
    const int16_t bad[1] = {-5};
    EXPECT_THROW(checked(*awg, [&](AWG::AWG_API& a) { return a.upload(bad, 1); }), API_Exception);
    awg->Dispose();
}

}  // namespace
