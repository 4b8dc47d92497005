// zevra samples, words and plot on definition files in a scratch directory.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/Sim_Test_Support.h"
#include "support/Test_Support.h"

namespace zevra_test {
namespace {

// Runs zevra with the arguments; returns its exit status and standard output.
int zevra(const std::string& args, std::string* out) {
    std::string cmd = std::string(ZEVRA_BINARY_DIR) + "/zevra " + args + " 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return -1;
    char buf[4096];
    out->clear();
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out->append(buf, n);
    int status = pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Cli_Test, SamplesPrintsIndexAndThreeDigitCode) {
    Scratch_Dir dir;
    // Sine A/B of 1/4 cycle per sample after a delay of 2; 8 samples.
    write_file(
        "s.wf",
        "NAME=S\nWAVEFORM_CODE=2\nDATALENGTH=8\nDELAY=2\nPARA_N_U=2\nPARA_U0=1\nPARA_U1=4\n");
    std::string out;
    ASSERT_EQ(zevra("samples s.wf", &out), 0);
    EXPECT_EQ(out, "0 800\n1 800\n2 800\n3 FE6\n4 800\n5 01A\n6 800\n7 FE6\n8 800\n9 01A\n");
    ASSERT_EQ(zevra("samples s.wf --first 9 --count 3", &out), 0);
    EXPECT_EQ(out, "9 01A\n10 800\n11 800\n");
}

TEST(Cli_Test, SamplesUseTheModelsSampleClock) {
    Scratch_Dir dir;
    // 500 MHz sine: a quarter cycle per sample at 2 GHz, an eighth on AWG_KE
    // (whose sample clock is twice the clock).
    write_file("f.wf",
               "NAME=F\nWAVEFORM_CODE=1\nDATALENGTH=4\nDELAY=0\nPARA_N_D=1\nPARA_D0=5.0E8\n");
    std::string ka, ke, slow;
    ASSERT_EQ(zevra("samples f.wf --count 2", &ka), 0);
    ASSERT_EQ(zevra("samples f.wf --model AWG_KE --count 3", &ke), 0);
    ASSERT_EQ(zevra("samples f.wf --model AWG_KE --clock 1e9 --count 2", &slow), 0);
    EXPECT_EQ(ka, "0 800\n1 FE6\n");
    EXPECT_EQ(ke, "0 800\n1 D96\n2 FE6\n");
    EXPECT_EQ(slow, ka);
}

TEST(Cli_Test, WordsPrintTheAddressAndEachRamWord) {
    Scratch_Dir dir;
    write_file("c.wf",
               "NAME=C\nWAVEFORM_CODE=101\nDATALENGTH=100\nDELAY=0\nPARA_N_U=1\nPARA_U0=ABC\n"
               "MARKER[0].width=0\nMARKER[1].width=0\nMARKER[2].width=0\n");
    std::string out;
    ASSERT_EQ(zevra("words c.wf --model AWG_KA --first 4 --count 2", &out), 0);
    EXPECT_EQ(out, "000004 3CABC 2AABC 00ABC\n000005 3CABC 2AABC 00ABC\n");
    ASSERT_EQ(zevra("words c.wf --model AWG_KA", &out), 0);
    EXPECT_EQ(out.rfind("000000 3CABC 2AABC 04ABC\n", 0), 0u);
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 0x40);  // 0x100 samples, 4 per address
    // Six words per address on AWG_KB; word 5 carries the high-address bit.
    ASSERT_EQ(zevra("words c.wf --model AWG_KB --first 0x7FF --count 2", &out), 0);
    ASSERT_EQ(out.size(), 2u * 43u);  // "AAAAAA" and six " WWWWW" per line
    EXPECT_EQ(out.substr(0, 7), "0007FF ");
    unsigned w5_low = std::stoul(out.substr(7 + 5 * 6, 5), nullptr, 16);
    unsigned w5_high = std::stoul(out.substr(43 + 7 + 5 * 6, 5), nullptr, 16);
    EXPECT_EQ(w5_low & 0x8u, 0u);
    EXPECT_EQ(w5_high & 0x8u, 0x8u);
    EXPECT_NE(zevra("words c.wf", &out), 0);  // --model is required
    EXPECT_NE(zevra("words c.wf --model AWG_ZZ", &out), 0);
    EXPECT_NE(zevra("words missing.wf --model AWG_KA", &out), 0);
}

TEST(Cli_Test, WordsHalfSelectsThePass) {
    Scratch_Dir dir;
    write_file("c.wf",
               "NAME=C\nWAVEFORM_CODE=101\nDATALENGTH=40\nDELAY=0\nPARA_N_U=1\nPARA_U0=0\n");
    std::string low, high;
    ASSERT_EQ(zevra("words c.wf --model AWG_KE --first 2 --count 1 --half 0", &low), 0);
    ASSERT_EQ(zevra("words c.wf --model AWG_KE --first 2 --count 1 --half 1", &high), 0);
    // All samples 0: only the constant 1 bits of each pass remain (word 0).
    EXPECT_EQ(low.substr(0, 12), "000002 10000");
    EXPECT_EQ(high.substr(0, 12), "000002 3E018");
}

TEST(Cli_Test, PlotDrawsAnEnvelopeForLongRecords) {
    Scratch_Dir dir;
    // 2,000,000 samples of pseudo-noise with one marker window in the middle.
    write_file(
        "p.wf",
        "NAME=Noise & more\nWAVEFORM_CODE=100\nDATALENGTH=1E8480\nDELAY=0\n"
        "PARA_N_U=3\nPARA_U0=7\nPARA_U1=0\nPARA_U2=100\nPARA_N_D=3\nPARA_D0=0.1\nPARA_D1=0.1\nPARA_"
        "D2=0.9\n"
        "MARKER[0].start=F4240\nMARKER[0].width=186A0\nMARKER[1].width=0\nMARKER[2].width=0\n");
    std::string out;
    ASSERT_EQ(zevra("plot p.wf --model AWG_KB -o p.svg", &out), 0);
    const std::string svg = read_file("p.svg");
    EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
    EXPECT_NE(svg.find("</svg>\n"), std::string::npos);
    EXPECT_NE(svg.find(">sample index</text>"), std::string::npos);
    EXPECT_NE(svg.find(">DAC code</text>"), std::string::npos);
    EXPECT_NE(svg.find("Noise &amp; more"), std::string::npos);
    EXPECT_NE(svg.find(">2000000</text>"), std::string::npos);  // last tick of the index axis
    // One stroke per pixel column, not one point per sample.
    size_t strokes = 0;
    for (size_t at = svg.find(" L"); at != std::string::npos; at = svg.find(" L", at + 1))
        ++strokes;
    EXPECT_GE(strokes, 1000u);
    EXPECT_LT(strokes, 2100u);
    EXPECT_LT(svg.size(), 200000u);
    // Marker 1 covers samples 1,000,000 .. 1,099,999: columns 500 .. 549.
    EXPECT_NE(
        svg.find("<rect x=\"570.0\" y=\"460\" width=\"50.0\" height=\"14\" fill=\"#d9822b\"/>"),
        std::string::npos);
    EXPECT_NE(zevra("plot p.wf", &out), 0);  // no output file
}

TEST(Cli_Test, WordsOfQpskOnTheThreeWordPackingAreThoseOfItsSamples) {
    Scratch_Dir dir;
    // A symbol every 16 samples: word 0 of an address holds a boundary only
    // every fourth address, words 1 and 2 never do.
    write_file("q.wf",
               "NAME=Q\nWAVEFORM_CODE=110\nDATALENGTH=FA0\nDELAY=0\nPARA_N_U=1\nPARA_U0=8\n");
    std::string samples, words, head;
    ASSERT_EQ(zevra("samples q.wf --model AWG_KA", &samples), 0);
    ASSERT_EQ(zevra("words q.wf --model AWG_KA", &words), 0);
    ASSERT_EQ(zevra("words q.wf --model AWG_KA --count 12", &head), 0);
    EXPECT_EQ(words.substr(0, head.size()), head);
    std::vector<uint32_t> s;
    for (const std::string& line : split_lines(samples))
        s.push_back(
            static_cast<uint32_t>(std::stoul(line.substr(line.find(' ') + 1), nullptr, 16)));
    ASSERT_EQ(s.size(), 4000u);
    const std::vector<std::string> lines = split_lines(words);
    ASSERT_EQ(lines.size(), 1000u);
    int levels = 0;
    for (uint32_t a = 0; a < 1000; ++a) {
        const uint32_t s0 = s[4 * a], s1 = s[4 * a + 1], s2 = s[4 * a + 2], s3 = s[4 * a + 3];
        // Word 2 carries s3 below the control bits (markers, INT1).
        unsigned addr = 0, w0 = 0, w1 = 0, w2 = 0;
        ASSERT_EQ(std::sscanf(lines[a].c_str(), "%6X %5X %5X %5X", &addr, &w0, &w1, &w2), 4)
            << lines[a];
        EXPECT_EQ(addr, a);
        ASSERT_EQ(w0, s0 + ((s1 & 0x3F) << 12)) << lines[a];
        ASSERT_EQ(w1, s2 + ((s1 & 0xFC0) << 6)) << lines[a];
        ASSERT_EQ(w2 & 0xFFF, s3) << lines[a];
        levels |= 1 << (s0 == 0x800 ? 0 : 1);
    }
    EXPECT_EQ(levels, 3);  // both levels occur
}

}  // namespace
}  // namespace zevra_test
