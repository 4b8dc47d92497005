// zevra download FILE FAMILY SN [--clock HZ] [--page P]: bind, set the
// clock, load the definition file into the current waveform, download it
// with a progress bar, arm, and print the module status.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <zevra/AWG_API.h>

#include "Cli_Command.h"
#include "frontend/Bus_List.h"
#include "frontend/Cli_Steps.h"
#include "frontend/Stop_Signals.h"

namespace zevra_cli {
namespace {

struct Download_Options {
    std::string file, family, sn;
    double clock = 2.0e9;
    int page = -1;  // -1: leave the page as it is
    std::string log_dir;
    bool json = false;
    Verbosity verbosity = Verbosity::Normal;
};

// The result object of --json: what went to the module and how it ended.
struct Download_Result {
    uint64_t words = 0, packets = 0;
    bool downloaded = false;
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

int run_download(const Download_Options& o) {
    const char* cmd = "zevra download";
    MOL::Stop_Signals signals;
    // Every refusal before the download: one line on standard error and,
    // with --json, the result object all the same.
    auto refuse = [&](const std::string& why) {
        error(cmd, why);
        if (o.json)
            std::printf("{\"file\": %s, \"downloaded\": false, \"error\": %s}\n",
                        json_text(o.file).c_str(), json_text(why).c_str());
        return EXIT_FAILED;
    };
    std::string logs, why;
    if (const std::string problem = input_file_problem(o.file, "waveform definition file");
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
    if (!quiet)
        std::printf("bound to %s SN %u\n", api->get_module_name_string().c_str(),
                    api->get_device_sn());
    api->set_Clock_Frequency(o.clock);
    if (!MOL::load_definition(*api, o.file, why)) return refuse(why);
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
        std::printf("downloading %s (%u samples) at %g Hz\n", o.file.c_str(),
                    api->get_data_length(), o.clock);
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
        print_json(o.file, r);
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

void setup_download(CLI::App& app) {
    auto o = std::make_shared<Download_Options>();
    app.add_option("FILE", o->file, "waveform definition file (.wfa)")
        ->required()
        ->type_name("FILE");
    app.add_option("FAMILY", o->family, "family of the module")
        ->required()
        ->check(one_of({"awg"}, "family"));
    add_serial_number(app, o->sn);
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
                   "zevra download sine.wfa awg 7 --page=2 --json --log-dir ."});
    set_action(app, [o] { return run_download(*o); });
}

ZEVRA_CLI_COMMAND("download", "load a definition file into a module, download it and arm",
                  setup_download);

}  // namespace
}  // namespace zevra_cli
