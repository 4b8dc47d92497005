// The bit-plane store of the fast words (AWG_Pass_Words.h): one channel's
// 12-bit codes of a run of addresses into their plane bytes. In every run of
// four codes, bit b of code k (after its mask) goes to bit 4b+k of the run's
// six bytes, little-endian.
//
// The store comes in named sets, chosen at run time: "reference" moves one
// bit at a time (the plain statement of the layout above), "exchange" moves
// the bits by four exchanges of bit groups in a 64-bit word, "pdep" deposits
// each code's bits with one PDEP (BMI2). PDEP is taken only where it is fast:
// on AMD and Hygon processors before family 0x19 it is microcoded (a few
// hundred cycles), and the exchanges are taken there. Every set writes the
// same bytes; the tests compare each set this processor runs with the
// reference. With the fast paths off (files/Fast_Paths.h) the reference is
// taken, unless a set has been named.
#pragma once

#include <cstddef>
#include <cstdint>

#include "files/Kernel_Sets.h"

namespace MOL::AWG::Plane_Store {

struct Kernels {
    const char* name;
    // The codes of count addresses, samples codes each (a multiple of four),
    // code j of an address ANDed with mask[j] (of 12 bits at most), into
    // out + stride * i for address i: six bytes for every four codes.
    void (*store)(const uint32_t* codes, const uint32_t* mask, uint32_t samples, uint32_t count,
                  uint8_t* out, size_t stride);
};

// Bits 0-47 of v as six bytes, little-endian.
inline void put_six(uint64_t v, uint8_t* out) {
    for (uint32_t j = 0; j < 6; ++j) out[j] = static_cast<uint8_t>(v >> (8 * j));
}

// Every set of this build: runnable() those this processor runs, the
// reference first; preferred() the processor's choice (with the fast paths
// on); use(name) makes the fast words take the named set (for tests and
// measurements; null goes back to the processor's choice).
using Sets = Kernel_Sets<Kernels>;
Sets& sets();
// The set the fast words take now.
const Kernels& kernels();

}  // namespace MOL::AWG::Plane_Store
