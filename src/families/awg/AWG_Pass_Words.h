// The fast word path of the AWG download: every RAM word from one sample group
// per address. The straightforward walk (wave_function for each RAM and
// address) evaluates the whole sample group once per RAM and pass, six or
// twelve times per address on the six-RAM models; here each group is computed
// once per download and every RAM's words of every pass are packed from it.
//
// Bit-identical to the walk for every code, the stateful ones included (the
// pseudo-noise sequences, QPSK, the code-102 bit word and the filter depend on
// the order of the generator's calls): on the six-word packings every RAM's
// walk makes the same calls in the same order, restarting the sequences at
// address 0, and the samples do not depend on the pass, so one walk stands
// for all of them. The three-word and nibble packings take every word from
// the whole group too, but keep the walk here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace MOL {
class WAVEFORM;
}

namespace MOL::AWG {

// True when the generator's module type packs with a six-word packing and
// its RAMs can share one sample group per address.
bool pass_words_offered(const WAVEFORM& g);

// The sample groups of one download, computed once and kept as 12-bit codes
// (24 bytes per address on the 16-sample models: the size of one pass's
// words of one RAM set) with the address's marker bits (half a byte), from
// which every RAM's words of every pass are packed. The pass (low or high half) is the generator's high_half_word
// when ram_words is called; the samples do not depend on it.
class AWG_Fast_Words {
public:
    // Computes the groups of n addresses as the walk's calls would (restart
    // flag, per-channel preparation at address 0). False, and nothing kept,
    // when the model does not pack with six words or ram_number is not 6.
    bool prepare(WAVEFORM& g, uint32_t ram_number, uint32_t n, uint32_t code);
    // The n words of RAM r at the generator's current pass, equal to
    // wave_function(r, a, code) for a = 0 .. n-1 after the restart flag.
    // False when nothing is prepared for this generator's model.
    bool ram_words(WAVEFORM& g, uint32_t r, uint32_t* words) const;
    void release();
    bool ready() const { return n_ != 0; }
    size_t bytes() const { return codes_.capacity() + markers_.capacity(); }

private:
    std::vector<uint8_t> codes_;
    std::vector<uint8_t> markers_;
    uint32_t n_ = 0;
    uint32_t per_address_ = 0;
    uint32_t module_type_ = 0;
};

// The straightforward walk the fast path is measured and checked against:
// for every RAM the restart flag, then wave_function for every address.
void reference_pass_words(WAVEFORM& g, uint32_t ram_number, uint32_t n, uint32_t code,
                          uint32_t* words);

}  // namespace MOL::AWG
