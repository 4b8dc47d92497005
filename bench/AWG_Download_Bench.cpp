// RAM words per second of the AWG download's word production and of whole
// downloads through the virtual module.
//
// BM_AWG_Words: the straightforward walk (wave_function per RAM and address)
// and the fast path (one sample group per address for every RAM and pass)
// side by side on the same record, every AWG model and packing with SINE,
// PNS, QPSK and SINE with the inverse-sinc filter; both produce every pass
// and RAM of a record of 0x1000 addresses per RAM, and their words are
// compared (mismatches must be 0).
//
// BM_AWG_Download: a full-size download (one user page over all 16 uPages)
// of a SINE record into a virtual AWG_KE or AWG_KB, through the whole API
// (categorisation, prelude, user pages, packets, the virtual module's
// memory), with the fast paths and with every fast path off (the one switch,
// as ZEVRA_FAST_PATHS=0 starts a process), words per second and the ratio to the 13.3 M
// 24-bit words per second that USB 2.0 bulk carries in practice.
//
// BM_AWG_Full_Size_KE: the fast path alone on a full-size AWG_KE record,
// with the bytes it holds and the process's peak resident size.
//
// BM_Plane_Store: the bit-plane store of a full-size AWG_KE record (0x7FF00
// addresses of 16 codes) with each set of the store this processor runs
// (Plane_Store::sets().runnable(), the reference first), ms per record, its bytes
// compared with the reference's.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Bench_Records.h"
#include "families/awg/AWG_API.h"
#include "frontend/Cli_Steps.h"
#include "families/awg/AWG_Model.h"
#include "families/awg/AWG_Pass_Words.h"
#include "families/awg/AWG_Plane_Store.h"
#include "families/awg/Sim_AWG.h"
#include "families/shared/AWG_Words.h"
#include "files/Fast_Paths.h"
#include "log/MY_LOG.h"
#include "sim/Sim.h"
#include "sim/Sim_SRAM.h"
#include "waveform/WAVEFORM.h"

using namespace MOL;
using namespace MOL::AWG;

namespace {

constexpr uint32_t ADDRESSES = 0x1000;
constexpr double USB_WORDS_PER_S = 13.3e6;

enum Kind : int64_t { K_SINE = 0, K_PNS = 1, K_QPSK = 2, K_SINE_FILTER = 3 };
const char* const KIND_NAMES[] = {"SINE", "PNS", "QPSK", "SINE+filter"};

// Every packing: the six AWG models, the unnamed three-word type 1, the
// nibble-packed type 2 (one RAM, the run-control default) and AWG_KC with
// AUX code 1 (its v1 wiring).
struct Bench_Model {
    const char* name;
    uint32_t id, aux, rams;
};
const Bench_Model MODELS[] = {
    {"AWG_KA", 0x1000, 0, 3}, {"AWG type 1", 0x0001, 0, 3}, {"AWG type 2", 0x0002, 0, 1},
    {"AWG_KB", 0x1400, 0, 6}, {"AWG_KC", 0x1600, 0, 6},     {"AWG_KC aux 1", 0x1600, 1, 6},
    {"AWG_KD", 0x1700, 0, 6}, {"AWG_KE", 0x1800, 0, 6},     {"DWG_KB_Tester", 0x2200, 0, 6},
};

void define(Waveform::WF& wf, Kind kind, uint32_t length, uint8_t ch) {
    wf.data_length = length;
    wf.delay = 0;
    wf.ch = ch;
    const uint32_t code = kind == K_PNS    ? uint32_t{AWG::PNS}
                          : kind == K_QPSK ? 110u
                                           : uint32_t{AWG::SINE};
    zevra_bench::define_record(wf, code);
}

void setup(WAVEFORM& g, const Bench_Model& m, Kind kind) {
    const AWG_Model* row = awg_model(m.id);
    g.module_type = m.id;
    g.device_aux = m.aux;
    const uint32_t length = ADDRESSES * row->mux_factor;
    define(*g.wf, kind, length, 0);
    define(g.wfa, kind, length, 0);
    define(g.wfb, kind, length, 1);
    g.filter_on = kind == K_SINE_FILTER ? 1 : 0;
    g.Real_Length = length;
}

void BM_AWG_Words(benchmark::State& state) {
    const Bench_Model& m = MODELS[state.range(0)];
    const Kind kind = static_cast<Kind>(state.range(1));
    const AWG_Model& row = *awg_model(m.id);
    MY_LOG log;
    log.log_off();
    WAVEFORM walk(log), fast(log);
    setup(walk, m, kind);
    setup(fast, m, kind);
    const size_t per_pass = static_cast<size_t>(m.rams) * ADDRESSES;
    std::vector<uint32_t> ref(per_pass * row.ram_word_loop), got(per_pass * row.ram_word_loop);
    AWG_Fast_Words groups;
    double walk_s = 0, fast_s = 0;
    uint64_t mismatches = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        for (uint32_t w = 0; w < row.ram_word_loop; ++w) {
            walk.high_half_word = static_cast<uint8_t>(w);
            reference_pass_words(walk, m.rams, ADDRESSES, walk.wf->code, ref.data() + w * per_pass);
        }
        auto t1 = std::chrono::steady_clock::now();
        if (!groups.prepare(fast, m.rams, ADDRESSES, fast.wf->code)) {
            state.SkipWithError("no fast path");
            return;
        }
        for (uint32_t w = 0; w < row.ram_word_loop; ++w) {
            fast.high_half_word = static_cast<uint8_t>(w);
            for (uint32_t r = 0; r < m.rams; ++r)
                groups.ram_words(fast, r,
                                 got.data() + w * per_pass + static_cast<size_t>(r) * ADDRESSES);
        }
        groups.release();
        auto t2 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(got.data());
        for (size_t i = 0; i < ref.size(); ++i) mismatches += ref[i] != got[i];
        const double f = std::chrono::duration<double>(t2 - t1).count();
        walk_s += std::chrono::duration<double>(t1 - t0).count();
        fast_s += f;
        state.SetIterationTime(f);
    }
    const double words = static_cast<double>(state.iterations()) * static_cast<double>(ref.size());
    state.counters["walk_words_per_s"] = words / walk_s;
    state.counters["fast_words_per_s"] = words / fast_s;
    state.counters["fast_vs_walk"] = walk_s / fast_s;
    state.counters["fast_vs_usb"] = words / fast_s / USB_WORDS_PER_S;
    state.counters["mismatches"] = static_cast<double>(mismatches);
    state.SetLabel(std::string(m.name) + " " + KIND_NAMES[kind]);
}

void words_args(benchmark::internal::Benchmark* b) {
    for (int64_t m = 0; m < static_cast<int64_t>(sizeof MODELS / sizeof MODELS[0]); ++m)
        for (int64_t k = K_SINE; k <= K_SINE_FILTER; ++k) b->Args({m, k});
}

// ---------------------------------------------------------------- whole downloads

// A scratch folder for the API's logs and the definition file, removed at
// the end.
struct Scratch {
    std::filesystem::path dir, previous;
    Scratch() {
        previous = std::filesystem::current_path();
        char name[] = "/tmp/zevra_bench_XXXXXX";
        dir = mkdtemp(name) != nullptr ? std::filesystem::path(name)
                                       : std::filesystem::temp_directory_path();
        std::filesystem::current_path(dir);
    }
    ~Scratch() {
        std::filesystem::current_path(previous);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

// Every word of every pass and RAM the virtual module holds after a
// download of `addresses` addresses.
std::vector<uint32_t> module_memory(int32_t sn, const AWG_Model& row, uint32_t addresses) {
    std::vector<uint32_t> out;
    Sim::Virtual_Module* vm = Sim::find(static_cast<uint32_t>(sn));
    if (vm == nullptr) return out;
    const Sim::Sim_SRAM& s = vm->state<Sim::Sim_SRAM>();
    out.reserve(static_cast<size_t>(addresses) * row.ram_number * row.ram_word_loop);
    for (uint32_t p = 0; p < row.ram_word_loop; ++p)
        for (uint32_t r = 0; r < row.ram_number; ++r)
            for (uint32_t a = 0; a < addresses; ++a)
                out.push_back(row.ram_word_loop < 2 ? s.word(static_cast<int>(r), a)
                                                    : vm->state<Sim::Sim_AWG>().half_word(
                                                          s, p >= 1, static_cast<int>(r), a));
    return out;
}

// Seconds of one download of the record in `file`, with the fast path or the
// walk, the words it wrote and (when memory is not null) what the module
// holds after it.
double timed_download(const char* entry, int32_t sn, const std::string& file, bool fast,
                      double* words, std::vector<uint32_t>* memory = nullptr,
                      uint32_t module_id = 0) {
    const MOL::Fast_Paths_Scope path(fast);
    Sim::configure(entry);
    double seconds = 0;
    {
        AWG_API api;
        api.ini(sn);
        // A module type no identity names (the nibble-packed type 2) is set
        // after binding, as a client may.
        if (module_id != 0) api.set_module_id(module_id);
        std::string why;
        if (!load_definition(api, file, why)) return -1;
        const auto t0 = std::chrono::steady_clock::now();
        api.download();
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (!api.get_download_done()) seconds = -1;
        const uint32_t id = api.get_module_id();
        const AWG_Model* row = awg_model(id);
        const uint32_t addresses =
            row != nullptr
                ? static_cast<uint32_t>(waveform_padding(api.get_data_length(), 0, row->mux_factor))
                : 0;
        *words = row != nullptr
                     ? static_cast<double>(addresses) * row->ram_number * row->ram_word_loop
                     : 0;
        if (memory != nullptr && row != nullptr) *memory = module_memory(sn, *row, addresses);
        api.Dispose();
    }
    Sim::reset();
    return seconds;
}

void BM_AWG_Download(benchmark::State& state) {
    const bool ke = state.range(0) == 0, type2 = state.range(0) == 2;
    // One user page over all 16 uPages of the model's memory.
    const uint32_t samples = ke ? 16u * 0x7FF0u * 16u : 16u * 0xFFF0u * (type2 ? 4u : 8u);
    Scratch scratch;
    char text[160];
    std::snprintf(
        text, sizeof text,
        "NAME=Bench sine\nWAVEFORM_CODE=1\nDATALENGTH=%X\nDELAY=0\nPARA_N_D=1\nPARA_D0=1.23E8\n",
        samples);
    const std::string file = "bench.wfa";
    if (FILE* f = std::fopen(file.c_str(), "w")) {
        std::fputs(text, f);
        std::fclose(f);
    }
    const char* entry = ke ? "AWG_KE:7" : type2 ? "AWG_KA:7" : "AWG_KB:7";
    const uint32_t module_id = type2 ? 0x0002 : 0;
    double fast_s = 0, walk_s = 0, words = 0;
    uint64_t mismatches = 0;
    std::vector<uint32_t> fast_memory, walk_memory;
    for (auto _ : state) {
        const double f = timed_download(entry, 7, file, true, &words, &fast_memory, module_id);
        const double w = timed_download(entry, 7, file, false, &words, &walk_memory, module_id);
        if (f <= 0 || w <= 0 || fast_memory.empty()) {
            state.SkipWithError("download failed");
            return;
        }
        // What the module holds after the fast download against the walk's.
        mismatches += fast_memory.size() != walk_memory.size() ? fast_memory.size() : 0;
        for (size_t i = 0; i < fast_memory.size() && i < walk_memory.size(); ++i)
            mismatches += fast_memory[i] != walk_memory[i];
        fast_s += f;
        walk_s += w;
        state.SetIterationTime(f);
    }
    const double n = static_cast<double>(state.iterations()) * words;
    state.counters["words"] = words;
    state.counters["fast_words_per_s"] = n / fast_s;
    state.counters["walk_words_per_s"] = n / walk_s;
    state.counters["fast_vs_usb"] = n / fast_s / USB_WORDS_PER_S;
    state.counters["walk_vs_usb"] = n / walk_s / USB_WORDS_PER_S;
    state.counters["mismatches"] = static_cast<double>(mismatches);
    state.SetLabel(ke      ? "AWG_KE SINE full size"
                   : type2 ? "AWG type 2 SINE full size"
                           : "AWG_KB SINE full size");
}

// ---------------------------------------------------------------- memory

long peak_rss_kb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// A full-size AWG_KE download's words (one user page over all 16 uPages of
// 0x7FF0 words: 0x7FF00 addresses, 8,384,512 samples) through the fast path,
// a block of one RAM's words at a time as the download streams them.
void BM_AWG_Full_Size_KE(benchmark::State& state) {
    constexpr uint32_t n = 16 * 0x7FF0;
    constexpr uint32_t block = 4096;
    const AWG_Model& m = *awg_model(0x1800);
    MY_LOG log;
    log.log_off();
    WAVEFORM g(log);
    g.module_type = 0x1800;
    define(*g.wf, K_SINE, n * m.mux_factor, 0);
    g.Real_Length = g.wf->data_length;
    const long before = peak_rss_kb();
    size_t held = 0;
    bool large_pages = false;
    for (auto _ : state) {
        AWG_Fast_Words groups;
        std::vector<uint32_t> words(block);
        groups.prepare(g, m.ram_number, n, g.wf->code);
        for (uint32_t w = 0; w < m.ram_word_loop; ++w) {
            g.high_half_word = static_cast<uint8_t>(w);
            for (uint32_t r = 0; r < m.ram_number; ++r)
                for (uint32_t a = 0; a < n; a += block) {
                    groups.ram_words(g, r, a, n - a < block ? n - a : block, words.data());
                    benchmark::DoNotOptimize(words.data());
                }
        }
        held = groups.bytes() + words.capacity() * sizeof(uint32_t);
        large_pages = groups.on_large_pages();
    }
    state.counters["words_per_s"] =
        benchmark::Counter(static_cast<double>(n) * m.ram_number * m.ram_word_loop,
                           benchmark::Counter::kIsIterationInvariantRate);
    state.counters["held_MB"] = static_cast<double>(held) / 1e6;
    state.counters["on_2MiB_pages"] = large_pages ? 1 : 0;
    state.counters["one_pass_set_MB"] = static_cast<double>(n) * m.ram_number * 4 / 1e6;
    state.counters["peak_rss_MB"] = static_cast<double>(peak_rss_kb()) / 1e3;
    state.counters["peak_rss_growth_MB"] = static_cast<double>(peak_rss_kb() - before) / 1e3;
    // Every word of every pass against the walk's (after the figures above:
    // the walk's words are held a pass at a time).
    WAVEFORM walk(log);
    walk.module_type = 0x1800;
    define(*walk.wf, K_SINE, n * m.mux_factor, 0);
    walk.Real_Length = walk.wf->data_length;
    std::vector<uint32_t> ref(static_cast<size_t>(n) * m.ram_number), got(n);
    AWG_Fast_Words groups;
    groups.prepare(g, m.ram_number, n, g.wf->code);
    uint64_t mismatches = 0;
    for (uint32_t w = 0; w < m.ram_word_loop; ++w) {
        g.high_half_word = walk.high_half_word = static_cast<uint8_t>(w);
        reference_pass_words(walk, m.ram_number, n, walk.wf->code, ref.data());
        for (uint32_t r = 0; r < m.ram_number; ++r) {
            groups.ram_words(g, r, got.data());
            for (uint32_t a = 0; a < n; ++a)
                mismatches += got[a] != ref[static_cast<size_t>(r) * n + a];
        }
    }
    state.counters["mismatches"] = static_cast<double>(mismatches);
}

// ---------------------------------------------------------------- bit-plane store

// The store of every address's codes as the fast words' prepare makes it: a
// chunk of 256 addresses' codes at a time (the chunk the series fills, here
// random codes), into the record's plane bytes.
void plane_store(const Plane_Store::Kernels& k, const std::vector<uint32_t>& chunk,
                 const uint32_t* mask, uint32_t n, uint8_t* out) {
    constexpr uint32_t samples = 16, chunk_addresses = 256;
    constexpr size_t stride = samples * 3 / 2;
    for (uint32_t a0 = 0; a0 < n; a0 += chunk_addresses)
        k.store(chunk.data(), mask, samples, n - a0 < chunk_addresses ? n - a0 : chunk_addresses,
                out + stride * a0, stride);
}

void BM_Plane_Store(benchmark::State& state) {
    const auto sets = Plane_Store::sets().runnable();
    if (static_cast<size_t>(state.range(0)) >= sets.size()) {
        state.SkipWithError("this processor does not run the set");
        return;
    }
    const Plane_Store::Kernels& k = *sets[static_cast<size_t>(state.range(0))];
    constexpr uint32_t n = 16 * 0x7FF0;
    std::vector<uint32_t> chunk(256 * 16);
    uint32_t seed = 12345;
    for (uint32_t& c : chunk) c = (seed = seed * 1103515245u + 12345u) >> 20;
    uint32_t mask[16];
    for (uint32_t& m : mask) m = 0xFFF;
    std::vector<uint8_t> out(static_cast<size_t>(n) * 24), want(out.size());
    for (auto _ : state) {
        plane_store(k, chunk, mask, n, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    plane_store(*sets.front(), chunk, mask, n, want.data());
    uint64_t mismatches = 0;
    for (size_t i = 0; i < out.size(); ++i) mismatches += out[i] != want[i];
    state.counters["mismatches"] = static_cast<double>(mismatches);
    state.counters["MB"] = static_cast<double>(out.size()) / 1e6;
    state.SetLabel(std::string(k.name) +
                   (&k == &Plane_Store::sets().preferred() ? " (the choice)" : ""));
}

}  // namespace

BENCHMARK(BM_Plane_Store)
    ->DenseRange(0, 2)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_AWG_Full_Size_KE)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK(BM_AWG_Words)
    ->Apply(words_args)
    ->UseManualTime()
    ->Iterations(2)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_AWG_Download)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
