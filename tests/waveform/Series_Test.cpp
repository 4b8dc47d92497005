// The sample series against fc sample by sample: the sine's near path at the
// edges of its range and with either kernel, the pseudo-noise and QPSK runs,
// and the register's feedback against the tap-by-tap rule.
#include <cmath>
#include <limits>
#include <random>

#include "Series_Kernel.h"
#include "Waveform_Fixture.h"
#include "files/MODULE_ID.h"

namespace zevra_test {
namespace {

using namespace MOL;

// fc(n, code) of one generator for first .. first+count-1 in order against
// fc_series of the other in pieces (the first one reaching over a series
// block), sample for sample.
void expect_series_equal(MOL::WAVEFORM& one, MOL::WAVEFORM& series, uint32_t first, uint32_t count,
                         uint32_t code) {
    std::vector<uint32_t> expected(count), got(count, 0xDEAD);
    for (uint32_t i = 0; i < count; ++i) expected[i] = one.fc(first + i, code);
    static const uint32_t PIECES[] = {700, 1, 3, 1024, 517};
    for (uint32_t at = 0, p = 0; at < count; ++p) {
        const uint32_t piece = PIECES[p % 5], k = count - at < piece ? count - at : piece;
        series.fc_series(first + at, k, code, got.data() + at);
        at += k;
    }
    for (uint32_t i = 0; i < count; ++i) ASSERT_EQ(got[i], expected[i]) << "sample " << first + i;
}

TEST_F(Waveform_Test, SineSeriesEqualsTheSamplesAtTheEdgesOfItsNearPath) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        double frequency;
        uint32_t first, count, length, delay, taps;
        double factor;
        uint32_t full_scale;
    } cases[] = {
        // With a quarter of the 4 GHz clock the argument reaches 2^28 at
        // sample 170891318.6: blocks across it, rising and falling.
        {"argument across 2^28", 1.0e9, 170891318u - 3000, 6000, 0xFFFFFFF0u, 0, 0, 0.9875, 0x800},
        {"negative frequency across 2^28", -1.0e9, 170891318u - 3000, 6000, 0xFFFFFFF0u, 0, 0,
         0.9875, 0x800},
        {"filtered across 2^28", 1.0e9, 170891318u - 3000, 6000, 0xFFFFFFF0u, 0, 16, 0.9875, 0x800},
        {"no frequency", std::nan(""), 0, 3000, 5000, 0, 16, 0.9875, 0x800},
        {"infinite frequency", inf, 0, 3000, 5000, 3, 0, 0.9875, 0x800},
        // A margin of half a code: most samples too near an edge for the
        // near value, computed exactly between near ones.
        {"huge full scale", 1.23e8, 0, 5000, 0x100000, 0, 0, 0.9, 0x20000000},
        {"huge full scale filtered", 1.23e8, 100, 5000, 0x100000, 0, 16, 0.9, 0x20000000},
        {"scaled beyond 2^30", 1.23e8, 0, 3000, 0x100000, 0, 0, 0.9, 0x40000000},
        {"data shorter than the taps", 3.3e8, 0, 40, 10, 5, 16, 0.9875, 0x800},
        {"data one sample longer than the taps", 3.3e8, 0, 40, 17, 2, 16, 0.9875, 0x800},
        {"long record", 7.77e8, 0, 300000, 0x100000, 0, 0, 0.9875, 0x800},
        {"long record filtered", 1.23e8, 0, 300000, 0x100000, 9, 16, 0.9875, 0x800},
    };
    for (const std::string& set : kernel_sets()) {
        const Series_Kernel_Guard kernel(set);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << " (" << set << " kernels)");
            MOL::WAVEFORM one(log), series(log);
            for (MOL::WAVEFORM* g : {&one, &series}) {
                define(*g->wf, AWG::SINE, c.length);
                g->wf->delay = c.delay;
                g->wf->para_d[0] = c.frequency;
                g->Clock_sample = 4.0e9;
                g->WV_SCALING_FACTOR = c.factor;
                g->WV_FULL_SCALE = c.full_scale;
                if (c.taps > 0) g->filter_isinc_ini(static_cast<int32_t>(c.taps));
                g->filter_on = c.taps > 0 ? 1 : 0;
            }
            expect_series_equal(one, series, c.first, c.count, AWG::SINE);
        }
    }
}

// Pseudo-noise and QPSK series, which hold state, against the walk's calls
// in order, including a restart from sample 0 after ini().
TEST_F(Waveform_Test, PnsAndQpskSeriesEqualTheSamples) {
    struct Case {
        const char* what;
        uint32_t code;
        uint32_t u[3];  // PNS: order, taps, chip length; QPSK: samples per bit
        double d[3];    // PNS: rise, fall (in chips), level
        uint32_t delay;
        bool no_generators;
    } cases[] = {
        {"PNS", AWG::PNS, {15, 0, 4}, {0.1, 0.1, 0.9}, 3, false},
        {"PNS without rise or fall", AWG::PNS, {15, 0, 4}, {0.0, 0.0, 0.9}, 0, false},
        {"PNS with edges longer than a chip", AWG::PNS, {7, 0, 3}, {1.5, 2.5, -0.7}, 0, false},
        {"PNS one sample per chip", AWG::PNS, {9, 0, 1}, {0.3, 0.0, 1.0}, 1, false},
        {"PNS with a chip shorter than a sample",
         AWG::PNS,
         {5, 0x12, 0},
         {0.1, 0.1, 0.5},
         0,
         false},
        {"PNS of order 40 (a plain shift)", AWG::PNS, {40, 0, 2}, {0.1, 0.1, 0.9}, 0, false},
        {"PNS without generators", AWG::PNS, {15, 0, 4}, {0.1, 0.1, 0.9}, 2, true},
        {"QPSK", 110, {8, 0, 0}, {0.1, 0, 0}, 5, false},
        {"QPSK without oversampling", 110, {0, 0, 0}, {0.1, 0, 0}, 0, false},
        {"QPSK one sample per bit", 110, {1, 0, 0}, {0.1, 0, 0}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MOL::WAVEFORM one(log), series(log);
        for (MOL::WAVEFORM* g : {&one, &series}) {
            define(*g->wf, c.code, 6000);
            g->wf->delay = c.delay;
            g->wf->para_u = {c.u[0], c.u[1], c.u[2], 1, 1, 1, 1, 1};
            g->wf->para_d = {c.d[0], c.d[1], c.d[2], 1, 1, 1, 1, 1};
            g->ini();
            if (c.no_generators) g->pns.clear();
        }
        expect_series_equal(one, series, 0, 6100, c.code);
        // Again from the start without ini(): the generators' time does not
        // go back. Then after ini(), as the next download runs.
        expect_series_equal(one, series, 0, 3000, c.code);
        one.ini();
        series.ini();
        expect_series_equal(one, series, 0, 3000, c.code);
    }
}

// The register's feedback is the parity of the register bits i whose tap
// bit N - 1 - i is set, for every order, also when the taps change between
// steps.
TEST(VEMO_pns_Test, FeedbackIsTheTapRuleForEveryOrder) {
    std::mt19937 random(7);
    for (int32_t order = 1; order <= 32; ++order) {
        VEMO_pns g;
        uint32_t taps = static_cast<uint32_t>(random()) | 1u;
        g.ini(order, 1.0, 1.0, -1.0, 0.1, 0.1, taps, static_cast<uint32_t>(random()));
        for (int i = 0; i < 200; ++i) {
            if (i % 50 == 49) g.T = taps = static_cast<uint32_t>(random());
            uint32_t feedback = 0;
            for (int32_t k = 0; k < order; ++k)
                if ((taps >> (order - 1 - k)) & 1u) feedback ^= (g.R >> k) & 1u;
            const uint32_t top = 1u << (order - 1);
            const uint32_t expected =
                (feedback << (order - 1)) |
                (static_cast<uint32_t>(static_cast<int32_t>(g.R) >> 1) & ~top);
            g.step();
            ASSERT_EQ(g.R, expected) << "order " << order << " step " << i;
            ASSERT_EQ(g.b, expected & 1u);
        }
    }
}

}  // namespace
}  // namespace zevra_test

namespace zevra_test {
namespace {

// The flags of marker_flags against marker, marker2 and marker3 one index at
// a time: windows at the edges of the indices asked for, a window reaching
// past 2^32, indices that wrap, every subset of the flags, and user data
// with its own marker column.
TEST_F(Waveform_Test, MarkerFlagsEqualTheMarkersOneByOne) {
    struct Window {
        uint32_t start, width;
    };
    struct Case {
        const char* what;
        Window m[3];
        uint32_t at, step, count;
        bool user;
    } cases[] = {
        {"windows inside", {{5, 3}, {0, 1}, {40, 100}}, 0, 1, 200, false},
        {"stepping over windows", {{6, 1}, {7, 9}, {64, 16}}, 2, 4, 100, false},
        {"sixteen a step", {{16, 16}, {33, 1}, {100, 0}}, 0, 16, 64, false},
        {"window past 2^32",
         {{0xFFFFFFF0u, 0x40}, {0, 0xFFFFFFFFu}, {0xFFFFFFFFu, 1}},
         0xFFFFFF00u,
         1,
         0x200,
         false},
        {"indices wrapping", {{0, 4}, {0xFFFFFFFEu, 2}, {3, 0}}, 0xFFFFFFF8u, 3, 20, false},
        {"user data", {{0, 0}, {0, 0}, {0, 0}}, 0, 3, 120, true},
    };
    user.data[0].assign(300, 0x800);
    user.control[0].resize(300);
    for (uint32_t i = 0; i < 300; ++i)
        user.control[0][i] = (i * 2654435761u) >> 27;  // all eight flag sets, more bits above
    for (const Case& c : cases) {
        define(*wv.wf, c.user ? AWG::USER_DEFINED : AWG::SINE);
        wv.wf->ch = 0;
        for (int f = 0; f < 3; ++f) {
            wv.wf->markers[f].start = c.m[f].start;
            wv.wf->markers[f].width = c.m[f].width;
        }
        for (uint32_t which = 0; which < 8; ++which) {
            std::vector<uint8_t> got(c.count + 1, 0xEE);
            wv.marker_flags(c.at, c.step, c.count, which, got.data());
            uint32_t n = c.at;
            for (uint32_t i = 0; i < c.count; ++i, n += c.step) {
                const uint32_t want = ((which & 1u) && wv.marker(n) ? 1u : 0u) |
                                      ((which & 2u) && wv.marker2(n) ? 2u : 0u) |
                                      ((which & 4u) && wv.marker3(n) ? 4u : 0u);
                ASSERT_EQ(got[i], want) << c.what << ", flags " << which << ", index " << n;
            }
            EXPECT_EQ(got[c.count], 0xEE) << c.what << ": written past the count";
        }
    }
}

}  // namespace
}  // namespace zevra_test
