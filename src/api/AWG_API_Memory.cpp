// AWG_API::memory_image: the words a download of the current waveform
// leaves, computed on the host with the download's own walk.
#include "api/AWG_API.h"
#include "families/awg/AWG_Memory_Image.h"
#include "families/awg/AWG_Words.h"
#include "interpreter/MOL_Common_Parser.h"
#include "waveform/WF.h"

namespace MOL {
namespace AWG {

std::vector<uint32_t> AWG_API::memory_image(uint32_t& passes, uint32_t& rams, uint32_t& addresses) {
    passes = rams = addresses = 0;
    if (!device || device->wave.wf == nullptr) return {};
    const AWG_Geometry geo = module_geometry(device->module);
    const Waveform::WF& w = *device->wave.wf;
    const uint32_t n = waveform_padding(w.data_length, w.delay, geo.mux_factor);
    AWG_Memory_Image image = host_memory_image(device->wave, geo, n, device->asic.intnp_delay, device->asic.intnp_width);
    passes = image.passes;
    rams = image.rams;
    addresses = image.addresses;
    return std::move(image.words);
}

}  // namespace AWG
}  // namespace MOL
