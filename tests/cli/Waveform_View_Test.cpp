// The front-end's waveform views (zevra samples, words, plot, and the Python
// module's samples and words) through the fast paths against the same views
// with every fast path off: the same codes, markers and words for every model
// and a table of definitions, from the start and from an offset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/Fast_Paths.h"
#include "frontend/Waveform_View.h"
#include "support/Test_Support.h"

namespace zevra_test {
namespace {

// One waveform to view, held as the full text of a definition file. The label appears only in the
// trace of a failed check.
struct View_Case {
    const char* what;
    const char* definition;
};

// Each entry uses a different WAVEFORM_CODE. The sine is the only one with MARKER lines, with
// widths from 1 to 2000, so the marker comparison rests mainly on it.
const View_Case CASES[] = {
    {"sine with markers",
     "NAME=S\nWAVEFORM_CODE=1\nDATALENGTH=1F40\nDELAY=5\nPARA_N_D=1\nPARA_D0=1.23E8\n"
     "MARKER[0].start=3\nMARKER[0].width=100\nMARKER[1].start=400\nMARKER[1].width=1\n"
     "MARKER[2].start=1000\nMARKER[2].width=2000\n"},
    {"pseudo-noise",
     "NAME=P\nWAVEFORM_CODE=100\nDATALENGTH=1F40\nDELAY=0\nPARA_N_U=3\nPARA_U0=F\nPARA_U1=0\n"
     "PARA_U2=3\nPARA_N_D=3\nPARA_D0=0.1\nPARA_D1=0.2\nPARA_D2=0.9\n"},
    {"QPSK", "NAME=Q\nWAVEFORM_CODE=110\nDATALENGTH=1F40\nDELAY=2\nPARA_N_U=1\nPARA_U0=5\n"},
    {"chirp",
     "NAME=C\nWAVEFORM_CODE=21\nDATALENGTH=1F40\nDELAY=0\nPARA_N_U=2\nPARA_U0=10\n"
     "PARA_U1=900\nPARA_N_D=2\nPARA_D0=0.01\nPARA_D1=0.2\n"},
    {"ramp",
     "NAME=R\nWAVEFORM_CODE=31\nDATALENGTH=1F40\nDELAY=0\nPARA_N_U=2\nPARA_U0=3\n"
     "PARA_U1=2\n"},
};

// What one run of the views returned, kept whole so that two runs can be compared field by field.
// On a model with a single pass the second entry of words stays empty in both runs, and its
// comparison then holds trivially.
struct View_Result {
    std::vector<uint32_t> codes;
    std::vector<uint8_t> markers;
    std::vector<uint32_t> words[2];  // both halves
    std::vector<std::string> walked;
};

View_Result look(const std::string& file, const MOL::Preview_Model& m, uint64_t first, bool fast) {
    // Declared before the view, so the setting is in force while the view is built as well as
    // during each read, and it is destroyed only after the view.
    const MOL::Fast_Paths_Scope path(fast);
    MOL::Waveform_View v(file, m, 0, 2.0e9);
    View_Result r;
    const uint64_t count = v.samples_from(first) + 37;  // past the end of the record
    // Filled with a pattern first, so an entry that one path writes and the other leaves alone
    // shows up as a difference.
    r.codes.assign(count, 0xDEAD);
    r.markers.assign(count, 0xEE);
    v.sample_codes(first, count, r.codes.data(), r.markers.data());
    v.walk_samples(first, 50, [&](uint32_t n, uint32_t code, uint8_t flags) {
        r.walked.push_back(std::to_string(n) + " " + std::to_string(code) + " " +
                           std::to_string(flags));
    });
    // Words are counted by address, so the sample offset is divided down: with 16 samples an
    // address, sample 1000 lies in address 62, whose group begins at sample 992.
    const uint64_t addresses = v.addresses_from(first / m.samples_per_address);
    for (uint32_t half = 0; half < m.passes && half < 2; ++half)
        r.words[half] = v.words(first / m.samples_per_address, addresses, half);
    return r;
}

TEST(Waveform_View, FastPathsGiveTheReferenceViews) {
    Scratch_Dir dir;
    for (const View_Case& c : CASES) {
        write_file("v.wf", c.definition);
        for (const std::string& name : MOL::preview_model_names()) {
            const MOL::Preview_Model& m = *MOL::preview_model(name);
            for (uint64_t first : {uint64_t{0}, uint64_t{1000}}) {
                SCOPED_TRACE(testing::Message() << c.what << " on " << name << " from " << first);
                const View_Result want = look("v.wf", m, first, false);
                const View_Result got = look("v.wf", m, first, true);
                // Two empty results would compare equal, so the size is checked first; the check
                // on words[0] below does the same for the words.
                ASSERT_GT(want.codes.size(), 1000u);
                EXPECT_EQ(got.codes, want.codes);
                EXPECT_EQ(got.markers, want.markers);
                EXPECT_EQ(got.walked, want.walked);
                ASSERT_FALSE(want.words[0].empty());
                EXPECT_EQ(got.words[0], want.words[0]);
                EXPECT_EQ(got.words[1], want.words[1]);
            }
        }
    }
}

}  // namespace
}  // namespace zevra_test
