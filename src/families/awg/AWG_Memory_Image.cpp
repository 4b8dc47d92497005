/*
 * Computes the transfer words a download leaves in module memory, and turns such a memory back
 * into samples and markers. host_memory_image generates the words pass by pass, packs them and
 * sets the INTNP marker; rebuild_samples undoes these steps in reverse order and places each bit
 * by the packing tables. Both need the same geometry, since it says which words carry the marker.
 */
#include "families/awg/AWG_Memory_Image.h"

#include "families/awg/AWG_Pass_Words.h"
#include "families/shared/AWG_Words.h"
#include "files/Fast_Paths.h"
#include "hardware/Module.h"
#include "waveform/WAVEFORM.h"
#include "waveform/Word_Packing.h"

namespace MOL::AWG {

AWG_Geometry module_geometry(const Module& m) {
    AWG_Geometry g;
    g.mux_factor = m.mux_factor;
    g.ram_number = m.ram_number;
    g.ram_word_loop = m.ram_word_loop;
    g.ram_control = m.ram_control;
    g.ram_control_half_word = m.ram_control_half_word;
    g.intnp_bit = m.intnp_bit;
    return g;
}

void AWG_Memory_Image::resize(uint32_t pass_count, uint32_t ram_count, uint32_t address_count) {
    passes = pass_count;
    rams = ram_count;
    addresses = address_count;
    // Casting first makes the whole product size_t, so a large image does not wrap at 32 bits;
    // assign also zeroes earlier contents.
    words.assign(static_cast<size_t>(passes) * rams * addresses, 0);
}

AWG_Memory_Image host_memory_image(WAVEFORM& g, const AWG_Geometry& geo, uint64_t wide_n,
                                   uint32_t intnp_delay, uint32_t intnp_width) {
    AWG_Memory_Image image;
    if (wide_n > UINT32_MAX) return image;
    const uint32_t n = static_cast<uint32_t>(wide_n);
    image.resize(geo.ram_word_loop, geo.ram_number, n);
    const uint8_t saved_half = g.high_half_word;
    std::vector<uint32_t> ref(static_cast<size_t>(geo.ram_number) * n);
    // The marker window in the page writer's unsigned arithmetic.
    const uint32_t from = n - intnp_delay, to = n - intnp_delay + intnp_width;
    // The words as the download makes them: the fast words when offered,
    // else the walk.
    AWG_Fast_Words fast;
    // Preparation runs once for all passes; ram_words then chooses the packing variant from
    // high_half_word on each call, so the flag has to be set before it in every pass.
    const bool fast_words = fast_paths() && fast.prepare(g, geo.ram_number, n, g.wf->code);
    for (uint32_t w = 0; w < geo.ram_word_loop; ++w) {
        g.high_half_word = static_cast<uint8_t>(w >= 1);
        if (fast_words)
            for (uint32_t r = 0; r < geo.ram_number; ++r)
                fast.ram_words(g, r, ref.data() + static_cast<size_t>(r) * n);
        else
            reference_pass_words(g, geo.ram_number, n, g.wf->code, ref.data());
        for (uint32_t r = 0; r < geo.ram_number; ++r) {
            const bool control = r == geo.ram_control && w == geo.ram_control_half_word;
            for (uint32_t a = 0; a < n; ++a) {
                uint32_t word = pack(ref[static_cast<size_t>(r) * n + a]);
                // With n = 100, delay 10 and width 4, addresses 90 to 93 are marked. A delay above
                // n wraps from to a value past the last address, so nothing is marked.
                if (control && a >= from && a < to) word |= 1u << geo.intnp_bit;
                image.at(w, r, a) = word;
            }
        }
    }
    g.high_half_word = saved_half;
    return image;
}

bool rebuild_samples(const AWG_Memory_Image& memory, uint32_t module_type, uint32_t device_aux,
                     const AWG_Geometry& geo, AWG_Rebuilt& out) {
    out = AWG_Rebuilt();
    if (memory.rams < Packing::SIX_WORDS || memory.passes == 0) return false;
    int ids[2] = {-1, -1};
    for (uint32_t p = 0; p < memory.passes && p < 2; ++p) {
        ids[p] = Packing::module_variant(module_type, p >= 1, device_aux);
        if (ids[p] < 0) return false;
        const Packing::Variant& v = Packing::variant(ids[p]);
        // Both passes OR their bits into the same sample arrays, so they must agree on samples per
        // address and on channel B.
        if (p > 0 && (v.samples != out.per_address || v.dual != out.dual)) return false;
        out.per_address = v.samples;
        out.dual = v.dual;
    }
    // carried has 32 entries per channel and is indexed by sample, so a larger variant would write
    // past it.
    if (out.per_address == 0 || out.per_address > 32) return false;
    const size_t count = static_cast<size_t>(memory.addresses) * out.per_address;
    out.samples[0].assign(count, 0);
    if (out.dual) out.samples[1].assign(count, 0);
    out.markers.assign(memory.addresses, 0);
    const uint32_t passes = memory.passes < 2 ? memory.passes : 2;
    for (uint32_t p = 0; p < passes; ++p) {
        const Packing::Variant& v = Packing::variant(ids[p]);
        for (int w = 0; w < Packing::SIX_WORDS; ++w) {
            const bool control =
                static_cast<uint32_t>(w) == geo.ram_control && p == geo.ram_control_half_word;
            // Built from the packing table, not from the memory: a source for sample 3, bit 7 sets
            // 0x80 in carried[ch][3]. Where a bit stays clear, a zero in the samples says nothing
            // about the waveform.
            for (int j = 0; j < Packing::WORD_BITS; ++j) {
                const Packing::Bit_Source& s = v.words[w].bits[j];
                const int ch = s.kind == Packing::Src::B ? 1 : 0;
                if (s.kind == Packing::Src::S || s.kind == Packing::Src::A ||
                    s.kind == Packing::Src::B)
                    out.carried[ch][s.sample] |= 1u << s.bit;
            }
            for (uint32_t a = 0; a < memory.addresses; ++a) {
                uint32_t transfer = memory.at(p, static_cast<uint32_t>(w), a);
                // intnp_bit counts bits of the transfer word, so the marker has to be cleared
                // before unpack.
                if (control) transfer &= ~(1u << geo.intnp_bit);  // the page writer's marker
                const uint32_t word = unpack(transfer);
                const size_t first = static_cast<size_t>(a) * out.per_address;
                for (int j = 0; j < Packing::WORD_BITS; ++j) {
                    const Packing::Bit_Source& s = v.words[w].bits[j];
                    // Table entry 0 describes the word's top bit and the last entry bit 0, hence
                    // the reversed shift.
                    const uint32_t bit = (word >> (Packing::WORD_BITS - 1 - j)) & 1u;
                    switch (s.kind) {
                        case Packing::Src::S:
                        case Packing::Src::A:
                            // Each source adds one bit to zeroed storage: with 8 samples per
                            // address, address 5 starts at entry 40, so its sample 3 collects its
                            // bits in entry 43.
                            out.samples[0][first + s.sample] |= bit << s.bit;
                            break;
                        case Packing::Src::B:
                            out.samples[1][first + s.sample] |= bit << s.bit;
                            break;
                        case Packing::Src::M1:
                            out.markers[a] |= static_cast<uint8_t>(bit);
                            break;
                        case Packing::Src::M2:
                            out.markers[a] |= static_cast<uint8_t>(bit << 1);
                            break;
                        case Packing::Src::M3:
                            out.markers[a] |= static_cast<uint8_t>(bit << 2);
                            break;
                        default:
                            break;
                    }
                }
            }
        }
    }
    return true;
}

}  // namespace MOL::AWG
