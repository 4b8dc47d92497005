// zevra download FILE FAMILY SN [--clock HZ] [--page P]: bind, set the
// clock, load the definition file into the current waveform, download it
// with a progress bar, arm, and print the module status. With --samples
// FILE (in FILE's place) the samples of a .npy, .csv or .uda file are
// uploaded (AWG_API::upload) instead of a definition being loaded.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <zevra/AWG_API.h>
#include <zevra/Sample_File.h>

#include "Cli_Command.h"
#include "frontend/Bus_List.h"
#include "frontend/Cli_Steps.h"
#include "frontend/Stop_Signals.h"

namespace zevra_cli {
namespace {

struct Download_Options {
    std::string file, family, sn;
    std::string samples;  // --samples FILE
    double clock = 2.0e9;
    int page = -1;  // -1: leave the page as it is
    std::string log_dir;
    bool json = false;
    Verbosity verbosity = Verbosity::Normal;
};

// The result object of --json: what went to the module and how it ended.
struct Download_Result {
    // Both counts come from the progress meter, not from the API object.
    uint64_t words = 0, packets = 0;
    bool downloaded = false;
    // Stays empty after a successful download, which print_json shows as null.
    std::string download_failure;
    uint32_t status = 0;
    uint32_t failures = 0;
    std::string last_failure;
};

std::string json_or_null(const std::string& text) {
    return text.empty() ? "null" : json_text(text);
}

void print_json(const std::string& file, const Download_Result& r) {
    std::printf(
        "{\"file\": %s, \"words_sent\": %llu, \"packets\": %llu, \"downloaded\": %s, "
        "\"download_failure\": %s, \"status\": %u, \"status_text\": %s, \"failures\": %u, "
        "\"last_failure\": %s}\n",
        json_text(file).c_str(), static_cast<unsigned long long>(r.words),
        static_cast<unsigned long long>(r.packets), r.downloaded ? "true" : "false",
        json_or_null(r.download_failure).c_str(), r.status,
        json_text(MOL::status_text(r.status)).c_str(), r.failures,
        json_or_null(r.last_failure).c_str());
}

// Makes the sample file the current waveform; false with the reason.
bool upload_samples(MOL::AWG::AWG_API& api, const std::string& path, std::string& why) {
    MOL::Sample_File file;
    if (!MOL::read_sample_file_at(path, file, why, api.sample_file_setup())) return false;
    if (api.upload(file)) return true;
    why = path + ": " + api.get_last_error().why;
    return false;
}

int run_download(const Download_Options& o) {
    const char* cmd = "zevra download";
    const bool samples = !o.samples.empty();
    const std::string& input = samples ? o.samples : o.file;
    MOL::Stop_Signals signals;
    // Every refusal before the download: one line on standard error and,
    // with --json, the result object all the same.
    auto refuse = [&](const std::string& why) {
        error(cmd, why);
        if (o.json)
            std::printf("{\"file\": %s, \"downloaded\": false, \"error\": %s}\n",
                        json_text(input).c_str(), json_text(why).c_str());
        return EXIT_FAILED;
    };
    std::string logs, why;
    if (const std::string problem =
            input_file_problem(input, samples ? "sample file" : "waveform definition file");
        !problem.empty())
        return refuse(problem);
    const int32_t sn = static_cast<int32_t>(std::strtol(o.sn.c_str(), nullptr, 0));
    const bool quiet = o.verbosity == Verbosity::Quiet || o.json;
    if (!MOL::use_log_folder(o.log_dir, logs, why)) return refuse(why);
    if (o.verbosity == Verbosity::Verbose) std::printf("logs in %s\n", logs.c_str());
    std::unique_ptr<MOL::AWG::AWG_API> api;
    {
        MOL::In_Folder here(logs);
        api = std::make_unique<MOL::AWG::AWG_API>();
    }
    api->set_transfer_watch(signals.watch());
    api->ini(sn);
    if (api->get_firmware_name() == "No Zevra Firmware") {
        const std::string busy = MOL::busy_note();
        return refuse("no module with serial number " + std::to_string(sn) +
                      (busy.empty() ? "" : " (" + busy + ")"));
    }
    api->set_transfer_watch(signals.watch());  // the bound connection's
    MOL::note_shared_logs(cmd, *api, logs);
    if (!quiet)
        std::printf("bound to %s SN %u\n", api->get_module_name_string().c_str(),
                    api->get_device_sn());
    api->set_Clock_Frequency(o.clock);
    if (samples) {
        if (!upload_samples(*api, o.samples, why)) {
            api->Dispose();
            return refuse(why);
        }
    } else if (!MOL::load_definition(*api, o.file, why)) {
        return refuse(why);
    }
    if (o.page >= 0) {
        const uint64_t errors_before = api->get_last_error().serial;
        api->set_user_page(static_cast<int16_t>(o.page));
        const MOL::API_Error& e = api->get_last_error();
        if (e.serial != errors_before && e.kind == MOL::API_Error_Kind::Refused) {
            const std::string refusal = "--page " + std::to_string(o.page) + ": " + e.why;
            api->Dispose();
            return refuse(refusal);
        }
    }
    if (!quiet)
        std::printf("downloading %s (%u samples) at %g Hz\n", input.c_str(), api->get_data_length(),
                    o.clock);
    std::fflush(stdout);
    MOL::AWG::AWG_API* a = api.get();
    auto meter = std::make_unique<MOL::Download_Meter>(
        [a] { return unsigned(a->get_download_progress()); }, quiet ? nullptr : stdout);
    api->download();
    meter->finish(api->get_download_progress());
    Download_Result r;
    r.words = meter->words();
    r.packets = meter->packets();
    r.downloaded = api->get_download_done() && !signals.stopped();
    if (!r.downloaded) r.download_failure = api->get_download_failure();
    if (r.downloaded) api->arm();  // a failed download is not played
    r.status = api->get_status();
    r.failures = api->get_transfer_failures();
    r.last_failure = api->get_last_transfer_error();
    if (o.verbosity == Verbosity::Verbose) {
        if (!api->Talk.empty()) std::printf("%s\n", api->Talk.c_str());
        if (!api->Talk2.empty()) std::printf("%s\n", api->Talk2.c_str());
    }
    if (o.json)
        print_json(input, r);
    else if (r.downloaded)
        std::printf("status 0x%02X: %s\n", r.status, MOL::status_text(r.status).c_str());
    std::fflush(stdout);
    if (signals.stopped()) {
        const std::string state = MOL::stopped_module_state(api.get());
        api->set_transfer_watch({});
        const int rc = MOL::report_stop(signals, cmd, api.get(), state);
        api->Dispose();
        api.reset();  // the logs close here
        MOL::finish_trace();
        return rc;
    }
    if (!r.downloaded) error(cmd, "download failed: " + r.download_failure);
    if (r.failures) error(cmd, transfer_failure_text(r.failures, r.last_failure));
    api->set_transfer_watch({});
    api->Dispose();
    return r.downloaded && r.failures == 0 ? EXIT_OK : EXIT_FAILED;
}

// FILE and FAMILY are needed words of the usage line, though --samples FILE
// takes FILE's place (the line then holds FAMILY and SN only, which the
// parser has put into FILE and FAMILY: the callback moves them).
class Download_Formatter : public CLI::Formatter {
  public:
    std::string make_option_usage(const CLI::Option* opt) const override {
        if (opt->get_name() == "FILE" || opt->get_name() == "FAMILY") return opt->get_name();
        return CLI::Formatter::make_option_usage(opt);
    }
};

void setup_download(CLI::App& app) {
    auto o = std::make_shared<Download_Options>();
    CLI::Option* file =
        app.add_option("FILE", o->file, "waveform definition file (.wfa); or give --samples FILE")
            ->type_name("FILE");
    CLI::Option* family =
        app.add_option("FAMILY", o->family, "family of the module")->type_name("TEXT:{awg}");
    add_serial_number(app, o->sn);
    CLI::Option* samples =
        app.add_option("--samples", o->samples,
                       "upload the samples of a .npy (1-D integer codes or levels in -1..1), .csv "
                       "(a column of them, markers 0..7 beside it) or .uda file instead of a "
                       "definition FILE")
            ->type_name("FILE");
    CLI::Option* sn = app.get_option("SN");
    CLI::Option* named_sn = app.get_option("--sn");
    app.formatter(std::make_shared<Download_Formatter>());
    // Replaces the SN check add_serial_number set up: runs once the line is
    // parsed, before any action; what it throws is a usage error.
    app.callback([o, file, family, sn, named_sn, samples] {
        if (samples->count()) {
            if (sn->count()) throw CLI::ValidationError("--samples", "takes the place of FILE");
            if (!file->count()) throw CLI::RequiredError("FAMILY");
            if (family->count()) {
                if (named_sn->count()) throw CLI::ExcludesError("SN", "--sn");
                std::string text = o->family;
                const std::string bad = serial_number()(text);
                if (!bad.empty()) throw CLI::ValidationError("SN", bad);
                o->sn = text;
            } else if (!named_sn->count()) {
                throw CLI::RequiredError("SN");
            }
            o->family = o->file;
            o->file.clear();
        } else {
            if (!file->count()) throw CLI::RequiredError("FILE");
            if (!family->count()) throw CLI::RequiredError("FAMILY");
            if (!sn->count() && !named_sn->count()) throw CLI::RequiredError("SN");
        }
        std::string text = o->family;
        const std::string bad = one_of({"awg"}, "family")(text);
        if (!bad.empty()) throw CLI::ValidationError("FAMILY", bad);
    });
    app.add_option("--clock", o->clock, "sample clock in Hz (default 2e9)")->check(clock_hz());
    app.add_option("--page", o->page, "user page to play (default: as the module has it)")
        ->check(CLI::Range(0, 32767))
        ->type_name("P");
    add_log_dir(app, o->log_dir);
    app.add_flag("--json", o->json,
                 "print one JSON result object at the end (file, words_sent, packets, downloaded, "
                 "download_failure, status, status_text, failures, last_failure) instead of the "
                 "progress and "
                 "status lines");
    add_verbosity(app, o->verbosity);
    describe(app, {"zevra download examples/sine_markers.wfa awg 7 --clock 2e9",
                   "zevra download sine.wfa awg 7 --page=2 --json --log-dir .",
                   "zevra download --samples wave.npy awg 7"});
    set_action(app, [o] { return run_download(*o); });
}

ZEVRA_CLI_COMMAND("download", "load a definition file into a module, download it and arm",
                  setup_download);

}  // namespace
}  // namespace zevra_cli
