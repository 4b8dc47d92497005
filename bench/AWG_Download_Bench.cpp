// RAM words per second of the AWG download's word production: the
// straightforward walk (wave_function per RAM and address) and the fast path
// (one sample group per address for every RAM and pass), side by side on the same
// record, with their ratio. Both produce one full pass set (every pass, every
// RAM) of a record of 0x4000 addresses per RAM.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "families/awg/AWG_Model.h"
#include "families/awg/AWG_Pass_Words.h"
#include "log/MY_LOG.h"
#include "waveform/WAVEFORM.h"

using namespace MOL;
using namespace MOL::AWG;

namespace {

constexpr uint32_t ADDRESSES = 0x4000;

enum Kind : int64_t { K_SINE = 0, K_PNS = 1, K_SINE_FILTER = 2 };
const char* const KIND_NAMES[] = {"SINE", "PNS", "SINE+filter"};

void setup(WAVEFORM& g, uint32_t id, Kind kind) {
    const AWG_Model* m = awg_model(id);
    g.module_type = id;
    Waveform::WF& wf = *g.wf;
    wf.data_length = ADDRESSES * m->mux_factor;
    wf.delay = 0;
    wf.para_u.assign(8, 1);
    wf.para_d.assign(8, 1.0);
    if (kind == K_PNS) {
        wf.code = 100;
        wf.para_u[0] = 15;  // order
        wf.para_u[1] = 0;   // default taps
        wf.para_u[2] = 4;   // chip length in samples
        wf.para_d[0] = 0.1;
        wf.para_d[1] = 0.1;
        wf.para_d[2] = 0.9;
    } else {
        wf.code = 1;
        wf.para_d[0] = 1.23e8;
    }
    g.filter_on = kind == K_SINE_FILTER ? 1 : 0;
    g.Real_Length = wf.data_length;
}

// Words of every pass and RAM, by the chosen path, into one pass's buffer.
void produce(WAVEFORM& g, const AWG_Model& m, bool fast, AWG_Fast_Words& groups,
             std::vector<uint32_t>& words) {
    fast = fast && groups.prepare(g, m.ram_number, ADDRESSES, g.wf->code);
    for (uint32_t w = 0; w < m.ram_word_loop; ++w) {
        g.high_half_word = static_cast<uint8_t>(w >= 1);
        if (!fast) {
            reference_pass_words(g, m.ram_number, ADDRESSES, g.wf->code, words.data());
            continue;
        }
        for (uint32_t r = 0; r < m.ram_number; ++r)
            groups.ram_words(g, r, words.data() + static_cast<size_t>(r) * ADDRESSES);
    }
}

void BM_AWG_Words(benchmark::State& state) {
    const uint32_t id = static_cast<uint32_t>(state.range(0));
    const Kind kind = static_cast<Kind>(state.range(1));
    const AWG_Model& m = *awg_model(id);
    MY_LOG log;
    log.log_off();
    WAVEFORM g(log);
    setup(g, id, kind);
    std::vector<uint32_t> words(static_cast<size_t>(m.ram_number) * ADDRESSES);
    AWG_Fast_Words groups;
    const double per_set = static_cast<double>(m.ram_number) * m.ram_word_loop * ADDRESSES;

    double ref_s = 0, fast_s = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        produce(g, m, false, groups, words);
        auto t1 = std::chrono::steady_clock::now();
        produce(g, m, true, groups, words);
        auto t2 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(words.data());
        const double r = std::chrono::duration<double>(t1 - t0).count();
        const double f = std::chrono::duration<double>(t2 - t1).count();
        ref_s += r;
        fast_s += f;
        state.SetIterationTime(f);
    }
    const double sets = static_cast<double>(state.iterations());
    state.counters["ref_words_per_s"] = sets * per_set / ref_s;
    state.counters["fast_words_per_s"] = sets * per_set / fast_s;
    state.counters["ratio"] = ref_s / fast_s;
    state.SetLabel(std::string(m.name) + " " + KIND_NAMES[kind]);
}

long peak_rss_kb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// A full-size AWG_KE download's words (one user page over all 16 uPages of
// 0x7FF0 words: 0x7FF00 addresses, 8,384,512 samples) through the fast path,
// one RAM's words at a time as the download streams them. Reports the bytes
// the path holds and the process's peak resident size.
void BM_AWG_Full_Size_KE(benchmark::State& state) {
    constexpr uint32_t n = 16 * 0x7FF0;
    const AWG_Model& m = *awg_model(0x1800);
    MY_LOG log;
    log.log_off();
    WAVEFORM g(log);
    setup(g, 0x1800, K_SINE);
    g.wf->data_length = n * m.mux_factor;
    g.Real_Length = g.wf->data_length;
    const long before = peak_rss_kb();
    size_t held = 0;
    for (auto _ : state) {
        AWG_Fast_Words groups;
        std::vector<uint32_t> ram(n);
        groups.prepare(g, m.ram_number, n, g.wf->code);
        for (uint32_t w = 0; w < m.ram_word_loop; ++w) {
            g.high_half_word = static_cast<uint8_t>(w);
            for (uint32_t r = 0; r < m.ram_number; ++r) {
                groups.ram_words(g, r, ram.data());
                benchmark::DoNotOptimize(ram.data());
            }
        }
        held = groups.bytes() + ram.capacity() * sizeof(uint32_t);
    }
    state.counters["words_per_s"] = benchmark::Counter(
        static_cast<double>(n) * m.ram_number * m.ram_word_loop, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["held_MB"] = static_cast<double>(held) / 1e6;
    state.counters["one_pass_set_MB"] = static_cast<double>(n) * m.ram_number * 4 / 1e6;
    state.counters["peak_rss_MB"] = static_cast<double>(peak_rss_kb()) / 1e3;
    state.counters["peak_rss_growth_MB"] = static_cast<double>(peak_rss_kb() - before) / 1e3;
}

}  // namespace

BENCHMARK(BM_AWG_Full_Size_KE)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK(BM_AWG_Words)
    ->ArgsProduct({{0x1000, 0x1400, 0x1800}, {K_SINE, K_PNS, K_SINE_FILTER}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
