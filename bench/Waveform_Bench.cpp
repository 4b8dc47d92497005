// Sample and memory-word generation rates of the waveform generator.
#include <benchmark/benchmark.h>

#include "files/MODULE_ID.h"
#include "log/MY_LOG.h"
#include "waveform/WAVEFORM.h"

namespace {

using namespace MOL;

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

void samples(benchmark::State& state, Generator& g) {
    uint32_t n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(g.wv.fc(n));
        // n goes back to 0 at data_length, so sample 0xFFFFF is followed by sample 0 and the index
        // stays inside the record however many iterations run.
        if (++n == g.wv.wf->data_length) n = 0;
    }
    state.SetItemsProcessed(state.iterations());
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
    // Copied only after the parameter is set, so that both copies are made from the finished
    // record.
    g.wv.wfa.copy(*g.wv.wf);
    g.wv.wfb.copy(*g.wv.wf);
    g.wv.module_type = module_type;
    uint32_t address = 1, word = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(g.wv.wave_function(word, address));
        // word is the inner counter: with 3 words the (word, address) pairs run (0,1), (1,1),
        // (2,1), (0,2). After address 0x3FFF the walk returns to 1, so address 0 is left out.
        if (++word == ram_words) {
            word = 0;
            if (++address == 0x4000) address = 1;
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("words");
}

void BM_wave_function_AWG_KA(benchmark::State& state) { words(state, AWG_KA, 3); }
void BM_wave_function_AWG_KB(benchmark::State& state) { words(state, AWG_KB, 6); }
void BM_wave_function_AWG_KE(benchmark::State& state) { words(state, AWG_KE, 6); }

BENCHMARK(BM_fc_sine);
BENCHMARK(BM_fc_pns);
BENCHMARK(BM_fc_sine_filter);
BENCHMARK(BM_wave_function_AWG_KA);
BENCHMARK(BM_wave_function_AWG_KB);
BENCHMARK(BM_wave_function_AWG_KE);

}  // namespace
