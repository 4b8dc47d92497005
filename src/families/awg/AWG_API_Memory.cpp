// AWG_API::memory_image: the words a download of the current waveform
// leaves, computed on the host with the download's own walk (the RAMs a
// download skips read as zero).
#include "families/awg/AWG_API.h"
#include "families/awg/AWG_Memory_Image.h"
#include "families/awg/AWG_Model.h"
#include "families/shared/AWG_Words.h"
#include "interpreter/MOL_Common_Parser.h"
#include "waveform/WF.h"

namespace MOL {
namespace AWG {

std::vector<uint32_t> AWG_API::memory_image(uint32_t& passes, uint32_t& rams, uint32_t& addresses) {
    passes = rams = addresses = 0;
    if (!device || device->wave.wf == nullptr) return {};
    const AWG_Geometry geo = module_geometry(device->module);
    const Waveform::WF& w = *device->wave.wf;
    const uint64_t n = waveform_padding(w.data_length, w.delay, geo.mux_factor);
    // A record no page of the module holds is never downloaded: no image.
    const uint64_t memory = uint64_t{device->upages.total_pn} * device->upages.ups;
    if (n > memory) return {};
    AWG_Memory_Image image =
        host_memory_image(device->wave, geo, n, device->asic.intnp_delay, device->asic.intnp_width);
    // The RAMs of the other channel on the two-channel models are left as
    // they are by a download: zeros here, the shape kept.
    const AWG_Model* model = awg_model(device->module_0.module_id);
    for (uint32_t w = 0; w < image.passes; ++w)
        for (uint32_t r = 0; r < image.rams; ++r)
            if (awg_ram_skipped(model, device->channel_select, r))
                for (uint32_t a = 0; a < image.addresses; ++a) image.at(w, r, a) = 0;
    passes = image.passes;
    rams = image.rams;
    addresses = image.addresses;
    return std::move(image.words);
}

}  // namespace AWG
}  // namespace MOL
