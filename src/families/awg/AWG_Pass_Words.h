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
// the whole group of the address too, so their RAMs share it the same way.
// The samples themselves come from the generator's series (fc_series): each
// unfiltered sample once, the filter over the stored series; the codes with
// state sample by sample in the walk's order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "files/Large_Pages.h"

namespace MOL {
class WAVEFORM;
}

namespace MOL::AWG {

// True when the generator's module type has a packing (three-word, nibble or
// six-word) whose RAMs can share one sample group per address.
bool pass_words_offered(const WAVEFORM& g);

// The sample groups of one download, computed once and kept as 12-bit codes
// (24 bytes per address on the 16-sample models, as much as one pass of the
// six RAMs' words as 32-bit words; 6 on the four-sample ones), from which
// every RAM's words of every pass are packed; the marker bits are taken from
// the record, a block of addresses at a time, for the words that carry them.
// The pass (low or high half) is the generator's high_half_word when
// ram_words is called; the samples do not depend on it.
//
// On the six-word packings the codes are kept as bit planes: in every run
// of four codes of a channel, bit b of code k is bit 4b+k of the run's six
// bytes, so that a byte holds two bit positions of four samples, bits a
// packed word often takes together. The three-word and nibble packings keep
// each code's 12 bits in a row (two codes in three bytes).
class AWG_Fast_Words {
  public:
    // Computes the groups of n addresses as the walk's calls would (restart
    // flag, per-channel preparation at address 0). False, and nothing kept,
    // when the model has no packing or ram_number does not fit it (6 for
    // the six-word packings, 1 to 3 for the others), or no memory is to be
    // had for the groups.
    bool prepare(WAVEFORM& g, uint32_t ram_number, uint32_t n, uint32_t code);
    // The n words of RAM r at the generator's current pass, equal to
    // wave_function(r, a, code) for a = 0 .. n-1 after the restart flag.
    // False when nothing is prepared for this generator's model.
    bool ram_words(WAVEFORM& g, uint32_t r, uint32_t* words) const;
    // The words of addresses first .. first+count-1 only (within the n).
    bool ram_words(WAVEFORM& g, uint32_t r, uint32_t first, uint32_t count, uint32_t* words) const;
    void release();
    bool ready() const { return n_ != 0; }
    uint32_t addresses() const { return n_; }
    size_t bytes() const { return code_bytes_; }
    bool on_large_pages() const { return MOL::on_large_pages(codes_); }

  private:
    // Left uninitialised until prepare writes every byte; 12.6 MB on a
    // full-size AWG_KE, on 2 MiB pages.
    Large_Buffer codes_;
    size_t code_bytes_ = 0;
    uint32_t n_ = 0;
    uint32_t per_address_ = 0;
    uint32_t module_type_ = 0;
    int kind_ = 0;  // Packing::Kind
    bool dual_ = false;
};

// The straightforward walk the fast path is measured and checked against:
// for every RAM the restart flag, then wave_function for every address.
void reference_pass_words(WAVEFORM& g, uint32_t ram_number, uint32_t n, uint32_t code,
                          uint32_t* words);

}  // namespace MOL::AWG
