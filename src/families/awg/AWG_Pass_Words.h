// The fast word path of the AWG download: every RAM word of one pass from one
// sample group per address. The straightforward walk (wave_function for each
// RAM and address) evaluates the whole sample group once per RAM, six times
// per address on the six-RAM models; here each group is computed once and all
// six words are packed from it.
//
// Bit-identical to the walk for every code, the stateful ones included (the
// pseudo-noise sequences, QPSK, the code-102 bit word and the filter depend on
// the order of the generator's calls): on the six-word packings every RAM's
// walk makes the same calls in the same order, restarting the sequences at
// address 0, so one walk stands for all six. The three-word packing computes
// different samples for each RAM, so its RAMs do not share a group; it and the
// nibble packing keep the walk.
#pragma once

#include <cstdint>

namespace MOL {
class WAVEFORM;
}

namespace MOL::AWG {

// True when the generator's module type packs with a six-word packing and
// its RAMs can share one sample group per address.
bool pass_words_offered(const WAVEFORM& g);

// Fills ram_number blocks of n words (block r = RAM r) for the generator's
// current pass (high_half_word) as wave_function(r, a, code) would after the
// restart flag; runs the per-channel preparation at address 0 as the walk
// does. Returns false (and writes nothing) when not offered or ram_number is
// not 6.
bool pass_words(WAVEFORM& g, uint32_t ram_number, uint32_t n, uint32_t code, uint32_t* words);

}  // namespace MOL::AWG
