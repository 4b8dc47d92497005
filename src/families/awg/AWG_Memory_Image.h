// The module memory of an AWG download, computed on the host, and the samples
// and markers rebuilt from such a memory.
//
// A download writes, for every pass (low and high half-words on the two-pass
// models) and every SRAM, the transfer words pack(wave_function(r, a)) of the
// addresses 0 .. n-1, each SRAM's walk restarting the generator's sequences;
// the SRAM and pass that carry the control bits also get the INTNP marker:
// bit intnp_bit of the words dl - intnp_delay <= a < dl - intnp_delay +
// intnp_width. host_memory_image computes exactly those words (by the
// download's fast words where it takes them, with the fast paths on), so what
// a module holds can be checked against it word for word.
#pragma once

#include <cstdint>
#include <vector>

#include "families/awg/AWG_Ports.h"

namespace MOL {
class Module;
class WAVEFORM;
}  // namespace MOL

namespace MOL::AWG {

// The download geometry the run-control component holds for the model.
AWG_Geometry module_geometry(const Module& m);

// Transfer words (as the SRAM port sends them) per pass, SRAM and address.
struct AWG_Memory_Image {
    uint32_t passes = 0, rams = 0, addresses = 0;
    std::vector<uint32_t> words;  // [pass][ram][address]

    void resize(uint32_t pass_count, uint32_t ram_count, uint32_t address_count);
    uint32_t& at(uint32_t pass, uint32_t ram, uint32_t address) {
        return words[(static_cast<size_t>(pass) * rams + ram) * addresses + address];
    }
    uint32_t at(uint32_t pass, uint32_t ram, uint32_t address) const {
        return words[(static_cast<size_t>(pass) * rams + ram) * addresses + address];
    }
};

// The memory a download of the generator's current waveform leaves: n
// addresses of geo.ram_number SRAMs in geo.ram_word_loop passes, the INTNP
// marker of intnp_delay and intnp_width on the control SRAM's control pass.
// The generator's pass flag (high_half_word) is restored afterwards. An n
// past 2^32 (no download sends it) gives an empty image.
AWG_Memory_Image host_memory_image(WAVEFORM& g, const AWG_Geometry& geo, uint64_t wide_n,
                                   uint32_t intnp_delay, uint32_t intnp_width);

// Samples and markers read back out of a six-word memory through the packing
// tables of the module type (Packing::module_variant per pass).
struct AWG_Rebuilt {
    uint32_t per_address = 0;          // samples per address and channel
    bool dual = false;                 // channel B present
    std::vector<uint32_t> samples[2];  // channel A (or the single channel), channel B
    uint32_t carried[2][32] = {};      // sample bits the packing carries, per sample of an address
    std::vector<uint8_t> markers;  // per address: bit 0 marker 1, bit 1 marker 2, bit 2 marker 3
};

// False (and nothing rebuilt) when the module type does not pack with six
// words, the memory holds fewer than six SRAMs, or the passes' variants
// disagree on the samples per address. The INTNP marker is taken off the
// control SRAM's control pass first.
bool rebuild_samples(const AWG_Memory_Image& memory, uint32_t module_type, uint32_t device_aux,
                     const AWG_Geometry& geo, AWG_Rebuilt& out);

}  // namespace MOL::AWG
