// zevra firmware: load Intel HEX firmware into a module's RAM (through the
// loader "downloader.hex" in the current directory) and print the
// information block of a boot-memory image.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Cli_Command.h"
#include "frontend/Cli_Steps.h"
#include "frontend/Firmware_Steps.h"
#include "frontend/Stop_Signals.h"

namespace zevra_cli {
namespace {

int firmware_info(const std::string& image) {
    // A missing image is the information block's own message; a directory
    // or an unreadable file is refused here.
    std::error_code ec;
    if (std::filesystem::exists(image, ec) &&
        !input_file_ok("zevra firmware info", image, "firmware image"))
        return 1;
    std::string text, why;
    if (!MOL::firmware_info_text(image, text, why)) {
        error("zevra firmware info", why);
        return 1;
    }
    std::fputs(text.c_str(), stdout);
    return 0;
}

struct Load_Options {
    std::string file;
    std::string sn;
    uint32_t pid = 0x100;
    std::string log_dir;
    Verbosity verbosity = Verbosity::Normal;
};

int firmware_load(const Load_Options& o) {
    const char* cmd = "zevra firmware load";
    if (!input_file_ok(cmd, o.file, "Intel HEX file")) return 1;
    const uint32_t sn = static_cast<uint32_t>(std::strtoul(o.sn.c_str(), nullptr, 0));
    const uint32_t pid = o.pid;
    const std::string& file = o.file;
    std::string logs, why;
    if (!MOL::use_log_folder(o.log_dir, logs, why)) {
        error(cmd, why);
        return 1;
    }
    if (o.verbosity == Verbosity::Verbose) std::printf("logs in %s\n", logs.c_str());
    MOL::Stop_Signals signals;
    MOL::Firmware_Loaded loaded;
    const bool ok =
        MOL::firmware_load(pid, sn, file, o.verbosity == Verbosity::Quiet, loaded, &signals);
    if (!loaded.stopped.empty()) {
        const int rc = MOL::report_stop(signals, cmd, nullptr, loaded.stopped);
        MOL::finish_trace();
        return rc;
    }
    if (!ok) {
        std::fflush(stdout);  // what the installer printed comes first
        std::fprintf(
            stderr,
            "firmware load failed: module PID %04X SN %u (see %s and zevra_firmware.log in %s)\n",
            pid, sn, MOL::firmware_log_name(), logs.c_str());
        return 1;
    }
    std::printf("firmware loaded: PID %04X SN %u, device %s, firmware %s V%u.%u\n", pid, sn,
                loaded.device_name.c_str(), loaded.firmware_name.c_str(), loaded.firmware_version,
                loaded.firmware_subversion);
    return 0;
}

void setup_firmware(CLI::App& app) {
    describe(app, {"zevra firmware load fw.hex --sn 7", "zevra firmware info device_tmp.iic"});

    CLI::App* info =
        app.add_subcommand("info", "print the information block of a boot-memory image");
    auto image = std::make_shared<std::string>();
    info->add_option("IMAGE", *image, "firmware image (device_tmp.iic)")
        ->required()
        ->type_name("FILE");
    describe(*info, {"zevra firmware info device_tmp.iic"});
    set_action(*info, [image] { return firmware_info(*image); });

    CLI::App* load = app.add_subcommand("load",
                                        "load Intel HEX firmware into a module's RAM (through the "
                                        "loader downloader.hex in the working directory)");
    auto o = std::make_shared<Load_Options>();
    load->add_option("FILE", o->file, "Intel HEX file")->required()->type_name("FILE");
    load->add_option("--sn", o->sn, "serial number of the module (0 .. 255)")
        ->required()
        ->check(CLI::Validator(
            [](std::string& v) {
                char* end = nullptr;
                const long n = std::strtol(v.c_str(), &end, 0);
                return v.empty() || *end || n < 0 || n > 255
                           ? "bad serial number '" + v + "' (0 .. 255)"
                           : std::string();
            },
            "N"));
    load->add_option("--pid", o->pid, "USB product id of the module (default 0x100)")
        ->check(CLI::Range(0u, 0xFFFFu))
        ->type_name("P");
    add_log_dir(*load, o->log_dir);
    add_verbosity(*load, o->verbosity);
    describe(*load, {"zevra firmware load fw.hex --sn 7",
                     "ZEVRA_SIM='FX2:7>AWG_KE' zevra firmware load fw.hex --sn=7 --log-dir ."});
    set_action(*load, [o] { return firmware_load(*o); });
}

ZEVRA_CLI_COMMAND("firmware",
                  "load RAM firmware into a module / print an image's information block",
                  setup_firmware);

}  // namespace
}  // namespace zevra_cli
