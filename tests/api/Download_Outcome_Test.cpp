// What a download tells its caller: whether the data went in, and why not.
// And the clocks the API refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "families/awg/AWG_API.h"
#include "api/Clock_Range.h"
#include "sim/Sim.h"
#include "support/Test_Support.h"

using namespace MOL;
using namespace zevra_test;

namespace {

struct Download_Outcome : ::testing::Test {
    void SetUp() override {
        ASSERT_TRUE(Sim::configure("AWG_KE:7"));
        api.ini(7);
    }
    void TearDown() override {
        api.Dispose();
        Sim::reset();
    }
    Scratch_Dir dir;
    AWG::AWG_API api;
};

TEST_F(Download_Outcome, TellsWhetherTheDataWentIn) {
    EXPECT_FALSE(api.get_download_done());
    EXPECT_EQ(api.get_download_failure(), "no download yet");

    api.set_data_length(0x800);
    api.download();
    EXPECT_TRUE(api.get_download_done());
    EXPECT_EQ(api.get_download_failure(), "");

    // More than all uPages hold: nothing is written and the caller is told.
    api.set_data_length(0xFFFFFFFF);
    api.download();
    EXPECT_FALSE(api.get_download_done());
    EXPECT_EQ(api.get_download_failure().rfind("out of uPages", 0), 0u)
        << api.get_download_failure();

    // The next download that fits goes in again.
    api.set_data_length(0x800);
    api.download();
    EXPECT_TRUE(api.get_download_done());

    Sim::find(7)->detach();
    api.USB_Reconnect();
    api.download();
    EXPECT_FALSE(api.get_download_done());
    EXPECT_EQ(api.get_download_failure(), "no module connected");
}

// The module vanishes in the middle of a download: the transfers after it
// fail, so the data did not go in, and the caller is told which transfer.
TEST(Download_Outcome_Fault, FailedTransfersMeanTheDataDidNotGoIn) {
    ASSERT_TRUE(Sim::configure("AWG_KE:7:fault=unplug@ep2#5"));
    AWG::AWG_API api;
    api.ini(7);
    api.set_data_length(0x4000);
    const uint32_t before = api.get_transfer_failures();
    api.download();
    EXPECT_GT(api.get_transfer_failures(), before);
    EXPECT_FALSE(api.get_download_done());
    const std::string why = api.get_download_failure();
    EXPECT_NE(why.find("of the download failed"), std::string::npos) << why;
    ASSERT_FALSE(api.get_last_transfer_error().empty());
    EXPECT_NE(why.find(api.get_last_transfer_error()), std::string::npos) << why;
    api.Dispose();
    Sim::reset();
}

TEST_F(Download_Outcome, ClockMustBeFinitePositiveAndWithinTheSignatureSlots) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double hz;
        bool accepted;
    } cases[] = {
        {1.2e9, true},  {1.0, true},     {12.79e9, true}, {inf, false},  {-inf, false},
        {1e300, false}, {12.8e9, false}, {0.0, false},    {-2e9, false}, {std::nan(""), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hz);
        EXPECT_EQ(clock_refusal(c.hz) == nullptr, c.accepted);
        api.set_Clock_Frequency(2e9);
        api.set_Clock_Frequency(c.hz);
        EXPECT_DOUBLE_EQ(api.get_Clock_Frequency(), c.accepted ? c.hz : 2e9);
        api.set_Clock(c.hz);
        EXPECT_DOUBLE_EQ(api.get_Clock(), c.accepted ? c.hz : 2e9);
    }
}

}  // namespace
