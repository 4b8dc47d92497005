// zevra download FILE FAMILY SN [--clock HZ] [--page P]: bind, set the
// clock, load the definition file into the current waveform, download it
// with a progress bar, arm, and print the module status.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Cli_Command.h"
#include "api/AWG_API.h"
#include "api/Clock_Range.h"
#include "api/detail/Cli_Steps.h"
#include "usb/USB_Trace.h"

namespace zevra_cli {
namespace {

struct Download_Args {
    std::string file, family;
    int32_t sn = 0;
    double clock = 2.0e9;
    int page = -1;  // -1: leave the page as it is
};

bool parse(const std::vector<std::string>& a, Download_Args& out, std::string& why) {
    std::vector<std::string> plain;
    for (size_t i = 0; i < a.size(); ++i) {
        const bool clock = a[i] == "--clock", page = a[i] == "--page";
        if (!clock && !page) {
            plain.push_back(a[i]);
            continue;
        }
        if (i + 1 >= a.size()) {
            why = a[i] + " needs a value";
            return false;
        }
        const std::string& v = a[++i];
        char* end = nullptr;
        if (clock) {
            out.clock = std::strtod(v.c_str(), &end);
            if (v.empty() || *end != '\0' || !(out.clock > 0)) {
                why = "bad clock '" + v + "' (Hz, e.g. 2e9)";
                return false;
            }
        } else {
            long p = std::strtol(v.c_str(), &end, 0);
            if (v.empty() || *end != '\0' || p < 0 || p > 32767) {
                why = "bad page '" + v + "'";
                return false;
            }
            out.page = static_cast<int>(p);
        }
    }
    if (plain.size() != 3) {
        why = "usage: zevra download FILE FAMILY SN [--clock HZ] [--page P]";
        return false;
    }
    out.file = plain[0];
    out.family = plain[1];
    char* end = nullptr;
    long sn = std::strtol(plain[2].c_str(), &end, 0);
    if (plain[2].empty() || *end != '\0' || sn < 0 || sn > 0xFFFF) {
        why = "bad serial number '" + plain[2] + "'";
        return false;
    }
    out.sn = static_cast<int32_t>(sn);
    if (out.family != "awg") {
        why = "unknown family '" + out.family + "' (known: awg)";
        return false;
    }
    return true;
}

int cmd_download(const std::vector<std::string>& args) {
    Download_Args a;
    std::string why;
    if (!parse(args, a, why)) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return 2;
    }
    if (const char* bad = MOL::clock_refusal(a.clock)) {
        std::fprintf(stderr, "bad clock %g Hz: %s\n", a.clock, bad);
        return 2;
    }
    MOL::AWG::AWG_API api;
    api.ini(a.sn);
    if (api.get_firmware_name() == "No Zevra Firmware") {
        std::fprintf(stderr, "no module with serial number %d\n", a.sn);
        return 1;
    }
    std::printf("bound to %s SN %u\n", api.get_module_name_string().c_str(), api.get_device_sn());
    api.set_Clock_Frequency(a.clock);
    if (!MOL::load_definition(api, a.file, why)) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return 1;
    }
    if (a.page >= 0) api.set_user_page(static_cast<int16_t>(a.page));
    std::printf("downloading %s (%u samples) at %g Hz\n", a.file.c_str(), api.get_data_length(), a.clock);
    auto bar = std::make_shared<MOL::Progress_Bar>([&api] { return unsigned(api.get_progress()); }, stdout);
    USB::trace_add_writer(bar);
    api.download();
    USB::trace_clear_writers();
    bar->finish(api.get_progress());
    if (!api.get_download_done()) {
        std::fflush(stdout);
        std::fprintf(stderr, "download failed: %s\n", api.get_download_failure().c_str());
        api.Dispose();
        return 1;
    }
    api.arm();
    const uint32_t status = api.get_status();
    std::printf("status 0x%02X: %s\n", status, MOL::status_text(status).c_str());
    api.Dispose();
    return 0;
}

ZEVRA_CLI_COMMAND("download", "FILE FAMILY SN [--clock HZ] [--page P]",
                  "load a definition file into a module, download it and arm", cmd_download);

}  // namespace
}  // namespace zevra_cli
