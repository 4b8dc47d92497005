// A waveform definition file looked at without a module (`zevra samples`,
// `words`, `plot`): the file is read into a record and the generator is set
// up for the chosen model the way the AWG API sets it up after categorising
// a module.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <zevra/Sample_File.h>  // largest_memory_samples

namespace MOL {

// What the AWG API sets per model: module id, samples per memory address
// (mux factor), the generator's word_per_address, the RAM words per address,
// the number of passes, and the sample clock as a multiple of the clock.
struct Preview_Model {
    const char* name;
    uint32_t module_type;
    uint32_t samples_per_address;
    int16_t word_per_address;
    uint32_t ram_words;
    uint32_t passes;
    double clock_factor;
};

const Preview_Model* preview_model(const std::string& name);
std::vector<std::string> preview_model_names();

class Waveform_View {
  public:
    Waveform_View(const std::string& file, const Preview_Model& model, uint32_t aux, double clock);
    ~Waveform_View();

    // Samples of the record: delay plus data length.
    uint64_t samples() const;
    // Addresses every RAM receives in a download of the record.
    uint64_t download_addresses() const;
    // What is left from sample (address) first to the end: the default count
    // of a request starting there; 0 from the end on.
    uint64_t samples_from(uint64_t first) const;
    uint64_t addresses_from(uint64_t first) const;
    std::string name() const;
    int32_t code() const;

    // The DAC codes of samples [first, first + count) into codes and, unless
    // null, their three marker flags (bits 0, 1, 2) into markers: the codes
    // fc gives walked from 0 (the pseudo-noise generators only move
    // forward), by the generator's series (fc_series) with the fast paths on.
    // Nothing for sample indices from 2^32 on.
    void sample_codes(uint64_t first, uint64_t count, uint32_t* codes, uint8_t* markers);
    // The same samples one call each, with the DAC code and the flags.
    void walk_samples(uint64_t first, uint64_t count,
                      const std::function<void(uint32_t n, uint32_t code, uint8_t markers)>& out);
    // The packed RAM words of addresses [first, first + count), ram_words per
    // address, of the chosen half (0 or 1); the words a download computes
    // (each RAM word walked over the addresses from 0, or with the fast
    // paths on the sample groups computed once for every RAM, as the
    // download's fast words do).
    std::vector<uint32_t> words(uint64_t first, uint64_t count, uint32_t half);

  private:
    struct Setup;
    std::unique_ptr<Setup> s_;
    const Preview_Model& model_;
};

}  // namespace MOL
