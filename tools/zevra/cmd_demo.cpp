// zevra demo: the whole path with no hardware. On the virtual module (an
// AWG_KE with serial number 7 unless ZEVRA_SIM names others; the first
// module listed is used) it lists the bus, binds, shows the categorisation,
// sets the clock, loads the example sine with markers (built into the
// program), downloads it with a progress bar, arms and triggers, reads the
// status back, checks that the module's memory holds exactly the image the
// host computed, and writes demo.svg, the waveform rebuilt from the module's
// memory. Everything is checked before the first file is written; logs and
// demo.svg go to --out DIR.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <zevra/AWG_API.h>

#include "Cli_Command.h"
#include "frontend/Bus_List.h"
#include "frontend/Cli_Steps.h"
#include "frontend/Stop_Signals.h"
#include "frontend/Demo_Steps.h"

namespace zevra_cli {
namespace {

// In Hz; step 3 divides it by 1e6 and prints 2000 MHz.
constexpr double CLOCK = 2.0e9;
constexpr const char* CMD = "zevra demo";

// Filled while the line is parsed and read when the action runs; setup_demo keeps it alive in
// between.
struct Demo_Options {
    std::string out = ".";
    std::string log_dir;  // "": the --out folder
    Verbosity verbosity = Verbosity::Normal;
};

// The folder exists and can be written, or can be created.
bool folder_usable(const std::string& folder, std::string& why) {
    namespace fs = std::filesystem;
    // The error_code overloads report a failure through ec instead of throwing, so the caller gets
    // a message in why.
    std::error_code ec;
    fs::path p = fs::absolute(folder, ec);
    if (ec) {
        why = folder + ": " + ec.message();
        return false;
    }
    // Climbs to the nearest ancestor that exists: for /tmp/a/b with only /tmp present, probe ends
    // at /tmp. That is where the first missing folder would have to be made, and nothing is
    // created here.
    fs::path probe = p;
    while (!probe.empty() && !fs::exists(probe, ec)) probe = probe.parent_path();
    // Catches a path that runs through a plain file, such as /tmp/x/out where /tmp/x is a file.
    if (probe != p && fs::exists(probe, ec) && !fs::is_directory(probe, ec)) {
        why = folder + ": " + probe.string() + " is not a directory";
        return false;
    }
    if (probe == p && !fs::is_directory(p, ec)) {
        why = folder + ": is not a directory";
        return false;
    }
    // Adding an entry to a directory takes both write and search permission.
    if (access(probe.c_str(), W_OK | X_OK) != 0) {
        why = folder + ": cannot write in " + probe.string();
        return false;
    }
    return true;
}

// A private folder holding the built-in example while the demo runs.
struct Example_Folder {
    std::string dir, file;
    ~Example_Folder() {
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
    bool write(std::string& why) {
        std::error_code ec;
        std::string tmpl =
            (std::filesystem::temp_directory_path(ec) / "zevra_demo_XXXXXX").string();
        if (ec || !mkdtemp(tmpl.data())) {
            why = "cannot make a temporary folder for the example";
            return false;
        }
        dir = tmpl;
        file = dir + "/" + MOL::DEMO_EXAMPLE_NAME;
        FILE* f = std::fopen(file.c_str(), "wb");
        const std::string text = MOL::DEMO_EXAMPLE_TEXT;
        const bool ok = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
        if (f) std::fclose(f);
        if (!ok) why = "cannot write " + file;
        return ok;
    }
};

int run_demo(const Demo_Options& o) {
    // Checks, before anything is written.
    uint32_t sn = 0;
    std::string model, why;
    bool usage = false;
    if (!MOL::demo_module(sn, model, why, usage)) {
        if (!why.empty()) error(CMD, why);
        return usage ? EXIT_USAGE : EXIT_FAILED;
    }
    const std::string log_request = o.log_dir.empty() ? o.out : o.log_dir;
    for (const std::string& folder : {o.out, log_request})
        if (!folder_usable(folder, why)) {
            error(CMD, why);
            return EXIT_FAILED;
        }
    if (MOL::DEMO_EXAMPLE_TEXT[0] == '\0') {
        error(CMD, "the program holds no example definition");
        return EXIT_FAILED;
    }

    std::error_code ec;
    std::filesystem::create_directories(o.out, ec);
    const std::string svg = (std::filesystem::path(o.out) / "demo.svg").lexically_normal().string();
    std::string logs;
    Example_Folder example;
    if (!MOL::use_log_folder(log_request, logs, why) || !example.write(why)) {
        error(CMD, why);
        return EXIT_FAILED;
    }
    const bool quiet = o.verbosity == Verbosity::Quiet;
    std::printf("logs go to %s, the plot to %s\n", logs.c_str(), svg.c_str());

    std::printf("\n== 1. the bus\n");
    std::vector<MOL::Bus_Row> rows;
    MOL::bus_rows(rows, why);
    for (const MOL::Bus_Row& r : rows) std::printf("%s\n", MOL::bus_line(r).c_str());

    std::printf("\n== 2. bind AWG_API to SN %u\n", sn);
    std::unique_ptr<MOL::AWG::AWG_API> owned;
    {
        MOL::In_Folder here(logs);
        owned = std::make_unique<MOL::AWG::AWG_API>();
    }
    // A signal stops the demo after the current transfer; the temporary
    // folder of the example goes with the Example_Folder on the way out.
    MOL::Stop_Signals signals;
    auto stopped = [&] {
        const int rc =
            MOL::report_stop(signals, CMD, owned.get(), MOL::stopped_module_state(owned.get()));
        owned.reset();
        MOL::finish_trace();
        return rc;
    };
    owned->set_transfer_watch(signals.watch());
    owned->ini(static_cast<int32_t>(sn));
    owned->set_transfer_watch(signals.watch());
    MOL::AWG::AWG_API& api = *owned;
    if (api.get_firmware_name() == "No Zevra Firmware") {
        error(CMD, "module SN " + std::to_string(sn) + " did not answer");
        return EXIT_FAILED;
    }
    std::printf("firmware %s V%u.%u, device %s cat %u subcat %u aux %u\n",
                api.get_firmware_name().c_str(), api.get_firmware_version(),
                api.get_firmware_subversion(), api.get_device_name().c_str(), api.get_device_cat(),
                api.get_device_subcat(), api.get_device_aux());
    std::printf("categorised as %s (module id 0x%04X), ASIC 0x%X, FPGA %s, %d uPages of %u words\n",
                api.get_module_name_string().c_str(), api.get_module_id(), api.get_version_asic(),
                api.get_is_fpga_exist() ? "present" : "absent", api.get_total_upage(),
                api.get_upage_size());

    std::printf("\n== 3. clock %g Hz\n", CLOCK);
    api.set_Clock_Frequency(CLOCK);
    std::printf("Clock_Frequency reads %g Hz; DAC reference %u mV from the signature for %d MHz\n",
                api.get_Clock_Frequency(), api.get_vref(), static_cast<int>(CLOCK / 1e6));

    std::printf("\n== 4. load %s (built into the program)\n", MOL::DEMO_EXAMPLE_NAME);
    if (!MOL::load_definition(api, example.file, why)) {
        error(CMD, why);
        return EXIT_FAILED;
    }
    std::printf("waveform \"%s\": code %d (%s), %u samples, memory depth %u\n",
                api.get_WF_name(api.current_n).c_str(), api.get_code(), api.style().c_str(),
                api.get_data_length(), api.get_memory_depth());

    std::printf("\n== 5. download\n");
    std::fflush(stdout);  // a pipe sees the step before the download runs
    MOL::AWG::AWG_API* a = &api;
    auto bar = std::make_unique<MOL::Download_Meter>(
        [a] { return unsigned(a->get_download_progress()); }, quiet ? nullptr : stdout);
    api.download();
    bar->finish(api.get_download_progress());
    if (signals.stopped()) return stopped();
    if (!api.get_download_done()) {
        std::fflush(stdout);
        error(CMD, "download failed: " + api.get_download_failure());
        return EXIT_FAILED;
    }
    if (o.verbosity == Verbosity::Verbose)
        std::printf("%llu words in %llu packets\n", static_cast<unsigned long long>(bar->words()),
                    static_cast<unsigned long long>(bar->packets()));

    std::printf("\n== 6. arm and trigger\n");
    api.arm();
    api.set_trigger(true);
    const uint32_t status = api.get_status();
    std::printf("status 0x%02X: %s\n", status, MOL::status_text(status).c_str());

    std::printf("\n== 7. module memory against the host image\n");
    MOL::Demo_Memory mem;
    if (!MOL::demo_compare(api, mem)) {
        error(CMD, "the API object holds no AWG device");
        return EXIT_FAILED;
    }
    const bool same = mem.compared != 0 && mem.differ == 0;
    if (mem.compared == 0)
        std::printf("the host computed no waveform words\n");
    else if (same)
        std::printf(
            "the module holds exactly the image the host computed: %zu words (%u SRAM streams of "
            "%u "
            "addresses) match\n",
            mem.compared, mem.streams, mem.addresses);
    else
        std::printf("MISMATCH: %zu of %zu words differ\n", mem.differ, mem.compared);

    std::printf("\n== 8. demo.svg\n");
    uint64_t samples = 0;
    const std::string title = api.get_WF_name(api.current_n) + ", rebuilt from the module's memory";
    const int plotted = MOL::demo_plot(api, svg, title, samples);
    if (plotted == 0)
        std::printf("wrote %s (%llu samples and their markers rebuilt from %u addresses)\n",
                    svg.c_str(), static_cast<unsigned long long>(samples), mem.addresses);
    else if (plotted == 1)
        std::printf("cannot write %s\n", svg.c_str());
    else
        std::printf("no plot: %s does not pack with six words\n",
                    api.get_module_name_string().c_str());
    if (signals.stopped()) return stopped();
    const uint32_t failed = api.get_transfer_failures();
    if (failed) {
        std::fflush(stdout);
        error(CMD, transfer_failure_text(failed, api.get_last_transfer_error()));
    }
    api.set_transfer_watch({});
    api.Dispose();
    return same && plotted != 1 && failed == 0 ? EXIT_OK : EXIT_FAILED;
}

void setup_demo(CLI::App& app) {
    auto o = std::make_shared<Demo_Options>();
    app.add_option("--out", o->out,
                   "folder for the logs and demo.svg (created when missing; default: the working "
                   "directory)")
        ->type_name("DIR");
    app.add_option("--log-dir", o->log_dir,
                   "folder for the library's logs (default: the --out folder)")
        ->type_name("DIR");
    add_verbosity(app, o->verbosity);
    describe(app, {"zevra demo --out /tmp/demo", "ZEVRA_SIM=AWG_KC:7 zevra demo --quiet"});
    set_action(app, [o] { return run_demo(*o); });
}

// Defines a static object whose constructor adds the command to the list during static
// initialization. Its name contains the line number, so each use in a source file needs its own
// line.
ZEVRA_CLI_COMMAND("demo", "the whole path on the virtual module, ending in demo.svg", setup_demo);

}  // namespace
}  // namespace zevra_cli
