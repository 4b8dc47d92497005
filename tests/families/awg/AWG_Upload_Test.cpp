// AWG_API::upload: samples of one's own as the current waveform, read back
// through the generator and, after a download, from the virtual module's
// memory; and every input it refuses, with nothing changed.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "families/awg/AWG_API.h"
#include "sim/Sim.h"
#include "support/Test_Support.h"

using namespace MOL;
using namespace zevra_test;

namespace {

// The API under test talks to a simulated AWG_KE with serial 7, set up afresh for each test.
// Members are destroyed in reverse order, so the API object is gone before the scratch directory.
struct AWG_Upload : ::testing::Test {
    void SetUp() override {
        // The configuration has to exist before ini looks for serial 7. A fatal failure in SetUp
        // makes gtest skip the test body, so the tests may assume a bound API.
        ASSERT_TRUE(Sim::configure("AWG_KE:7"));
        api.ini(7);
        ASSERT_TRUE(api.get_is_bound());
    }
    void TearDown() override {
        // Dispose comes before the reset, so the API closes while the simulated module is still
        // configured.
        api.Dispose();
        Sim::reset();
    }
    std::vector<uint32_t> read_back(uint32_t n) {
        std::vector<uint32_t> out;
        for (uint32_t i = 0; i < n; ++i) out.push_back(static_cast<uint32_t>(api.memory_data(i)));
        return out;
    }
    // The virtual module's memory equals the host's image of the download.
    void expect_module_holds_the_image() {
        // memory_image fills these three by reference; they give the shape of the flat vector it
        // returns. A fatal failure in this helper ends the helper only, and the calling test
        // carries on after it.
        uint32_t passes = 0, rams = 0, addresses = 0;
        const std::vector<uint32_t> image = api.memory_image(passes, rams, addresses);
        // With zero addresses the loops below would compare nothing and the check would pass.
        ASSERT_GT(addresses, 0u);
        std::vector<uint32_t> held(addresses);
        for (uint32_t p = 0; p < passes; ++p)
            for (uint32_t r = 0; r < rams; ++r) {
                ASSERT_TRUE(Sim::sram_words(7, 0, static_cast<int>(r), static_cast<int>(p), 0,
                                            addresses, held.data()));
                // The image is ordered by pass, then RAM, then address. With 4 RAMs of 64
                // addresses, pass 1, RAM 2, address 3 is at (1 * 4 + 2) * 64 + 3 = 387.
                for (uint32_t a = 0; a < addresses; ++a)
                    ASSERT_EQ(held[a], image[(p * rams + r) * addresses + a])
                        << "pass " << p << " RAM " << r << " address " << a;
            }
    }
    Scratch_Dir dir;
    AWG::AWG_API api;
};

TEST_F(AWG_Upload, CodesBecomeTheWaveformTheDownloadWrites) {
    std::vector<int16_t> codes(1000);
    for (size_t i = 0; i < codes.size(); ++i) codes[i] = static_cast<int16_t>((i * 37) % 4096);
    // The ramp alone does not reach the top code: i * 37 modulo 4096 is first 4095 at i = 1107,
    // past the 1000 samples. Sample 5 would otherwise be 185.
    codes[5] = 4095;
    ASSERT_TRUE(api.upload(codes.data(), codes.size()));
    // An accepted upload selects waveform code 256 and takes both the data length and the memory
    // depth from the sample count.
    EXPECT_EQ(api.get_code(), 256);
    EXPECT_EQ(api.get_data_length(), 1000u);
    EXPECT_EQ(api.get_memory_depth(), 1000u);
    EXPECT_EQ(read_back(1000), std::vector<uint32_t>(codes.begin(), codes.end()));
    api.download();
    ASSERT_TRUE(api.get_download_done()) << api.get_download_failure();
    expect_module_holds_the_image();
}

TEST_F(AWG_Upload, LevelsAreScaledToTheFullRangeAndMarkersTravel) {
    const std::vector<double> levels = {-1.0, 0.0, 1.0, 0.5, -0.5, 1e-9};
    // The last entry has bits set above the low three that the other markers use.
    const std::vector<uint8_t> markers = {1, 2, 4, 7, 0, 0xF9};
    ASSERT_TRUE(api.upload(levels.data(), levels.size(), markers.data()));
    EXPECT_EQ(api.upload_code_limit(), 4095u);
    // The expected codes fit (level + 1) / 2 * 4095 rounded to nearest: 0.5 gives 3071.25, so
    // 3071; -0.5 gives 1023.75, so 1024; 0 and 1e-9 give about 2047.5, so 2048.
    EXPECT_EQ(read_back(6), (std::vector<uint32_t>{0, 2048, 4095, 3071, 1024, 2048}));
    api.download();
    ASSERT_TRUE(api.get_download_done()) << api.get_download_failure();
    expect_module_holds_the_image();
    // the markers are in the words: without them the image differs
    uint32_t p = 0, r = 0, a = 0;
    const std::vector<uint32_t> with = api.memory_image(p, r, a);
    ASSERT_TRUE(api.upload(levels.data(), levels.size()));
    EXPECT_NE(api.memory_image(p, r, a), with);
}

TEST_F(AWG_Upload, RefusesAndChangesNothing) {
    const int16_t good[3] = {1, 2, 3};
    // These three samples are the waveform that has to survive every refusal below.
    ASSERT_TRUE(api.upload(good, 3));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // A case with levels goes through the double overload, any other through the int16_t one.
    struct Case {
        const char* name;
        std::vector<int16_t> codes;
        std::vector<double> levels;
        uint64_t count;  // 0: the vector's size
        const char* why;
    };
    // Messages count samples from 0, so the -5 in second place is reported as sample 1. Both NaN
    // and infinity are refused as out of range.
    const std::vector<Case> cases = {
        {"negative code",
         {5, -5},
         {},
         0,
         "sample 1 is -5, outside the DAC codes 0 to 4095 of AWG_KE"},
        {"code above the DAC", {4096}, {}, 0, "sample 0 is 4096, outside the DAC codes 0 to 4095"},
        {"level above 1", {}, {0.0, 1.5}, 0, "sample 1 is 1.5, outside -1 to 1"},
        {"NaN", {}, {nan}, 0, "sample 0 is nan, outside -1 to 1"},
        {"inf", {}, {-inf}, 0, "sample 0 is -inf, outside -1 to 1"},
        {"empty", {}, {}, 0, "no samples"},
        {"longer than the free uPages", {0}, {}, api.upload_length_limit() + 1, "do not fit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint64_t before = api.get_last_error().serial;
        // The empty case passes good with a count of 0, so the pointer is valid and the count
        // alone is the reason to refuse. The last case claims more samples than its one-element
        // vector holds, so the length has to be refused before the samples are read.
        bool taken;
        if (!c.levels.empty())
            taken = api.upload(c.levels.data(), c.count ? c.count : c.levels.size());
        else
            taken = api.upload(c.codes.empty() ? good : c.codes.data(),
                               c.count ? c.count : c.codes.size());
        EXPECT_FALSE(taken);
        // One refusal raises the serial by exactly one, so it is read anew before each call.
        EXPECT_EQ(api.get_last_error().serial, before + 1);
        EXPECT_EQ(api.get_last_error().kind, API_Error_Kind::Refused);
        // The reason is searched for as a substring, which lets the table give only the telling
        // part of a message.
        EXPECT_NE(api.get_last_error().why.find(c.why), std::string::npos)
            << api.get_last_error().why;
        EXPECT_EQ(api.get_data_length(), 3u);
        EXPECT_EQ(read_back(3), (std::vector<uint32_t>{1, 2, 3}));
    }
}

// The limit is what the download takes: a waveform of exactly that many
// samples goes in, one more would not.
TEST_F(AWG_Upload, TheLengthLimitIsWhatTheFreeUPagesHold) {
    const uint64_t most = api.upload_length_limit();
    ASSERT_GT(most, 0u);
    std::vector<int16_t> codes(most, 2048);
    ASSERT_TRUE(api.upload(codes.data(), codes.size()));
    api.download();
    EXPECT_TRUE(api.get_download_done()) << api.get_download_failure();
    // set_data_length makes the waveform 16 samples too long without going through upload, so here
    // it is the download that has to fail.
    api.set_data_length(static_cast<uint32_t>(most + 4 * 4));
    api.download();
    EXPECT_FALSE(api.get_download_done());
}

}  // namespace

namespace {

// A .uda file goes in through the sample file reader as the library's own
// importer (user_define_file) takes it: the same codes and markers, and the
// same module memory after a download; a sample file whose markers are not
// one a sample is refused.
TEST_F(AWG_Upload, AUdaFileGoesInAsTheImporterTakesIt) {
    // With #hex=1 the first column is read as hexadecimal, so 800 is 2048; the second column is
    // the marker.
    const std::string text = "; by hand\n#type=5\n#hex=1\n800 1\nFFF 2\n0 4\n400 7\n" +
                             std::string("7FF 0\n") + "C00 3\n";
    write_file("w.uda", text);
    Sample_File file;
    std::string why;
    ASSERT_TRUE(read_sample_file_at("w.uda", file, why, api.sample_file_setup())) << why;
    ASSERT_TRUE(api.upload(file));
    api.download();
    ASSERT_TRUE(api.get_download_done()) << api.get_download_failure();
    uint32_t p = 0, r = 0, a = 0;
    const std::vector<uint32_t> uploaded = api.memory_image(p, r, a);
    expect_module_holds_the_image();
    EXPECT_EQ(read_back(6), (std::vector<uint32_t>{0x800, 0xFFF, 0, 0x400, 0x7FF, 0xC00}));

    // The importer returns the number of samples it took. It reads the same file, so its image can
    // be compared word for word with the uploaded one.
    ASSERT_EQ(api.user_define_file("w.uda", api.get_Clock_Frequency()), 6u);
    EXPECT_EQ(api.memory_image(p, r, a), uploaded);

    // Five markers are left for six samples, and the message has to name both counts.
    file.markers.pop_back();
    EXPECT_FALSE(api.upload(file));
    EXPECT_NE(api.get_last_error().why.find("the markers (5) are not as many as the samples (6)"),
              std::string::npos)
        << api.get_last_error().why;
}

}  // namespace
