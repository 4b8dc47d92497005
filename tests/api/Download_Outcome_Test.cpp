// What a download tells its caller: whether the data went in, and why not.
// And the clocks the API refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "families/awg/AWG_API.h"
#include "families/dsm/DSMX.h"
#include "families/dsm2/DSMX2.h"
#include "families/fhm/FHM_API.h"
#include "families/syn/SYN.h"
#include "families/wm/WM_API.h"
#include "api/Clock_Range.h"
#include "sim/Sim.h"
#include "sim/Virtual_Module.h"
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

// A record whose length and delay add up past 2^32 needs more words than
// any page holds: refused, nothing sent, no image. (Added in 32 bits the
// sum wrapped to a few addresses and the download went through.)
template <class API>
void expect_wide_record_refused(API& api) {
    const int16_t free_before = api.get_upage_available();
    api.set_data_length(0xFFFFFFF0);
    api.set_delay(0x20);
    api.download();
    EXPECT_FALSE(api.get_download_done());
    EXPECT_EQ(api.get_download_failure().rfind("out of uPages: the waveform does not fit", 0), 0u)
        << api.get_download_failure();
    EXPECT_EQ(api.get_upage_available(), free_before);
}

TEST_F(Download_Outcome, ALengthAndDelayPast32BitsAreRefused) {
    expect_wide_record_refused(api);
    std::vector<uint32_t> held(16, 1);
    ASSERT_TRUE(Sim::sram_words(7, 0, 0, 0, 0, 16, held.data()));
    EXPECT_EQ(held, std::vector<uint32_t>(16, 0)) << "nothing reached the module";
    uint32_t passes = 9, rams = 9, n = 9;
    EXPECT_TRUE(api.memory_image(passes, rams, n).empty());
    EXPECT_EQ(passes + rams + n, 0u);
    // The length alone, under 2^32 but beyond the memory: no image either
    // (it asked for tens of gigabytes).
    api.set_delay(0);
    EXPECT_TRUE(api.memory_image(passes, rams, n).empty());
}

TEST(Download_Outcome_Dsm, ALengthAndDelayPast32BitsAreRefused) {
    Scratch_Dir dir;
    ASSERT_TRUE(Sim::configure("DSM_KB:3"));
    DSM::DSMX api;
    api.ini(3);
    expect_wide_record_refused(api);
    api.Dispose();
    Sim::reset();
}

// download() is "!download": only the AWG and DSM families download with it.
// For the others nothing reaches the module, and the caller is told why
// rather than told the download went in.
struct Family_Download_Case {
    const char* label;
    const char* entry;
    std::function<std::unique_ptr<Common_API>()> bind;
    const char* failure;  // nullptr: the download goes in
};

void PrintTo(const Family_Download_Case& c, std::ostream* os) {
    *os << c.label << " (" << c.entry << ")";
}

std::string family_download_name(const ::testing::TestParamInfo<Family_Download_Case>& info) {
    return info.param.label;
}

class Family_Download : public ::testing::TestWithParam<Family_Download_Case> {};

TEST_P(Family_Download, ReportsWhatReachedTheModule) {
    const Family_Download_Case& c = GetParam();
    Scratch_Dir dir;
    Sim::reset();
    ASSERT_TRUE(Sim::configure(c.entry));
    std::unique_ptr<Common_API> api = c.bind();
    ASSERT_TRUE(api->get_is_bound());
    Sim::Virtual_Module* vm = Sim::find(5);
    ASSERT_NE(vm, nullptr);
    vm->clear_received();
    const uint64_t errors_before = api->get_last_error().serial;
    api->download();
    if (c.failure == nullptr) {
        EXPECT_TRUE(api->get_download_done()) << api->get_download_failure();
        EXPECT_FALSE(vm->received().empty());
    } else {
        EXPECT_TRUE(vm->received().empty());
        EXPECT_FALSE(api->get_download_done());
        EXPECT_EQ(api->get_download_failure(), c.failure);
        EXPECT_NE(api->get_last_error().serial, errors_before);
        EXPECT_EQ(api->get_last_error().kind, API_Error_Kind::Download);
        EXPECT_EQ(api->get_download_progress(), 0u);
    }
    api->Dispose();
    Sim::reset();
}

template <class API>
std::unique_ptr<Common_API> bound_to_5() {
    auto api = std::make_unique<API>();
    api->ini(5);
    return api;
}

INSTANTIATE_TEST_SUITE_P(
    Families, Family_Download,
    ::testing::Values(
        Family_Download_Case{"DSM", "DSM_KB:5", bound_to_5<DSM::DSMX>, nullptr},
        Family_Download_Case{
            "WM", "WM_KA:5", bound_to_5<WM::WM_API>,
            "nothing downloaded: WM modules download with their own command, go (the line !D)"},
        Family_Download_Case{"FHM", "FHM_KA:5",
                             [] {
                                 auto api = std::make_unique<FHM::FHM_API>();
                                 api->ini();
                                 return std::unique_ptr<Common_API>(std::move(api));
                             },
                             "nothing downloaded: FHM modules download with their own command, "
                             "the line !D"},
        Family_Download_Case{"DSM2", "DSM_KC:5", bound_to_5<DSM2::DSMX2>,
                             "nothing downloaded: DSM2 modules hold no waveform memory (the chirp "
                             "is set in their registers)"},
        Family_Download_Case{"SYN", "SYN_KA:5", bound_to_5<SYN::SYN>,
                             "nothing downloaded: SYN modules hold no waveform memory (the "
                             "frequency and phase codes are set in their registers)"}),
    family_download_name);

// Enough uPages are free, but not side by side: the failure says so.
TEST_F(Download_Outcome, FreeUPagesThatAreNotSideBySideAreNamed) {
    const uint32_t ups = api.get_upage_size();
    const int16_t total = api.get_upage_available();  // all free
    ASSERT_GE(total, 5);
    // AWG_KE packs 16 samples into an address: k uPages of ups words.
    auto take = [&](int16_t page, uint32_t upages) {
        api.set_user_page(page);
        api.set_data_length(upages * ups * 16);
        api.download();
    };
    take(0, 1);
    take(1, 1);
    take(2, static_cast<uint32_t>(total) - 3);
    take(3, 1);
    ASSERT_TRUE(api.get_download_done()) << api.get_download_failure();
    ASSERT_EQ(api.get_upage_available(), 0);
    take(1, 3);  // refused: page 1's uPage is free again
    EXPECT_EQ(api.get_download_failure(),
              "out of uPages: the waveform does not fit into the 1 free uPages of " +
                  std::to_string(ups) + " words");
    take(3, 2);  // the two free uPages are 1 and the last one
    EXPECT_EQ(api.get_download_failure(), "out of uPages: the waveform needs 2 uPages of " +
                                              std::to_string(ups) +
                                              " words side by side, and the 2 free uPages hold "
                                              "no such run");
}

// The watch stops a download after its k-th transfer. The download is not
// done, its failure says after how many of the 12 RAM streams (2 passes of 6
// RAMs) it stopped, and that count is true of the module: the streams before
// it hold exactly the host's image, the one after does not.
TEST(Download_Outcome_Stop, AStoppedDownloadIsNotDoneAndSaysHowFarItGot) {
    for (const uint32_t stop_at : {1u, 26u, 27u, 28u, 64u, 65u, 130u, 236u, 237u, 259u}) {
        SCOPED_TRACE(stop_at);
        Scratch_Dir dir;
        ASSERT_TRUE(Sim::configure("AWG_KE:7"));
        AWG::AWG_API api;
        api.ini(7);
        api.set_data_length(0x800);
        uint32_t calls = 0;
        api.set_transfer_watch([&] { return ++calls < stop_at; });
        api.download();
        ASSERT_EQ(calls, stop_at) << "the download made fewer transfers than the case needs";
        EXPECT_TRUE(api.get_transfers_stopped());
        EXPECT_FALSE(api.get_download_done());
        const std::string why = api.get_download_failure();
        unsigned sent = 99, total = 0;
        ASSERT_EQ(std::sscanf(why.c_str(), "stopped after %u of %u RAM streams", &sent, &total), 2)
            << why;
        EXPECT_EQ(total, 12u);

        api.set_transfer_watch({});
        uint32_t passes = 0, rams = 0, n = 0;
        const std::vector<uint32_t> image = api.memory_image(passes, rams, n);
        ASSERT_EQ(passes * rams, 12u);
        for (uint32_t s = 0; s < 12; ++s) {
            const uint32_t p = s / rams, r = s % rams;
            std::vector<uint32_t> held(n);
            ASSERT_TRUE(
                Sim::sram_words(7, 0, static_cast<int>(r), static_cast<int>(p), 0, n, held.data()));
            const std::vector<uint32_t> want(image.begin() + (p * rams + r) * n,
                                             image.begin() + (p * rams + r + 1) * n);
            if (s < sent) {
                EXPECT_EQ(held, want) << "stream " << s << " is counted as sent";
            } else if (s == sent) {
                EXPECT_NE(held, want) << "stream " << s << " is not counted as sent";
            }
        }

        // The next download goes through once the transfers are resumed.
        api.download();
        EXPECT_FALSE(api.get_download_done());
        EXPECT_NE(api.get_download_failure().find("resume_transfers"), std::string::npos)
            << api.get_download_failure();
        api.resume_transfers();
        api.download();
        EXPECT_TRUE(api.get_download_done()) << api.get_download_failure();
        api.Dispose();
        Sim::reset();
    }
}

// The DSM download stopped half-way counts its two passes.
TEST(Download_Outcome_Stop, DsmSaysHowManyPassesWentIn) {
    Scratch_Dir dir;
    ASSERT_TRUE(Sim::configure("DSM_KB:3"));
    DSM::DSMX api;
    api.ini(3);
    uint32_t calls = 0;
    api.set_transfer_watch([&] { return ++calls, true; });
    api.download();
    EXPECT_TRUE(api.get_download_done()) << api.get_download_failure();
    const uint32_t all = calls;
    for (const auto& [stop_at, why] :
         {std::pair{1u, "stopped after 0 of 2 passes"},
          {all / 2, "stopped after 1 of 2 passes"},
          {all - 1, "stopped after 2 of 2 passes (the closing steps were not sent)"}}) {
        SCOPED_TRACE(stop_at);
        api.resume_transfers();
        calls = 0;
        api.set_transfer_watch([&, s = stop_at] { return ++calls < s; });
        api.download();
        EXPECT_FALSE(api.get_download_done());
        EXPECT_EQ(api.get_download_failure(), why);
    }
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

namespace {

// The progress a caller reads after every transfer, as the progress bar and
// the Python callback read it.
template <class A>
std::vector<unsigned> progress_seen(A& api, std::vector<unsigned>* raw = nullptr) {
    std::vector<unsigned> seen;
    api.set_transfer_watch([&] {
        const unsigned p = api.get_download_progress();
        if (seen.empty() || seen.back() != p) seen.push_back(p);
        if (raw && (raw->empty() || raw->back() != api.get_progress()))
            raw->push_back(api.get_progress());
        return true;
    });
    api.download();
    api.set_transfer_watch({});
    seen.push_back(api.get_download_progress());
    return seen;
}

TEST(Download_Progress, RunsOnceFrom0To100OverAWholeDownload) {
    Scratch_Dir dir;
    ASSERT_TRUE(Sim::configure("AWG_KE:7,DSM_KB:3"));
    {
        AWG::AWG_API awg;
        awg.ini(7);
        awg.set_data_length(0x800);
        std::vector<unsigned> raw;
        const std::vector<unsigned> seen = progress_seen(awg, &raw);
        // The device's own percentage restarts for each stage ...
        EXPECT_FALSE(std::is_sorted(raw.begin(), raw.end()));
        // ... the download's does not.
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end())) << ::testing::PrintToString(seen);
        EXPECT_EQ(seen.front(), 0u);
        EXPECT_EQ(seen.back(), 100u);
        EXPECT_GE(seen.size(), 12u);  // a step per RAM stream
        // A second download starts from 0 again.
        EXPECT_EQ(progress_seen(awg).front(), 0u);
        awg.Dispose();
    }
    {
        DSM::DSMX dsm;
        dsm.ini(3);
        const std::vector<unsigned> seen = progress_seen(dsm);
        EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end())) << ::testing::PrintToString(seen);
        EXPECT_EQ(seen.back(), 100u);
        dsm.Dispose();
    }
    Sim::reset();
}

TEST(Download_Progress, ADownloadThatDidNotGoInStaysWhereItStopped) {
    Scratch_Dir dir;
    ASSERT_TRUE(Sim::configure("AWG_KE:7"));
    AWG::AWG_API awg;
    awg.ini(7);
    awg.set_data_length(0x800);
    int transfers = 0;
    awg.set_transfer_watch([&] { return ++transfers < 40; });
    awg.download();
    awg.set_transfer_watch({});
    EXPECT_FALSE(awg.get_download_done());
    EXPECT_LT(awg.get_download_progress(), 100u);
    awg.resume_transfers();
    awg.Dispose();
    Sim::reset();
}

}  // namespace
