// zevra demo: the whole path with no hardware. On the virtual module (an
// AWG_KE with serial number 7 unless ZEVRA_SIM names others; the first
// module listed is used) it lists the bus, binds, shows the categorisation,
// sets the clock, loads the example sine with markers, downloads it with a
// progress bar, arms and triggers, reads the status back, checks that the
// module's memory holds exactly the image the host computed, and writes
// demo.svg, the waveform rebuilt from the module's memory.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Cli_Command.h"
#include "api/AWG_API.h"
#include "files/MODULE_ID.h"
#include "api/detail/Cli_Steps.h"
#include "Svg_Plot.h"
#include "families/awg/AWG_Engine.h"
#include "families/awg/AWG_Memory_Image.h"
#include "families/awg/AWG_Model.h"
#include "files/Utilities.h"
#include "sim/Sim.h"
#include "sim/Sim_AWG.h"
#include "sim/Sim_SRAM.h"
#include "sim/Virtual_Module.h"
#include "usb/USB_Trace.h"
#include "waveform/WF.h"

namespace zevra_cli {
namespace {

constexpr const char* DEFAULT_BUS = "AWG_KE:7";
constexpr const char* EXAMPLE = "sine_markers.wfa";
constexpr double CLOCK = 2.0e9;

std::string exe_folder() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    buf[n] = '\0';
    return MOL::path_folder(buf);
}

// The example definition: beside the working directory, or in the source
// tree's examples/ next to the build folder that holds this program.
std::string find_example() {
    const std::string candidates[] = {
        std::string("examples/") + EXAMPLE,
        std::string("../examples/") + EXAMPLE,
        exe_folder() + "/../examples/" + EXAMPLE,
    };
    std::error_code ec;
    for (const std::string& c : candidates)
        if (std::filesystem::is_regular_file(c, ec)) return c;
    return "";
}

// What the virtual module's SRAMs hold for the download, in the shape of the
// host's image: the page being played, the low and high halves on the
// two-pass models.
MOL::AWG::AWG_Memory_Image module_image(Sim::Virtual_Module& vm, const MOL::AWG::AWG_Memory_Image& shape) {
    const Sim::Sim_SRAM& s = vm.state<Sim::Sim_SRAM>();
    const Sim::Sim_AWG& halves = vm.state<Sim::Sim_AWG>();
    MOL::AWG::AWG_Memory_Image img;
    img.resize(shape.passes, shape.rams, shape.addresses);
    const uint32_t base = s.ip * s.upage_words;
    for (uint32_t p = 0; p < img.passes; ++p)
        for (uint32_t r = 0; r < img.rams; ++r)
            for (uint32_t a = 0; a < img.addresses; ++a)
                img.at(p, r, a) = img.passes > 1 ? halves.half_word(s, p == 1, static_cast<int>(r), base + a)
                                                 : s.word(static_cast<int>(r), base + a);
    return img;
}

int cmd_demo(const std::vector<std::string>&) {
    if (!Sim::active()) {
        if (!Sim::configure(DEFAULT_BUS)) return 2;
    } else if (!Sim::last_error().empty()) {
        return 2;  // the bus has said what is wrong with ZEVRA_SIM
    }
    if (Sim::count() == 0) {
        std::fprintf(stderr, "demo: the virtual bus holds no module\n");
        return 2;
    }
    Sim::Virtual_Module& vm = *Sim::module(0);
    const uint32_t sn = vm.identity().sn;

    std::printf("== 1. the bus\n");
    for (const Cli_Command& c : commands())
        if (std::string(c.name) == "list") c.run({});

    std::printf("\n== 2. bind AWG_API to SN %u\n", sn);
    MOL::AWG::AWG_API api;
    api.ini(static_cast<int32_t>(sn));
    if (api.get_firmware_name() == "No Zevra Firmware") {
        std::fprintf(stderr, "demo: module SN %u did not answer\n", sn);
        return 1;
    }
    std::printf("firmware %s V%u.%u, device %s cat %u subcat %u aux %u\n", api.get_firmware_name().c_str(),
                api.get_firmware_version(), api.get_firmware_subversion(), api.get_device_name().c_str(),
                api.get_device_cat(), api.get_device_subcat(), api.get_device_aux());
    std::printf("categorised as %s (module id 0x%04X), ASIC 0x%X, FPGA %s, %d uPages of %u words\n",
                api.get_module_name_string().c_str(), api.get_module_id(), api.get_version_asic(),
                api.get_is_fpga_exist() ? "present" : "absent", api.get_total_upage(), api.get_upage_size());

    std::printf("\n== 3. clock %g Hz\n", CLOCK);
    api.set_Clock_Frequency(CLOCK);
    std::printf("Clock_Frequency reads %g Hz; DAC reference %u mV from the signature for %d MHz\n",
                api.get_Clock_Frequency(), api.get_vref(), static_cast<int>(CLOCK / 1e6));

    const std::string example = find_example();
    std::printf("\n== 4. load %s\n", example.empty() ? EXAMPLE : example.c_str());
    std::string why;
    if (example.empty() || !MOL::load_definition(api, example, why)) {
        std::fprintf(stderr, "demo: %s\n", example.empty() ? "examples/sine_markers.wfa not found" : why.c_str());
        return 1;
    }
    std::printf("waveform \"%s\": code %d (%s), %u samples, memory depth %u\n",
                api.get_WF_name(api.current_n).c_str(), api.get_code(), api.style().c_str(), api.get_data_length(),
                api.get_memory_depth());

    std::printf("\n== 5. download\n");
    auto bar = std::make_shared<MOL::Progress_Bar>([&api] { return unsigned(api.get_progress()); }, stdout);
    USB::trace_add_writer(bar);
    api.download();
    USB::trace_clear_writers();
    bar->finish(api.get_progress());

    std::printf("\n== 6. arm and trigger\n");
    api.arm();
    api.set_trigger(true);
    const uint32_t status = api.get_status();
    std::printf("status 0x%02X: %s\n", status, MOL::status_text(status).c_str());

    std::printf("\n== 7. module memory against the host image\n");
    auto* engine = dynamic_cast<MOL::AWG::AWG_Engine*>(api.awg);
    if (engine == nullptr) {
        std::fprintf(stderr, "demo: the API object holds no AWG device\n");
        return 1;
    }
    // The host computes what the download wrote: the packed generator words
    // of every pass, SRAM and address, with the INTNP marker.
    const MOL::AWG::AWG_Geometry geo = MOL::AWG::module_geometry(engine->module);
    const MOL::AWG::AWG_Memory_Image host = MOL::AWG::host_memory_image(
        engine->wave, geo, engine->waveform_padding(), engine->asic.intnp_delay, engine->asic.intnp_width);
    const MOL::AWG::AWG_Memory_Image held = module_image(vm, host);
    // A channel-A download on the two-channel models leaves channel B's
    // SRAMs alone (and the other way round): those are not compared.
    const MOL::AWG::AWG_Model* model = MOL::AWG::awg_model(engine->module_0.module_id);
    size_t compared = 0, differ = 0;
    uint32_t streams = 0;
    for (uint32_t p = 0; p < host.passes; ++p)
        for (uint32_t r = 0; r < host.rams; ++r) {
            if (MOL::AWG::awg_ram_skipped(model, engine->channel_select, r)) continue;
            ++streams;
            for (uint32_t a = 0; a < host.addresses; ++a, ++compared) differ += host.at(p, r, a) != held.at(p, r, a);
        }
    const bool same = compared != 0 && differ == 0;
    if (compared == 0)
        std::printf("the host computed no waveform words\n");
    else if (same)
        std::printf("the module holds exactly the image the host computed: %zu words (%u SRAM streams of %u "
                    "addresses) match\n",
                    compared, streams, host.addresses);
    else
        std::printf("MISMATCH: %zu of %zu words differ\n", differ, compared);

    std::printf("\n== 8. demo.svg\n");
    // The samples and marker windows read back out of the module's memory
    // through the model's packing.
    MOL::AWG::AWG_Rebuilt rebuilt;
    if (MOL::AWG::rebuild_samples(held, engine->wave.module_type, engine->wave.device_aux, geo, rebuilt)) {
        const MOL::Waveform::WF& wf = *engine->wave.wf;
        const uint64_t total = std::min<uint64_t>(rebuilt.samples[0].size(),
                                                  static_cast<uint64_t>(wf.data_length) + wf.delay);
        Svg_Plot plot(total);
        for (uint64_t n = 0; n < total; ++n) {
            const uint8_t m = rebuilt.markers[static_cast<size_t>(n / rebuilt.per_address)];
            plot.add(n, rebuilt.samples[0][static_cast<size_t>(n)], m & 1, m & 2, m & 4);
        }
        const std::string title = api.get_WF_name(api.current_n) + ", rebuilt from the module's memory";
        if (plot.write("demo.svg", title))
            std::printf("wrote demo.svg (%llu samples and their markers rebuilt from %u addresses)\n",
                        static_cast<unsigned long long>(total), host.addresses);
        else
            std::printf("cannot write demo.svg\n");
    } else {
        std::printf("no plot: %s does not pack with six words\n", api.get_module_name_string().c_str());
    }
    api.Dispose();
    return same ? 0 : 1;
}

ZEVRA_CLI_COMMAND("demo", "", "the whole path on the virtual module, ending in demo.svg", cmd_demo);

}  // namespace
}  // namespace zevra_cli
