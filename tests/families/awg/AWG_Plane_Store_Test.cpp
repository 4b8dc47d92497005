// The bit-plane store's sets: every set this processor runs writes the
// reference's bytes over a table of code patterns, lengths and masks, the
// reference's bytes read back give the masked codes, the processor's choice
// follows the PDEP decision (tests/files/Processor_Test.cpp), and the fast
// words with each set equal the walk.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "families/awg/AWG_Model.h"
#include "families/awg/AWG_Pass_Words.h"
#include "families/awg/AWG_Plane_Store.h"
#include "files/Fast_Paths.h"
#include "files/Processor.h"
#include "log/MY_LOG.h"
#include "support/Test_Support.h"
#include "waveform/WAVEFORM.h"

using namespace MOL;
using namespace MOL::AWG;

namespace {

std::vector<std::string> store_sets() {
    std::vector<std::string> names;
    for (const Plane_Store::Kernels* k : Plane_Store::sets().runnable()) names.push_back(k->name);
    return names;
}

// Takes one set for the scope, the processor's choice again after.
struct Store_Guard {
    explicit Store_Guard(const std::string& set) {
        EXPECT_TRUE(Plane_Store::sets().use(set.c_str())) << set;
    }
    ~Store_Guard() { Plane_Store::sets().use(nullptr); }
    Store_Guard(const Store_Guard&) = delete;
    Store_Guard& operator=(const Store_Guard&) = delete;
};

struct Pattern {
    const char* what;
    uint32_t (*code)(uint32_t i, std::mt19937& rng);
};

const Pattern PATTERNS[] = {
    {"zeros", [](uint32_t, std::mt19937&) { return 0u; }},
    {"ones", [](uint32_t, std::mt19937&) { return 0xFFFu; }},
    {"alternating bits", [](uint32_t i, std::mt19937&) { return i % 2 ? 0xAAAu : 0x555u; }},
    {"one bit walking", [](uint32_t i, std::mt19937&) { return 1u << (i % 12); }},
    {"counting", [](uint32_t i, std::mt19937&) { return i & 0xFFFu; }},
    // Bits above the 12 of a code, which the mask drops.
    {"random 32-bit", [](uint32_t, std::mt19937& rng) { return static_cast<uint32_t>(rng()); }},
    {"random 12-bit",
     [](uint32_t, std::mt19937& rng) { return static_cast<uint32_t>(rng()) & 0xFFFu; }},
};

// Bytes left around and between the addresses' runs, which no set may touch.
constexpr uint8_t GUARD = 0xA5;
constexpr size_t SLACK = 5;

std::vector<uint8_t> store(const Plane_Store::Kernels& k, const std::vector<uint32_t>& codes,
                           const std::vector<uint32_t>& mask, uint32_t samples, uint32_t count) {
    const size_t stride = samples * 3 / 2 + SLACK;
    std::vector<uint8_t> out(stride * count + SLACK, GUARD);
    k.store(codes.data(), mask.data(), samples, count, out.data() + SLACK, stride);
    return out;
}

TEST(AWG_Plane_Store, EverySetWritesTheReferencesBytes) {
    const uint32_t counts[] = {0, 1, 2, 3, 255, 256, 257, 1000};
    const std::vector<std::string> sets = store_sets();
    ASSERT_GE(sets.size(), 2u);  // the reference and the exchanges at least
    ASSERT_EQ(sets.front(), "reference");
    Plane_Store::sets().use(nullptr);
    const Plane_Store::Kernels* reference = Plane_Store::sets().runnable().front();
    for (uint32_t samples : {4u, 8u, 16u})
        for (const bool masked : {false, true})
            for (const Pattern& p : PATTERNS)
                for (uint32_t count : counts) {
                    std::mt19937 rng(count * 31 + samples);
                    std::vector<uint32_t> codes(static_cast<size_t>(samples) * count);
                    for (uint32_t i = 0; i < codes.size(); ++i) codes[i] = p.code(i, rng);
                    std::vector<uint32_t> mask(samples, 0xFFFu);
                    if (masked)  // bank masks clear low bits of some positions
                        for (uint32_t j = 0; j < samples; ++j)
                            mask[j] = (0xFFFu << (j % 3)) & 0xFFFu;
                    SCOPED_TRACE(testing::Message()
                                 << p.what << ", " << samples << " codes an address, " << count
                                 << " addresses" << (masked ? ", masked" : ""));
                    const std::vector<uint8_t> want =
                        store(*reference, codes, mask, samples, count);
                    // The reference's bytes hold bit b of masked code k of a run at
                    // bit 4b+k of the run's six bytes; the guard bytes are untouched.
                    const size_t stride = samples * 3 / 2 + SLACK;
                    for (size_t i = 0; i < SLACK; ++i) ASSERT_EQ(want[i], GUARD);
                    for (uint32_t a = 0; a < count; ++a) {
                        const uint8_t* at = want.data() + SLACK + stride * a;
                        for (uint32_t j = 0; j < samples; ++j) {
                            const uint8_t* run = at + (j / 4) * 6;
                            uint32_t got = 0;
                            for (uint32_t b = 0; b < 12; ++b) {
                                const uint32_t bit = 4 * b + j % 4;
                                got |= ((run[bit / 8] >> (bit % 8)) & 1u) << b;
                            }
                            ASSERT_EQ(got, codes[a * samples + j] & mask[j])
                                << "address " << a << " code " << j;
                        }
                        for (size_t i = samples * 3 / 2; i < stride; ++i)
                            ASSERT_EQ(at[i], GUARD) << "address " << a;
                    }
                    for (const std::string& set : sets) {
                        const Store_Guard guard(set);
                        ASSERT_EQ(store(Plane_Store::kernels(), codes, mask, samples, count), want)
                            << set;
                    }
                }
}

TEST(AWG_Plane_Store, TheProcessorsChoiceFollowsThePdepDecision) {
    // The processor's choice follows the decision on this processor; with the
    // fast paths off the store is the reference, unless a set is named.
    const Processor_Id& p = this_processor();
    const std::vector<std::string> sets = store_sets();
    const bool pdep_runs = std::find(sets.begin(), sets.end(), "pdep") != sets.end();
#if defined(__x86_64__)
    EXPECT_EQ(pdep_runs, p.bmi2);
#endif
    EXPECT_STREQ(Plane_Store::sets().preferred().name,
                 pdep_runs && pdep_is_fast(p.vendor, p.family, p.bmi2) ? "pdep" : "exchange");
    {
        const Fast_Paths_Scope on(true);
        EXPECT_STREQ(Plane_Store::kernels().name, Plane_Store::sets().preferred().name);
    }
    {
        const Fast_Paths_Scope off(false);
        EXPECT_STREQ(Plane_Store::kernels().name, "reference");
        const Store_Guard exchange("exchange");
        EXPECT_STREQ(Plane_Store::kernels().name, "exchange");
    }
    EXPECT_FALSE(Plane_Store::sets().use("no such set"));
    if (!pdep_runs) {
        EXPECT_FALSE(Plane_Store::sets().use("pdep"));
    }
    EXPECT_STREQ(Plane_Store::kernels().name,
                 fast_paths() ? Plane_Store::sets().preferred().name : "reference");
}

// The fast words of the six-word packings with each set against the walk,
// over a record of several blocks of addresses.
TEST(AWG_Plane_Store, TheFastWordsWithEverySetEqualTheWalk) {
    zevra_test::Scratch_Dir dir;
    MY_LOG log;
    const uint32_t n = 0x230;
    for (const std::string& set : store_sets())
        for (uint32_t id : {0x1400u, 0x1800u}) {
            const Store_Guard guard(set);
            const AWG_Model* row = awg_model(id);
            ASSERT_NE(row, nullptr);
            WAVEFORM walk(log), quick(log);
            for (WAVEFORM* g : {&walk, &quick}) {
                g->module_type = id;
                for (Waveform::WF* wf : {g->wf, &g->wfa, &g->wfb}) {
                    wf->code = 1;  // sine
                    wf->data_length = n * row->mux_factor - 5;
                    wf->ch = wf == &g->wfb ? 1 : 0;
                    wf->para_u.assign(8, 1);
                    wf->para_d.assign(8, 1.0);
                    wf->para_d[0] = wf == &g->wfb ? 3.1e7 : 1.7e8;
                    wf->markers[0] = {3, 400, 1, 0};
                }
            }
            AWG_Fast_Words groups;
            ASSERT_TRUE(groups.prepare(quick, 6, n, 1));
            std::vector<uint32_t> ref(6 * n), fast(6 * n);
            for (uint32_t pass = 0; pass < row->ram_word_loop; ++pass) {
                walk.high_half_word = quick.high_half_word = static_cast<uint8_t>(pass);
                reference_pass_words(walk, 6, n, 1, ref.data());
                for (uint32_t r = 0; r < 6; ++r)
                    ASSERT_TRUE(groups.ram_words(quick, r, fast.data() + r * n));
                ASSERT_EQ(fast, ref) << set << " model " << std::hex << id << " pass " << pass;
            }
        }
}

}  // namespace
