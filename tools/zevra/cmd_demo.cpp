// zevra demo: the whole path with no hardware. On the virtual module (an
// AWG_KE with serial number 7 unless ZEVRA_SIM names others; the first
// module listed is used) it lists the bus, binds, shows the categorisation,
// sets the clock, loads the example sine with markers, downloads it with a
// progress bar, arms and triggers, reads the status back, checks that the
// module's memory holds exactly the image the host computed, and writes
// demo.svg, the waveform rebuilt from the module's memory.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Cli_Command.h"
#include "api/AWG_API.h"
#include "api/MODULE_ID.h"
#include "api/detail/Cli_Steps.h"
#include "families/awg/AWG_Words.h"
#include "files/Utilities.h"
#include "sim/Sim.h"
#include "sim/Sim_AWG.h"
#include "sim/Sim_SRAM.h"
#include "sim/Virtual_Module.h"
#include "usb/USB_Trace.h"
#include "waveform/Word_Packing.h"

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

// The host image: every word the host sends to the module's SRAMs, taken
// from the endpoint-2 data packets as they leave (byte 0: SRAM number bits
// 1-0 in bits 7-6 and bits 3-2 in bits 5-4, frame kind in bits 1-0; bytes
// 1-2: payload length; then 3-byte words, least significant first). Each
// stream to an SRAM is one section; a two-pass model sends each SRAM a
// second stream with the high half-words.
struct Ram_Image {
    int pass;
    int ram;
    std::vector<uint32_t> words;  // 18-bit words
};

class Wire_Image : public USB::Trace_Writer {
public:
    void open(uint16_t, uint16_t) override {}
    void close() override {}
    void control(const USB::Control_Setup&, const uint8_t*, size_t) override {}
    void transfer(uint8_t endpoint, const uint8_t* d, size_t n) override {
        if (endpoint != 0x02 || n < 3) return;
        const int ram = ((d[0] >> 6) & 3) | ((d[0] >> 2) & 0xC);
        const int kind = d[0] & 3;
        if (kind == 0 || kind == 3 || open_[ram] < 0) {
            open_[ram] = static_cast<int>(sections.size());
            sections.push_back(Ram_Image{passes_[ram]++, ram, {}});
        }
        const size_t length = std::min<size_t>(d[1] | (d[2] << 8), n - 3);
        std::vector<uint32_t>& w = sections[static_cast<size_t>(open_[ram])].words;
        for (size_t i = 0; i + 2 < length; i += 3)
            w.push_back(MOL::AWG::unpack(d[3 + i] | (d[4 + i] << 8) | (static_cast<uint32_t>(d[5 + i]) << 16)));
        if (kind == 2 || kind == 3) open_[ram] = -1;
    }
    std::vector<Ram_Image> sections;

private:
    int open_[16] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    int passes_[16] = {};
};

// The 18-bit word the module holds for one pass of a RAM.
uint32_t module_word(Sim::Virtual_Module& vm, bool two_pass, int pass, int ram, uint32_t address) {
    const Sim::Sim_SRAM& s = vm.state<Sim::Sim_SRAM>();
    const uint32_t at = s.ip * s.upage_words + address;
    if (!two_pass) return MOL::AWG::unpack(s.word(ram, at));
    return MOL::AWG::unpack(vm.state<Sim::Sim_AWG>().half_word(s, pass == 1, ram, at));
}

struct Plot {
    std::vector<uint32_t> samples;
    std::vector<int> marker1;  // per sample, -1 where unknown
};

// Rebuilds the samples from the module's memory through the packing tables
// of the module's words: every sample bit and marker bit has its SRAM bit in
// the low-pass or high-pass table.
bool rebuild(Sim::Virtual_Module& vm, const int variants[2], uint32_t addresses, Plot& p) {
    const uint32_t per_address = MOL::Packing::variant(variants[0]).samples;
    p.samples.assign(static_cast<size_t>(addresses) * per_address, 0);
    p.marker1.assign(p.samples.size(), -1);
    for (int pass = 0; pass < 2; ++pass) {
        const MOL::Packing::Variant& v = MOL::Packing::variant(variants[pass]);
        if (v.dual || v.samples != per_address) return false;
        for (uint32_t a = 0; a < addresses; ++a) {
            const size_t first = static_cast<size_t>(a) * v.samples;
            for (int w = 0; w < MOL::Packing::SIX_WORDS; ++w) {
                const uint32_t word = module_word(vm, true, pass, w, a);
                for (int j = 0; j < MOL::Packing::WORD_BITS; ++j) {
                    const MOL::Packing::Bit_Source& src = v.words[w].bits[j];
                    const uint32_t bit = (word >> (17 - j)) & 1u;
                    if (src.kind == MOL::Packing::Src::S || src.kind == MOL::Packing::Src::A)
                        p.samples[first + src.sample] |= bit << src.bit;
                    else if (src.kind == MOL::Packing::Src::M1)
                        for (uint32_t k = 0; k < v.samples; ++k) p.marker1[first + k] = static_cast<int>(bit);
                }
            }
        }
    }
    return true;
}

void write_svg(const std::string& file, const Plot& p, size_t n, const std::string& title) {
    FILE* f = std::fopen(file.c_str(), "w");
    if (!f) return;
    const double W = 1000, H = 360, top = 40, plot_h = 240, mk_y = 320;
    if (n > p.samples.size()) n = p.samples.size();
    uint32_t lo = 0xFFFFFFFF, hi = 0;
    for (size_t i = 0; i < n; ++i) {
        lo = std::min(lo, p.samples[i]);
        hi = std::max(hi, p.samples[i]);
    }
    if (hi <= lo) hi = lo + 1;
    std::fprintf(f, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%g\" height=\"%g\" viewBox=\"0 0 %g %g\">\n", W,
                 H, W, H);
    std::fprintf(f, "<rect width=\"100%%\" height=\"100%%\" fill=\"white\"/>\n");
    std::fprintf(f, "<text x=\"10\" y=\"24\" font-family=\"sans-serif\" font-size=\"16\">%s</text>\n",
                 title.c_str());
    std::fprintf(f, "<polyline fill=\"none\" stroke=\"#1f4fa0\" stroke-width=\"1.5\" points=\"");
    for (size_t i = 0; i < n; ++i)
        std::fprintf(f, "%.1f,%.1f ", 10 + (W - 20) * i / (n > 1 ? n - 1 : 1),
                     top + plot_h * (1.0 - double(p.samples[i] - lo) / double(hi - lo)));
    std::fprintf(f, "\"/>\n<polyline fill=\"none\" stroke=\"#c03030\" stroke-width=\"1.5\" points=\"");
    for (size_t i = 0; i < n; ++i)
        if (p.marker1[i] >= 0)
            std::fprintf(f, "%.1f,%.1f ", 10 + (W - 20) * i / (n > 1 ? n - 1 : 1), mk_y - 20.0 * p.marker1[i]);
    std::fprintf(f, "\"/>\n<text x=\"10\" y=\"%g\" font-family=\"sans-serif\" font-size=\"12\">marker 1</text>\n",
                 mk_y + 20);
    std::fprintf(f, "</svg>\n");
    std::fclose(f);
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
    auto wire = std::make_shared<Wire_Image>();
    USB::trace_add_writer(wire);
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
    const std::vector<Ram_Image>& host = wire->sections;
    bool two_pass = false;
    for (const Ram_Image& r : host) two_pass = two_pass || r.pass > 0;
    size_t words = 0, differ = 0;
    for (const Ram_Image& r : host)
        for (size_t a = 0; a < r.words.size(); ++a, ++words)
            if (module_word(vm, two_pass, r.pass, r.ram, static_cast<uint32_t>(a)) != r.words[a]) ++differ;
    const bool same = !host.empty() && differ == 0;
    if (host.empty())
        std::printf("the host sent no waveform words\n");
    else if (same)
        std::printf("the module holds exactly the image the host computed: %zu words in %zu streams match\n", words,
                    host.size());
    else
        std::printf("MISMATCH: %zu of %zu words differ\n", differ, words);

    std::printf("\n== 8. demo.svg\n");
    // The KE writes its words in two passes: the low and high halves of the
    // tester packing.
    const int ke_variants[2] = {MOL::Packing::DWG_KB_L, MOL::Packing::DWG_KB_H};
    Plot plot;
    const uint32_t addresses = host.empty() ? 0 : static_cast<uint32_t>(host.front().words.size());
    if (api.get_module_id() == MOL::AWG_KE && two_pass && rebuild(vm, ke_variants, addresses, plot)) {
        write_svg("demo.svg", plot, 640, api.get_WF_name(api.current_n) + ", rebuilt from the module's memory");
        std::printf("wrote demo.svg (%zu samples rebuilt from %u addresses, the first 640 plotted)\n",
                    plot.samples.size(), addresses);
    } else {
        std::printf("no plot: the rebuild knows the AWG_KE packing only\n");
    }
    api.Dispose();
    return same ? 0 : 1;
}

ZEVRA_CLI_COMMAND("demo", "", "the whole path on the virtual module, ending in demo.svg", cmd_demo);

}  // namespace
}  // namespace zevra_cli
