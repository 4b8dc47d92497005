// zevra samples / words / plot: look at a waveform definition file without a
// module: the samples, the packed memory words of a model, or an SVG picture.
// What they compute is bounded by the largest module memory unless
// --max-samples asks for more.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Cli_Command.h"
#include "frontend/Svg_Plot.h"
#include "frontend/Waveform_View.h"

namespace zevra_cli {
namespace {

enum class Format { Text, Csv, Json };

// Shared by the three commands, each of which registers only the options it uses; the rest keep
// these values. A plot, for example, always has half and aux at 0.
struct Options {
    std::string file;
    std::string output;
    std::string model = "AWG_KA";
    uint32_t first = 0;
    uint32_t count = 0;
    // Tells an explicit --count 0, which lists nothing, from no --count at all, which lists up to
    // the end of the record.
    bool count_given = false;
    uint32_t half = 0;
    uint32_t aux = 0;
    double clock = 2.0e9;
    uint64_t max_samples = 0;  // set from the model table
    std::string format = "text";
};

// Anything other than "csv" or "json" means text; the check in add_format has already refused
// unknown names.
Format format_of(const std::string& f) {
    return f == "csv" ? Format::Csv : f == "json" ? Format::Json : Format::Text;
}

// The options every waveform command has, plus those the command lists.
void add_common(CLI::App& app, Options& o, bool model_required) {
    app.add_option("FILE", o.file, "waveform definition file (.wfa)")
        ->required()
        ->type_name("FILE");
    auto* model =
        app.add_option("--model", o.model,
                       model_required ? "AWG model whose packing is used"
                                      : "AWG model the generator is set up for (default AWG_KA)");
    // The run functions dereference the result of preview_model without a test, so they depend on
    // this check to let through only names from the model table.
    model->check(one_of(MOL::preview_model_names(), "model"));
    if (model_required) model->required();
    app.add_option("--clock", o.clock, "clock in Hz (default 2e9)")->check(clock_hz());
    // The limit comes from the model table, so it is filled in here, in time for the help text
    // below to quote it. A --max-samples on the command line overwrites it later.
    o.max_samples = MOL::largest_memory_samples();
    app.add_option("--max-samples", o.max_samples,
                   "compute at most N samples (default " + std::to_string(o.max_samples) +
                       ", the largest module memory); a larger request is refused")
        ->type_name("N");
}

void add_range(CLI::App& app, Options& o, const char* unit, const char* units) {
    app.add_option("--first", o.first, std::string("first ") + unit + " listed (default 0)")
        ->type_name("N");
    // A callback is used instead of a plain field so that count_given is set along with the value.
    // It captures the options by reference, so they must outlive the parsing.
    app.add_option_function<uint32_t>(
           "--count",
           [&o](const uint32_t& v) {
               o.count = v;
               o.count_given = true;
           },
           std::string("number of ") + units + " listed")
        ->type_name("K");
}

void add_format(CLI::App& app, Options& o) {
    app.add_option("--format", o.format,
                   "text (default), csv or json; csv and json give decimal numbers")
        ->check(one_of({"text", "csv", "json"}, "format"));
}

// Refuses a request of more than max_samples samples.
bool within_bound(const std::string& cmd, uint64_t samples, const Options& o) {
    // The limit itself is still allowed; only a larger request is refused.
    if (samples <= o.max_samples) return true;
    error(cmd, "the request covers " + std::to_string(samples) + " samples, more than " +
                   std::to_string(o.max_samples) +
                   " (the largest module memory); use --count, or --max-samples N to compute more");
    return false;
}

int run_samples(Options& o) {
    const std::string cmd = "zevra samples";
    if (!input_file_ok(cmd, o.file, "waveform definition file")) return EXIT_FAILED;
    MOL::Waveform_View v(o.file, *MOL::preview_model(o.model), 0, o.clock);
    const uint64_t count = o.count_given ? o.count : v.samples_from(o.first);
    // The samples skipped by --first count too: --first 100 --count 10 is a request for 110.
    // Widening to 64 bits before the addition keeps two large 32-bit values from wrapping round to
    // a small sum that would pass.
    if (!within_bound(cmd, uint64_t(o.first) + count, o)) return EXIT_FAILED;
    const Format f = format_of(o.format);
    bool any = false;
    if (f == Format::Csv) std::printf("n,code\n");
    if (f == Format::Json) std::printf("[");
    // The callback prints each sample as it arrives, so no list is built here. Code 2048 appears
    // as 800 in text, which is hexadecimal, and as 2048 in csv and json.
    v.walk_samples(o.first, count, [&](uint32_t n, uint32_t code, uint8_t) {
        if (f == Format::Text)
            std::printf("%u %03X\n", n, code);
        else if (f == Format::Csv)
            std::printf("%u,%u\n", n, code);
        else
            std::printf("%s\n  {\"n\": %u, \"code\": %u}", any ? "," : "", n, code);
        any = true;
    });
    // The separator is printed before each record but the first, so no comma trails. With no
    // samples, the output is a plain [].
    if (f == Format::Json) std::printf("%s]\n", any ? "\n" : "");
    return EXIT_OK;
}

int run_words(Options& o) {
    const std::string cmd = "zevra words";
    if (!input_file_ok(cmd, o.file, "waveform definition file")) return EXIT_FAILED;
    const MOL::Preview_Model& model = *MOL::preview_model(o.model);
    MOL::Waveform_View v(o.file, model, o.aux, o.clock);
    const uint64_t count = o.count_given ? o.count : v.addresses_from(o.first);
    // The limit is in samples but the request is in addresses, hence the multiplication: with 4
    // samples per address, --first 10 --count 2 counts as 48. The check comes before words(),
    // which returns the whole table at once.
    if (!within_bound(cmd, (uint64_t(o.first) + count) * model.samples_per_address, o))
        return EXIT_FAILED;
    const std::vector<uint32_t> table = v.words(o.first, count, o.half);
    const uint32_t per = model.ram_words;
    const Format f = format_of(o.format);
    if (f == Format::Csv) {
        std::printf("address");
        for (uint32_t w = 0; w < per; ++w) std::printf(",w%u", w);
        std::printf("\n");
    }
    if (f == Format::Json) std::printf("[");
    for (uint64_t i = 0; i < count; ++i) {
        const unsigned long long a = o.first + i;
        // The table is flat, with one row of ram_words entries per address. With 6 words per
        // address, the row for i = 2 starts at entry 12. The index counts from --first, while the
        // printed address is absolute.
        const uint32_t* row = &table[static_cast<size_t>(i) * per];
        if (f == Format::Text) {
            std::printf("%06llX", a);
            for (uint32_t w = 0; w < per; ++w) std::printf(" %05X", row[w]);
            std::printf("\n");
        } else if (f == Format::Csv) {
            std::printf("%llu", a);
            for (uint32_t w = 0; w < per; ++w) std::printf(",%u", row[w]);
            std::printf("\n");
        } else {
            std::printf("%s\n  {\"address\": %llu, \"words\": [", i ? "," : "", a);
            for (uint32_t w = 0; w < per; ++w) std::printf("%s%u", w ? ", " : "", row[w]);
            std::printf("]}");
        }
    }
    if (f == Format::Json) std::printf("%s]\n", count ? "\n" : "");
    return EXIT_OK;
}

int run_plot(Options& o) {
    const std::string cmd = "zevra plot";
    if (!input_file_ok(cmd, o.file, "waveform definition file")) return EXIT_FAILED;
    MOL::Waveform_View v(o.file, *MOL::preview_model(o.model), 0, o.clock);
    const uint64_t total = v.samples();
    if (!within_bound(cmd, total, o)) return EXIT_FAILED;
    // Needs the total before the first sample is added, which is why the count is taken and
    // checked above.
    Svg_Plot plot(total);
    v.walk_samples(0, total, [&](uint32_t n, uint32_t code, uint8_t m) {
        // The low three bits of m are the three markers: a value of 5 sets the first and the third
        // and leaves the second clear.
        plot.add(n, code, m & 1, m & 2, m & 4);
    });
    char caption[128];
    // snprintf cuts a caption that is too long for the buffer instead of writing past its end.
    std::snprintf(caption, sizeof caption, " (code %d, %s, %llu samples)", v.code(),
                  o.model.c_str(), static_cast<unsigned long long>(total));
    // The file is written only here, after every sample has been added, so a request refused
    // earlier leaves an existing picture as it was.
    if (!plot.write(o.output, v.name() + caption)) {
        error(cmd, "cannot write " + o.output);
        return EXIT_FAILED;
    }
    return EXIT_OK;
}

void setup_samples(CLI::App& app) {
    auto o = std::make_shared<Options>();
    add_common(app, *o, false);
    add_range(app, *o, "sample", "samples");
    add_format(app, *o);
    describe(app, {"zevra samples examples/sine_markers.wfa --model AWG_KE --count 4",
                   "zevra samples sine.wfa --first=100 --count=10 --format csv"});
    app.footer(app.get_footer() +
               "\n\nText output: one line \"n CCC\" per sample (CCC: the 12-bit DAC code in hex).");
    set_action(app, [o] { return run_samples(*o); });
}

void setup_words(CLI::App& app) {
    auto o = std::make_shared<Options>();
    // The model is required here because the packing into words depends on it; samples and plot
    // fall back to the default model.
    add_common(app, *o, true);
    add_range(app, *o, "address", "addresses");
    // The value goes to words() unchanged, and this check limits it to the two halves.
    app.add_option("--half", o->half, "half of the two-pass models (0 low, 1 high)")
        ->check(CLI::Range(0, 1));
    app.add_option("--aux", o->aux, "device aux value of the model")->type_name("N");
    add_format(app, *o);
    describe(app, {"zevra words examples/sine_markers.wfa --model AWG_KA --count 2",
                   "zevra words sine.wfa --model AWG_KC --half 1 --format json"});
    app.footer(
        app.get_footer() +
        "\n\nBy default the addresses a download writes are listed (the record's samples in whole\n"
        "addresses, rounded up to a multiple of 4). Text output: \"AAAAAA w0 w1 ...\" (hex).\n"
        "On AWG_KC and AWG_KD (two channels sharing the RAMs) a download writes only the\n"
        "RAMs of its channel: channel A leaves w2 and w5 alone, channel B w0 and w3; all\n"
        "columns are listed as the generator computes them.");
    set_action(app, [o] { return run_words(*o); });
}

void setup_plot(CLI::App& app) {
    auto o = std::make_shared<Options>();
    add_common(app, *o, false);
    app.add_option("-o,--output", o->output, "SVG file to write")->required()->type_name("OUT.svg");
    describe(app, {"zevra plot examples/sine_markers.wfa -o sine.svg",
                   "zevra plot sine.wfa --model AWG_KE --output=sine.svg"});
    set_action(app, [o] { return run_plot(*o); });
}

ZEVRA_CLI_COMMAND("samples", "print the DAC code of every sample of a waveform definition file",
                  setup_samples);
ZEVRA_CLI_COMMAND(
    "words",
    "print the packed memory words of every address a download of a definition file writes",
    setup_words);
ZEVRA_CLI_COMMAND("plot", "draw the samples and marker windows of a definition file as SVG",
                  setup_plot);

}  // namespace
}  // namespace zevra_cli
