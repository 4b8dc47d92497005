// Sample and memory-word generation rates of the waveform generator.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Bench_Records.h"
#include "families/awg/AWG_Model.h"
#include "families/awg/AWG_Pass_Words.h"
#include "files/MODULE_ID.h"
#include "log/MY_LOG.h"
#include "waveform/WAVEFORM.h"
#include "waveform/WAVEFORM_Series.h"

namespace {

using namespace MOL;
using namespace MOL::AWG;

// Member order matters: log is constructed before wv, which is handed it, and destroyed after it.
struct Generator {
    MY_LOG log;
    WAVEFORM wv;
    // The comma expression runs log_off() first and then yields log, so logging is already off
    // when the WAVEFORM constructor receives it.
    explicit Generator(uint32_t code) : wv((log.log_off(), log)) {
        wv.wf->code = code;
        wv.wf->delay = 0;
        wv.wf->data_length = 0x100000;
        wv.Real_Length = wv.wf->data_length;
    }
};

// Samples of g's record in pieces of `piece` from fc_series (the fast path)
// that differ from fc's, sample by sample from the record's start (each
// way after ini(), as a download starts).
uint64_t series_mismatches(WAVEFORM& g, uint32_t piece = 1024) {
    const uint32_t code = g.wf->code, length = g.wf->data_length;
    std::vector<uint32_t> fast(length), ref(length);
    g.ini();
    for (uint32_t n = 0; n < length; n += piece)
        g.fc_series(n, length - n < piece ? length - n : piece, code, fast.data() + n);
    g.ini();
    for (uint32_t n = 0; n < length; ++n) ref[n] = g.fc(n, code);
    g.ini();
    uint64_t mismatches = 0;
    for (uint32_t n = 0; n < length; ++n) mismatches += fast[n] != ref[n];
    return mismatches;
}

void samples(benchmark::State& state, Generator& g) {
    uint32_t n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(g.wv.fc(n));
        if (++n == g.wv.wf->data_length) n = 0;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["mismatches"] = static_cast<double>(series_mismatches(g.wv));
    state.SetLabel("samples");
}

void BM_fc_sine(benchmark::State& state) {
    Generator g(AWG::SINE);
    g.wv.wf->para_d[0] = 123.4e6;
    samples(state, g);
}

void BM_fc_pns(benchmark::State& state) {
    Generator g(AWG::PNS);
    // Order 15, default taps, 8 samples per chip.
    uint32_t u[3] = {15, 0, 8};
    double d[3] = {0.1, 0.1, 0.9};
    for (int i = 0; i < 3; ++i) {
        g.wv.wf->para_u[i] = u[i];
        g.wv.wf->para_d[i] = d[i];
    }
    g.wv.ini();
    samples(state, g);
}

void BM_fc_sine_filter(benchmark::State& state) {
    Generator g(AWG::SINE);
    g.wv.wf->para_d[0] = 123.4e6;
    g.wv.filter_on = 1;
    samples(state, g);
}

// Every RAM word of every address in turn, as a download walks them.
void words(benchmark::State& state, uint32_t module_type, uint32_t ram_words) {
    Generator g(AWG::SINE);
    g.wv.wf->para_d[0] = 123.4e6;
    g.wv.wfa.copy(*g.wv.wf);
    g.wv.wfb.copy(*g.wv.wf);
    g.wv.module_type = module_type;
    uint32_t address = 1, word = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(g.wv.wave_function(word, address));
        if (++word == ram_words) {
            word = 0;
            if (++address == 0x4000) address = 1;
        }
    }
    state.SetItemsProcessed(state.iterations());
    // The fast path's words of the first 0x1000 addresses of every RAM
    // against the walk's.
    constexpr uint32_t n = 0x1000;
    const AWG_Model& row = *awg_model(module_type);
    std::vector<uint32_t> ref(static_cast<size_t>(ram_words) * n), got(ref.size());
    g.wv.wf->data_length = n * row.mux_factor;
    g.wv.Real_Length = g.wv.wf->data_length;
    uint64_t mismatches = 0;
    AWG_Fast_Words groups;
    for (uint32_t w = 0; w < row.ram_word_loop; ++w) {
        g.wv.high_half_word = static_cast<uint8_t>(w);
        reference_pass_words(g.wv, ram_words, n, g.wv.wf->code, ref.data());
        if (!groups.prepare(g.wv, ram_words, n, g.wv.wf->code)) {
            state.SkipWithError("no fast path");
            return;
        }
        for (uint32_t r = 0; r < ram_words; ++r)
            groups.ram_words(g.wv, r, got.data() + static_cast<size_t>(r) * n);
        for (size_t i = 0; i < ref.size(); ++i) mismatches += ref[i] != got[i];
    }
    state.counters["mismatches"] = static_cast<double>(mismatches);
    state.SetLabel("words");
}

void BM_wave_function_AWG_KA(benchmark::State& state) {
    words(state, AWG_KA, 3);
}
void BM_wave_function_AWG_KB(benchmark::State& state) {
    words(state, AWG_KB, 6);
}
void BM_wave_function_AWG_KE(benchmark::State& state) {
    words(state, AWG_KE, 6);
}

BENCHMARK(BM_fc_sine);
BENCHMARK(BM_fc_pns);
BENCHMARK(BM_fc_sine_filter);
BENCHMARK(BM_wave_function_AWG_KA);
BENCHMARK(BM_wave_function_AWG_KB);
BENCHMARK(BM_wave_function_AWG_KE);

// ---------------------------------------------------------------- series

// fc_series against fc sample by sample, in samples per second, for the
// codes the AWG download's fast path takes from the series (defined as
// BM_AWG_Words defines them). A long record is walked in pieces of 1024
// samples (one chunk of the nibble-packed type), from its start again
// (after ini(), as a download starts) at its end. Way 0: fc_series, 1: fc
// for every sample, 2: fc_series with the portable kernel only.
enum Series_Kind : int64_t { S_SINE = 0, S_SINE_FILTER = 1, S_PNS = 2, S_QPSK = 3 };
const char* const SERIES_NAMES[] = {"SINE", "SINE+filter", "PNS", "QPSK"};

void series_generator(Generator& g, Series_Kind kind) {
    const uint32_t code = kind == S_PNS    ? uint32_t{AWG::PNS}
                          : kind == S_QPSK ? 110u
                                           : uint32_t{AWG::SINE};
    zevra_bench::define_record(*g.wv.wf, code);
    g.wv.filter_on = kind == S_SINE_FILTER ? 1 : 0;
    g.wv.ini();
}

void BM_fc_series(benchmark::State& state) {
    const Series_Kind kind = static_cast<Series_Kind>(state.range(0));
    const int64_t way = state.range(1);
    const bool one_by_one = way == 1;
    const bool portable = way == 2 && MOL::Series::use_kernels("portable");
    Generator g(AWG::SINE);
    series_generator(g, kind);
    constexpr uint32_t PIECE = 1024;
    std::vector<uint32_t> out(PIECE);
    const uint32_t code = g.wv.wf->code, length = g.wv.wf->data_length;
    uint32_t n = 0;
    for (auto _ : state) {
        if (one_by_one)
            for (uint32_t i = 0; i < PIECE; ++i) out[i] = g.wv.fc(n + i, code);
        else
            g.wv.fc_series(n, PIECE, code, out.data());
        benchmark::DoNotOptimize(out.data());
        n += PIECE;
        if (n >= length) {
            n = 0;
            g.wv.ini();
        }
    }
    state.counters["samples_per_s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * PIECE, benchmark::Counter::kIsRate);
    state.counters["mismatches"] = static_cast<double>(series_mismatches(g.wv, PIECE));
    MOL::Series::use_kernels(nullptr);
    state.SetLabel(std::string(SERIES_NAMES[kind]) + (one_by_one ? " fc"
                                                      : portable ? " fc_series portable"
                                                                 : " fc_series"));
}

void series_args(benchmark::internal::Benchmark* b) {
    for (int64_t k = S_SINE; k <= S_QPSK; ++k)
        for (int64_t way = 0; way < (k <= S_SINE_FILTER ? 3 : 2); ++way) b->Args({k, way});
}

BENCHMARK(BM_fc_series)->Apply(series_args);

}  // namespace

// ---------------------------------------------------------------- the sine kernel

// glibc's vector sine (libmvec): four lanes with AVX2, eight with AVX-512.
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
// Declared with the instruction sets they take their vectors in (clang
// refuses a vector call across differing ones).
extern "C" __attribute__((target("avx2,fma"))) __m256d _ZGVdN4v_sin(__m256d);
extern "C" __attribute__((target("avx512f"))) __m512d _ZGVeN8v_sin(__m512d);

namespace {

constexpr uint32_t SINE_BLOCK = 4096;
constexpr double SINE_D0 = 1.23e8, SINE_CLOCK = 4.0e9;

// The sine's arguments x * d0 / clock * 2 pi of samples x0 .. x0 + n - 1, as
// the generator takes them.
void sine_arguments(double x0, uint32_t n, double* a) {
    for (uint32_t i = 0; i < n; ++i) a[i] = (x0 + i) * SINE_D0 / SINE_CLOCK * 2 * WV_PI;
}

__attribute__((target("avx2,fma"))) void glibc_sin_avx2(const double* a, uint32_t n, double* out) {
    for (uint32_t i = 0; i + 4 <= n; i += 4)
        _mm256_storeu_pd(out + i, _ZGVdN4v_sin(_mm256_loadu_pd(a + i)));
}
__attribute__((target("avx512f"))) void glibc_sin_avx512(const double* a, uint32_t n, double* out) {
    for (uint32_t i = 0; i + 8 <= n; i += 8)
        _mm512_storeu_pd(out + i, _ZGVeN8v_sin(_mm512_loadu_pd(a + i)));
}

// Nanoseconds a sample: way 0 .. k-1 the series kernel sets this processor
// runs (Series::runnable(), the portable one first), then glibc's vector
// sine with AVX2 and with AVX-512, each with the arguments' computation
// (the kernel computes them too). The samples reported differ from std::sin by
// at most max_error.
void BM_sine_kernel(benchmark::State& state) {
    const auto sets = MOL::Series::runnable();
    const size_t way = static_cast<size_t>(state.range(0));
    const bool glibc = way >= sets.size();
    const bool avx512 = way == sets.size() + 1;
    __builtin_cpu_init();
    if (glibc && !(avx512 ? __builtin_cpu_supports("avx512f") : __builtin_cpu_supports("avx2"))) {
        state.SkipWithError("processor without the instructions");
        return;
    }
    std::vector<double> arg(SINE_BLOCK), out(SINE_BLOCK);
    double x0 = 0;
    for (auto _ : state) {
        if (glibc) {
            sine_arguments(x0, SINE_BLOCK, arg.data());
            (avx512 ? glibc_sin_avx512 : glibc_sin_avx2)(arg.data(), SINE_BLOCK, out.data());
        } else {
            sets[way]->values(x0, SINE_D0, SINE_CLOCK, SINE_BLOCK, out.data());
        }
        benchmark::DoNotOptimize(out.data());
        x0 += SINE_BLOCK;
        if (x0 >= 0x800000) x0 = 0;
    }
    sine_arguments(x0, SINE_BLOCK, arg.data());
    if (glibc)
        (avx512 ? glibc_sin_avx512 : glibc_sin_avx2)(arg.data(), SINE_BLOCK, out.data());
    else
        sets[way]->values(x0, SINE_D0, SINE_CLOCK, SINE_BLOCK, out.data());
    double max_error = 0;
    for (uint32_t i = 0; i < SINE_BLOCK; ++i)
        max_error = std::max(max_error, std::fabs(out[i] - std::sin(arg[i])));
    state.counters["max_error"] = max_error;
    state.counters["ns_per_sample"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * SINE_BLOCK,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel(glibc ? (avx512 ? "glibc vector sine, AVX-512" : "glibc vector sine, AVX2")
                         : std::string("series kernel ") + sets[way]->name);
}

void sine_args(benchmark::internal::Benchmark* b) {
    const int64_t sets = static_cast<int64_t>(MOL::Series::runnable().size());
    for (int64_t way = 0; way < sets + 2; ++way) b->Arg(way);
}

BENCHMARK(BM_sine_kernel)->Apply(sine_args);

}  // namespace
#endif
