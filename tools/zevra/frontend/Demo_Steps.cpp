#include "frontend/Demo_Steps.h"

#include <algorithm>

#include "families/awg/AWG_API.h"
#include "families/awg/AWG_Engine.h"
#include "families/awg/AWG_Memory_Image.h"
#include "families/awg/AWG_Model.h"
#include "frontend/Svg_Plot.h"
#include "sim/Sim.h"
#include "families/awg/Sim_AWG.h"
#include "sim/Sim_SRAM.h"
#include "sim/Virtual_Module.h"
#include "waveform/WF.h"

namespace MOL {

namespace {

constexpr const char* DEFAULT_BUS = "AWG_KE:7";
constexpr uint16_t AWG_PID = 0x0100;

// What the virtual module's SRAMs hold for the download, in the shape of the
// host's image: the page being played, the low and high halves on the
// two-pass models.
AWG::AWG_Memory_Image module_image(Sim::Virtual_Module& vm, const AWG::AWG_Memory_Image& shape) {
    const Sim::Sim_SRAM& s = vm.state<Sim::Sim_SRAM>();
    const Sim::Sim_AWG& halves = vm.state<Sim::Sim_AWG>();
    AWG::AWG_Memory_Image img;
    img.resize(shape.passes, shape.rams, shape.addresses);
    const uint32_t base = s.ip * s.upage_words;
    for (uint32_t p = 0; p < img.passes; ++p)
        for (uint32_t r = 0; r < img.rams; ++r)
            for (uint32_t a = 0; a < img.addresses; ++a)
                img.at(p, r, a) = img.passes > 1
                                      ? halves.half_word(s, p == 1, static_cast<int>(r), base + a)
                                      : s.word(static_cast<int>(r), base + a);
    return img;
}

struct Images {
    AWG::AWG_Engine* engine = nullptr;
    AWG::AWG_Geometry geo;
    AWG::AWG_Memory_Image host, held;
};

bool images(AWG::AWG_API& api, Images& out) {
    out.engine = dynamic_cast<AWG::AWG_Engine*>(api.awg);
    Sim::Virtual_Module* vm = Sim::count() ? Sim::module(0) : nullptr;
    if (!out.engine || !vm) return false;
    AWG::AWG_Engine& e = *out.engine;
    // The host computes what the download wrote: the packed generator words
    // of every pass, SRAM and address, with the INTNP marker.
    out.geo = AWG::module_geometry(e.module);
    out.host = AWG::host_memory_image(e.wave, out.geo, e.waveform_padding(), e.asic.intnp_delay,
                                      e.asic.intnp_width);
    out.held = module_image(*vm, out.host);
    return true;
}

}  // namespace

bool demo_module(uint32_t& sn, std::string& model, std::string& why, bool& usage) {
    usage = false;
    if (!Sim::active()) {
        if (!Sim::configure(DEFAULT_BUS, &why)) return usage = true, false;
    } else if (!Sim::last_error().empty()) {
        why.clear();  // the bus has said what is wrong with ZEVRA_SIM
        return usage = true, false;
    }
    Sim::Virtual_Module* vm = Sim::count() ? Sim::module(0) : nullptr;
    if (!vm) {
        why = "the virtual bus holds no module";
        return usage = true, false;
    }
    const Sim::Identity& id = vm->identity();
    sn = id.sn;
    model = id.model;
    if (id.pid != AWG_PID || !id.has_firmware) {
        why = "the first module on the virtual bus, " + id.model + " SN " + std::to_string(id.sn) +
              ", is not an AWG module with firmware";
        return false;
    }
    return true;
}

bool demo_compare(AWG::AWG_API& api, Demo_Memory& out) {
    Images im;
    if (!images(api, im)) return false;
    // A channel-A download on the two-channel models leaves channel B's
    // SRAMs alone (and the other way round): those are not compared.
    const AWG::AWG_Model* model = AWG::awg_model(im.engine->module_0.module_id);
    out = Demo_Memory{};
    out.addresses = im.host.addresses;
    for (uint32_t p = 0; p < im.host.passes; ++p)
        for (uint32_t r = 0; r < im.host.rams; ++r) {
            if (AWG::awg_ram_skipped(model, im.engine->channel_select, r)) continue;
            ++out.streams;
            for (uint32_t a = 0; a < im.host.addresses; ++a, ++out.compared)
                out.differ += im.host.at(p, r, a) != im.held.at(p, r, a);
        }
    return true;
}

int demo_plot(AWG::AWG_API& api, const std::string& path, const std::string& title,
              uint64_t& samples) {
    Images im;
    if (!images(api, im)) return 2;
    // The samples and marker windows read back out of the module's memory
    // through the model's packing.
    AWG::AWG_Rebuilt rebuilt;
    if (!AWG::rebuild_samples(im.held, im.engine->wave.module_type, im.engine->wave.device_aux,
                              im.geo, rebuilt))
        return 2;
    const Waveform::WF& wf = *im.engine->wave.wf;
    samples = std::min<uint64_t>(rebuilt.samples[0].size(),
                                 static_cast<uint64_t>(wf.data_length) + wf.delay);
    zevra_cli::Svg_Plot plot(samples);
    for (uint64_t n = 0; n < samples; ++n) {
        const uint8_t m = rebuilt.markers[static_cast<size_t>(n / rebuilt.per_address)];
        plot.add(n, rebuilt.samples[0][static_cast<size_t>(n)], m & 1, m & 2, m & 4);
    }
    return plot.write(path, title) ? 0 : 1;
}

}  // namespace MOL
