/*
 * Checks the signature list held in memory and its text file: loading, lookup by frequency, saving
 * and the debug dump. ini looks for the file and appends one record per usable line, push adds a
 * record directly, and get picks from the list or falls back to def. save sorts the list and
 * removes duplicates in memory as well as in the file, so n() can shrink. ini also writes a log,
 * which the tests close before reading it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "signature/SIGNATURE_MANAGER.h"
#include "support/File_Capture.h"
#include "support/Test_Support.h"

using MOL::SIGNATURE;
using MOL::SIGNATURE_MANAGER;

namespace {

// pack brings the packed words in line with the fields just set.
SIGNATURE at(uint16_t freq, uint8_t vref = 43) {
    SIGNATURE s;
    s.freq = freq;
    s.vref = vref;
    s.pack();
    return s;
}

// Text after the last line feed is dropped, so a final line that save left unfinished would lower
// the count.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        out.push_back(text.substr(start, nl - start));
    return out;
}

}  // namespace

TEST(Signature_Manager, LoadsEveryLineOfTheFile) {
    zevra_test::Scratch_Dir dir;
    // The blank line and the brace block give no record, while a line holding just words gives a
    // copy of the defaults, so four records result. The upper 12 bits of the first word hold half
    // the frequency: 0x2EE is 750, giving 1500.
    zevra_test::write_file("AWG_KE_SGN_007.dat",
                           "; calibrated signatures\n"
                           "nothing here ; no word: a copy of the defaults\n"
                           "2EE159D4 00000108 ; 1500 MHz with DLL\r\n"
                           "\n"
                           "3E8159D4\t; one word: u1 carried over, resel = NOT ate\n"
                           "{ a block\n spanning lines }\n"
                           "1F4159D0 00000100 00000001 00000002\n");
    SIGNATURE_MANAGER m;
    m.ini("AWG_KE", 7);
    EXPECT_TRUE(m.is_signature_file_exist);
    ASSERT_EQ(m.n(), 4);
    EXPECT_EQ(m.n_max, 8);
    const uint16_t freqs[] = {1000, 1500, 2000, 1000};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(m.sgn_file[static_cast<size_t>(i)].freq, freqs[i]) << i;
    EXPECT_EQ(m.sgn_file[0].u0, 0x1F4159D4u);
    EXPECT_EQ(m.sgn_file[1].dll, 1);
    // This line has one word, so dll comes from the second word of the line before it.
    EXPECT_EQ(m.sgn_file[2].dll, 1);
    EXPECT_EQ(m.sgn_file[2].resel, 0);
    // ate is 0 here, so the one-word rule would give 1. The 0 shows that the second word decides.
    EXPECT_EQ(m.sgn_file[3].resel, 0);  // two words: resel comes from u1
    EXPECT_EQ(m.sgn_file[3].ate, 0);
    EXPECT_EQ(m.sgn_file[3].aux[1], 2u);

    m.log.close();
    const std::string log = zevra_test::read_file("AWG_KE_SN007_SGN.log");
    EXPECT_EQ(
        log.rfind(
            "Signature File AWG_KE_SGN_007.dat found\nTotal File Signatures:\nFreq( 1000) -- ", 0),
        0u)
        << log;
    const std::string tail =
        "\nEprom Signatures:\n\nEnd of Report\n\nis_signature_file_exist:Yes\n";
    ASSERT_GE(log.size(), tail.size());
    EXPECT_EQ(log.substr(log.size() - tail.size()), tail);
}

TEST(Signature_Manager, MissingFileKeepsTheList) {
    zevra_test::Scratch_Dir dir;
    SIGNATURE_MANAGER m;
    // The record pushed beforehand must survive the failed load. The folder "sub" applies to the
    // signature file, not to the log.
    m.push(at(1200));
    m.ini("sub", "AWG_KA", 3);
    EXPECT_FALSE(m.is_signature_file_exist);
    EXPECT_EQ(m.n(), 1);
    m.log.close();
    EXPECT_EQ(zevra_test::read_file("AWG_KA_SN003_SGN.log"),
              "Signature File sub/AWG_KA_SGN_003.dat Cannot be opend\n");
}

TEST(Signature_Manager, LookupByFrequency) {
    SIGNATURE_MANAGER m;
    EXPECT_EQ(&m.get(1000), &m.def);  // empty list
    // f / 10 gives 100, 150 and 200, which fit in 8 bits.
    for (uint16_t f : {1000, 1500, 2000}) m.push(at(f, static_cast<uint8_t>(f / 10)));
    struct Case {
        uint16_t ask, want;
    } cases[] = {{900, 1000},  {1000, 1000}, {1499, 1000}, {1500, 1500},
                 {1999, 1500}, {2000, 2000}, {5000, 2000}};
    // The record with the highest frequency not above the one asked for is chosen: 1499 still gets
    // 1000. Below the first record there is none, so 900 gets the first.
    for (const Case& c : cases) EXPECT_EQ(m.get(c.ask).freq, c.want) << "lookup at " << c.ask;
    EXPECT_EQ(&m.get(1700), &m.sgn_file[1]);  // the manager keeps ownership
}

TEST(Signature_Manager, SaveSortsAndKeepsTheLaterDuplicate) {
    zevra_test::Scratch_Dir dir;
    SIGNATURE_MANAGER m;
    // The pushes cycle through 3000, 2900 and 2800, leaving vref 6, 7 and 8 as the last of each.
    // The ninth push exceeds the room for 8 and doubles it.
    for (int i = 0; i < 9; ++i)
        m.push(at(static_cast<uint16_t>(3000 - 100 * (i % 3)), static_cast<uint8_t>(i)));
    m.push(at(1500, 100));
    m.push(at(1000, 110));
    m.push(at(1500, 120));
    EXPECT_EQ(m.n(), 12);
    EXPECT_EQ(m.n_max, 16);  // 8, doubled when full
    m.save("out.dat");
    // Twelve records shrink to five, one per frequency. At 1500 the later vref 120 replaces 100.
    ASSERT_EQ(m.n(), 5);
    const uint16_t freqs[] = {1000, 1500, 2800, 2900, 3000};
    const uint8_t vrefs[] = {110, 120, 8, 7, 6};  // the last of each frequency
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(m.sgn_file[static_cast<size_t>(i)].freq, freqs[i]) << i;
        EXPECT_EQ(m.sgn_file[static_cast<size_t>(i)].vref, vrefs[i]) << i;
    }
    const std::vector<std::string> lines = lines_of(zevra_test::read_file("out.dat"));
    ASSERT_EQ(lines.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        SIGNATURE back;
        // The part before the tab is parsed alone, so the words themselves must carry the
        // frequency and vref.
        EXPECT_EQ(back.read_in(lines[static_cast<size_t>(i)]
                                   .substr(0, lines[static_cast<size_t>(i)].find('\t'))
                                   .c_str()),
                  10);
        EXPECT_EQ(back.freq, freqs[i]);
        EXPECT_EQ(back.vref, vrefs[i]);
    }
    // A saved file loads back to the same list.
    SIGNATURE_MANAGER again;
    again.ini("out.dat");
    ASSERT_EQ(again.n(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(again.sgn_file[static_cast<size_t>(i)].u0, m.sgn_file[static_cast<size_t>(i)].u0);
}

TEST(Signature_Manager, DebugDumpFramesTheRecords) {
    SIGNATURE_MANAGER m;
    m.push(at(1000));
    const std::string text = zevra_test::written_by([&](FILE* f) { m.debugdump(f); });
    EXPECT_EQ(text.rfind("SIGNATURE_MANAGER::\n", 0), 0u);
    // These parts may stand anywhere in the dump; just the opening line has a fixed place.
    for (const char* part : {"// sgn_file\n", "// sgn_file[0]\n", "// sgn_eprom\n", "// def\n",
                             "SIGNATUTE::\n", "End of SIGNATUTE\n", "freq"})
        EXPECT_NE(text.find(part), std::string::npos) << part;
    EXPECT_NE(text.find("End of SIGNATUTE_MANAGER\n\n"), std::string::npos);
}
