// zevra samples / words / plot: look at a waveform definition file without a
// module. The file is read into a record, the generator is set up for the
// chosen model the way the AWG API sets it up after categorising a module,
// and the samples, the packed memory words or an SVG picture are produced.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Cli_Command.h"
#include "Svg_Plot.h"
#include "files/MODULE_ID.h"
#include "log/MY_LOG.h"
#include "waveform/WAVEFORM.h"
#include "waveform/WF.h"

namespace zevra_cli {
namespace {

// What the AWG API sets per model: module id, samples per memory address
// (mux factor), the generator's word_per_address, the RAM words per address,
// the number of passes, and the sample clock as a multiple of the clock.
struct Model {
    const char* name;
    uint32_t module_type;
    uint32_t samples_per_address;
    int16_t word_per_address;
    uint32_t ram_words;
    uint32_t passes;
    double clock_factor;
};

constexpr Model MODELS[] = {
    {"AWG_KA", MOL::AWG_KA, 4, 16, 3, 1, 1.0},
    {"AWG", 1, 4, 16, 3, 1, 1.0},
    {"AWG_PID102", 2, 4, 16, 3, 1, 1.0},
    {"AWG_KB", MOL::AWG_KB, 8, 64, 6, 1, 1.0},
    {"AWG_KC", MOL::AWG_KC, 8, 32, 6, 2, 1.0},
    {"AWG_KD", MOL::AWG_KD, 4, 16, 6, 1, 1.0},
    {"AWG_KE", MOL::AWG_KE, 16, 64, 6, 2, 2.0},
    {"DWG_KB_T", MOL::DWG_KB_T, 16, 64, 6, 2, 1.0},
    {"DWG_KB_Tester", MOL::DWG_KB_T, 16, 64, 6, 2, 1.0},
};

const Model* find_model(const std::string& name) {
    for (const Model& m : MODELS)
        if (name == m.name) return &m;
    return nullptr;
}

std::string model_names() {
    std::string out;
    for (const Model& m : MODELS) out += std::string(out.empty() ? "" : ", ") + m.name;
    return out;
}

bool parse_u32(const std::string& text, uint32_t* out) {
    if (text.empty()) return false;
    char* end = nullptr;
    unsigned long long v = std::strtoull(text.c_str(), &end, 0);
    if (!end || *end || v > 0xFFFFFFFFull) return false;
    *out = static_cast<uint32_t>(v);
    return true;
}

bool parse_double(const std::string& text, double* out) {
    if (text.empty()) return false;
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    if (!end || *end) return false;
    *out = v;
    return true;
}

struct Options {
    std::string file;
    std::string output;
    const Model* model = &MODELS[0];
    bool model_given = false;
    uint32_t first = 0;
    uint32_t count = 0;
    bool count_given = false;
    uint32_t half = 0;
    uint32_t aux = 0;
    double clock = 2.0e9;
};

// Parses FILE and the options a command accepts ("model first count clock
// half aux output"); prints the problem and returns false on a bad line.
bool parse_options(const char* command, const std::vector<std::string>& args, const char* accepted,
                   Options* o) {
    auto accepts = [accepted](const char* option) { return std::strstr(accepted, option) != nullptr; };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string* v) {
            if (i + 1 >= args.size()) return false;
            *v = args[++i];
            return true;
        };
        std::string v;
        bool ok = true;
        if (a == "--model" && accepts("model")) {
            ok = value(&v);
            o->model = ok ? find_model(v) : nullptr;
            if (ok && !o->model) {
                std::fprintf(stderr, "zevra %s: unknown model '%s' (one of %s)\n", command, v.c_str(),
                             model_names().c_str());
                return false;
            }
            o->model_given = true;
        } else if (a == "--first" && accepts("first")) {
            ok = value(&v) && parse_u32(v, &o->first);
        } else if (a == "--count" && accepts("count")) {
            ok = value(&v) && parse_u32(v, &o->count);
            o->count_given = true;
        } else if (a == "--clock" && accepts("clock")) {
            ok = value(&v) && parse_double(v, &o->clock) && o->clock > 0;
        } else if (a == "--half" && accepts("half")) {
            ok = value(&v) && parse_u32(v, &o->half) && o->half <= 1;
        } else if (a == "--aux" && accepts("aux")) {
            ok = value(&v) && parse_u32(v, &o->aux);
        } else if (a == "-o" && accepts("output")) {
            ok = value(&v);
            o->output = v;
        } else if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "zevra %s: unknown option '%s'\n", command, a.c_str());
            return false;
        } else if (o->file.empty()) {
            o->file = a;
        } else {
            std::fprintf(stderr, "zevra %s: unexpected argument '%s'\n", command, a.c_str());
            return false;
        }
        if (!ok) {
            std::fprintf(stderr, "zevra %s: bad or missing value for %s\n", command, a.c_str());
            return false;
        }
    }
    if (o->file.empty()) {
        std::fprintf(stderr, "zevra %s: no definition file given\n", command);
        return false;
    }
    FILE* probe = std::fopen(o->file.c_str(), "r");
    if (!probe) {
        std::fprintf(stderr, "zevra %s: cannot open %s\n", command, o->file.c_str());
        return false;
    }
    std::fclose(probe);
    return true;
}

// The generator set up for the model with the file's record as the working
// definition and as both channel records.
struct Setup {
    MOL::MY_LOG log;
    MOL::WAVEFORM wv;
    MOL::Waveform::WF record;

    explicit Setup(const Options& o) : wv((log.log_off(), log)) {
        record.set_filename(o.file.c_str());
        record.analyze();
        *wv.wf = record;
        wv.wfa = record;
        wv.wfa.ch = 0;
        wv.wfb = record;
        wv.wfb.ch = 1;
        wv.module_type = o.model->module_type;
        wv.device_aux = o.aux;
        wv.word_per_address = o.model->word_per_address;
        wv.Clock = o.clock;
        wv.Clock_sample = o.clock * o.model->clock_factor;
        wv.Real_Length = record.data_length;
    }
    uint64_t samples() const { return static_cast<uint64_t>(record.delay) + record.data_length; }
};

// Samples in increasing order from 0 (the pseudo-noise generators only move
// forward), of which [first, first + count) are handed to out.
template <typename Out>
void generate(Setup& s, uint64_t first, uint64_t count, Out out) {
    s.wv.op |= MOL::WV_OP_PNS_RESTART;
    s.wv.ini();
    const uint64_t end = first + count;
    for (uint64_t n = 0; n < end && n <= 0xFFFFFFFFull; ++n) {
        uint32_t code = s.wv.fc(static_cast<uint32_t>(n));
        if (n >= first) out(static_cast<uint32_t>(n), code);
    }
}

int cmd_samples(const std::vector<std::string>& args) {
    Options o;
    if (!parse_options("samples", args, "model first count clock", &o)) return 2;
    Setup s(o);
    uint64_t count = o.count_given ? o.count : s.samples();
    generate(s, o.first, count, [](uint32_t n, uint32_t code) { std::printf("%u %03X\n", n, code); });
    return 0;
}

int cmd_words(const std::vector<std::string>& args) {
    Options o;
    if (!parse_options("words", args, "model first count clock half aux", &o)) return 2;
    if (!o.model_given) {
        std::fprintf(stderr, "zevra words: --model is required (one of %s)\n", model_names().c_str());
        return 2;
    }
    Setup s(o);
    const uint32_t per_address = o.model->samples_per_address;
    const uint64_t addresses = (s.samples() + per_address - 1) / per_address;
    const uint64_t count = o.count_given ? o.count : (addresses > o.first ? addresses - o.first : 0);
    if (count > (1u << 26)) {
        std::fprintf(stderr, "zevra words: %llu addresses are more than this command lists at once\n",
                     static_cast<unsigned long long>(count));
        return 2;
    }
    s.wv.high_half_word = static_cast<uint8_t>(o.half);
    // Each RAM word is walked over the addresses from 0, as a download does.
    const uint32_t words = o.model->ram_words;
    std::vector<uint32_t> table(static_cast<size_t>(count) * words);
    for (uint32_t w = 0; w < words; ++w) {
        s.wv.op |= MOL::WV_OP_PNS_RESTART;
        for (uint64_t a = 0; a < o.first + count && a <= 0xFFFFFFFFull; ++a) {
            uint32_t word = s.wv.wave_function(w, static_cast<uint32_t>(a));
            if (a >= o.first) table[static_cast<size_t>(a - o.first) * words + w] = word;
        }
    }
    for (uint64_t i = 0; i < count; ++i) {
        std::printf("%06llX", static_cast<unsigned long long>(o.first + i));
        for (uint32_t w = 0; w < words; ++w) std::printf(" %05X", table[static_cast<size_t>(i) * words + w]);
        std::printf("\n");
    }
    return 0;
}

// ---------------------------------------------------------------- plot

int cmd_plot(const std::vector<std::string>& args) {
    Options o;
    if (!parse_options("plot", args, "model clock output", &o)) return 2;
    if (o.output.empty()) {
        std::fprintf(stderr, "zevra plot: no output file given (-o OUT.svg)\n");
        return 2;
    }
    Setup s(o);
    const uint64_t total = s.samples();
    Svg_Plot plot(total);
    generate(s, 0, total, [&](uint32_t n, uint32_t code) {
        plot.add(n, code, s.wv.marker(n), s.wv.marker2(n), s.wv.marker3(n));
    });
    char caption[128];
    std::snprintf(caption, sizeof caption, " (code %d, %s, %llu samples)", static_cast<int32_t>(s.record.code),
                  o.model->name, static_cast<unsigned long long>(total));
    if (!plot.write(o.output, std::string(s.record.name ? s.record.name : "") + caption)) {
        std::fprintf(stderr, "zevra plot: cannot write %s\n", o.output.c_str());
        return 1;
    }
    return 0;
}

ZEVRA_CLI_COMMAND("samples", "FILE [--model NAME] [--first N] [--count K] [--clock HZ]",
                  "print the DAC code of every sample of a waveform definition file", cmd_samples);
ZEVRA_CLI_COMMAND("words", "FILE --model NAME [--first A] [--count K] [--half 0|1] [--aux N]",
                  "print the packed memory words of a waveform definition file", cmd_words);
ZEVRA_CLI_COMMAND("plot", "FILE [--model NAME] -o OUT.svg",
                  "draw the samples and marker windows of a definition file as SVG", cmd_plot);

}  // namespace
}  // namespace zevra_cli
