// The shared steps of the zevra commands: definition loading through the
// library, the status text and the progress bar.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "AWG_API_Fixture.h"
#include "api/MODULE_STATUS.h"
#include "frontend/Cli_Steps.h"
#include "frontend/Progress_Bar.h"
#include "waveform/WF.h"

using namespace MOL;
using namespace zevra_test;

namespace {

// The definition is written by WF itself, so saving and loading are checked together. Loading has
// to copy more than the name: the data length must arrive in the API too.
TEST_F(AWG_API_Fixture, DefinitionFileBecomesTheCurrentWaveform) {
    bind("AWG_KE:7", 7);
    std::filesystem::create_directory("defs");
    Waveform::WF w;
    w.ini("defs", "tone.wfa");
    w.code = 1;
    w.set_name("Tone");
    w.data_length = 0x300;
    w.save_file();
    std::string why;
    ASSERT_TRUE(load_definition(*api, "defs/tone.wfa", why)) << why;
    EXPECT_STREQ(api->test_device().wave.wf->name, "Tone");
    EXPECT_EQ(api->get_data_length(), 0x300u);

    // Both failures must give their own reason and leave the earlier waveform current, as the last
    // check confirms.
    EXPECT_FALSE(load_definition(*api, "defs/none.wfa", why));
    EXPECT_EQ(why, "no such file: defs/none.wfa");
    // This file does exist, so the refusal must come from the library listing and not from the
    // file check.
    write_file("defs/other.txt", "NAME=x\n");
    EXPECT_FALSE(load_definition(*api, "defs/other.txt", why));
    EXPECT_EQ(why, "the waveform library does not list defs/other.txt");
    EXPECT_STREQ(api->test_device().wave.wf->name, "Tone");
}

TEST(Status_Text, NamesTheSetBits) {
    // Names appear in bit order, separated by one space. A value with no named bit, such as 0x100,
    // reads the same as 0.
    const struct {
        uint32_t status;
        const char* text;
    } cases[] = {
        {0, "-"},
        {ARMED, "ARMED"},
        {ARMED | AUTO_TRIG | CLOCK_FREQ_CHANGE, "ARMED AUTO_TRIG CLOCK_FREQ_CHANGE"},
        {0xFF,
         "ARMED BURST_MODE AUTO_SGN AUTO_TRIG SLAVE WITH_GUARD_PAGE INF_LOOP CLOCK_FREQ_CHANGE"},
        {0x100, "-"}};
    for (const auto& c : cases) EXPECT_EQ(status_text(c.status), c.text) << c.status;
}

TEST(Progress_Bar, AFileOrAPipeGetsTheLastStateOnceWithoutCarriageReturns) {
    Scratch_Dir dir;
    FILE* f = std::fopen("bar.txt", "w+");
    ASSERT_NE(f, nullptr);
    unsigned p = 0;
    Progress_Bar bar([&p] { return p; }, f, 10);  // a file: not a terminal
    const uint8_t data[3] = {1, 2, 3};
    USB::Trace_Transfer t;
    t.endpoint = 0x02;
    t.data = data;
    t.requested = 3;
    t.result = 3;
    // The bar reads p through the captured reference. Eleven different percentages pass by, yet
    // nothing may be written before finish().
    for (p = 0; p <= 100; p += 10) bar.transfer(t);
    bar.finish(100);
    // Closing flushes the stream; the text could otherwise still be in the buffer when the file is
    // read.
    std::fclose(f);
    EXPECT_EQ(read_file("bar.txt"), "  [##########] 100%\n");
}

TEST(Progress_Bar, RedrawsOnlyWhenThePercentageMoves) {
    Scratch_Dir dir;
    FILE* f = std::fopen("bar.txt", "w+");
    ASSERT_NE(f, nullptr);
    unsigned p = 0;
    Progress_Bar bar([&p] { return p; }, f, 10, Progress_Bar::Frames::Terminal);
    const uint8_t data[3] = {1, 2, 3};
    auto to = [&data](uint8_t endpoint) {
        USB::Trace_Transfer t;
        t.endpoint = endpoint;
        t.data = data;
        t.requested = 3;
        t.result = 3;
        return t;
    };
    bar.transfer(to(0x02));
    bar.transfer(to(0x02));
    bar.transfer(to(0x01));  // commands do not redraw
    p = 55;
    // The percentage has moved to 55, but the command endpoint must not draw it; the next data
    // transfer does. With ten cells, 55% fills five, rounded down.
    bar.transfer(to(0x01));
    bar.transfer(to(0x02));
    // 130 is held at 100. Together with the frames for 0% and 55% this makes the three drawings
    // counted below.
    bar.finish(130);
    EXPECT_EQ(bar.drawn(), 3);
    std::fclose(f);
    EXPECT_EQ(read_file("bar.txt"),
              "\r  [          ]   0%\r  [#####     ]  55%\r  [##########] 100%\n");
}

}  // namespace
