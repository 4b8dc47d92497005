// Samples of a client's own from the bytes of a file, as AWG_API::upload
// takes them: a .npy array (1-D, little-endian integers or reals), a .csv
// column, or a .uda file read with the rules of the library's .uda importer.
// The CLI, the network server's panel and the Python module read their sample
// files here, so every front-end takes and refuses the same files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace MOL {

// What a sample file holds. Integer values are DAC codes (codes); a file
// with a real value in it holds levels in -1..1 (levels). The upload checks
// the codes against the model's range and the levels against -1..1.
struct Sample_File {
    bool integers = true;
    std::vector<int16_t> codes;
    std::vector<double> levels;
    // Markers 1 to 3 of each sample in bits 0 to 2; empty when the file has
    // none.
    std::vector<uint8_t> markers;
    size_t size() const { return integers ? codes.size() : levels.size(); }
};

// How a .uda file's values become codes: type 2 (frequencies) is divided by
// the clock, type 3 (levels) scaled by the full scale (half the DAC codes,
// 2048 for the 12-bit DACs).
struct Sample_File_Setup {
    double clock = 2.0e9;
    uint32_t full_scale = 2048;
};

// The samples a module memory holds at most: the largest AWG memory.
uint64_t largest_memory_samples();

// The kind of a sample file from its name: "npy", "csv" or "uda" (the
// extension, in any case), "" for any other name.
std::string sample_file_kind(const std::string& name);

// Reads the samples of a file's bytes of the kind given ("npy", "csv",
// "uda"). False, with the reason and nothing in out, for an unknown kind, a
// file that is not of its kind, a 2-D array, a type that is not a number,
// data cut short or longer than its header says, a value that is not a
// number, NaN or infinity, an integer beyond 16 bits, no sample, or more
// samples than the largest module memory holds.
//
// .npy: versions 1 to 3, types i1..i8, u1..u8 (codes), f4 and f8 (levels).
// .csv: one sample a line, optionally a second column with its markers
// (0 to 7); a first line that is not numbers is a header, and a header that
// names its columns ("n" or "index", "code", "level", "sample" or "value",
// "marker" or "markers") picks them by name, so the output of `zevra samples
// --format csv` reads back.
// .uda: the header lines (#type=, #hex=) and sample columns as
// Common_API::user_define_file reads them; the words become codes.
bool read_sample_file(const std::string& bytes, const std::string& kind, Sample_File& out,
                      std::string& why, const Sample_File_Setup& setup = Sample_File_Setup());

// The same for the file at path, its kind from its name.
bool read_sample_file_at(const std::string& path, Sample_File& out, std::string& why,
                         const Sample_File_Setup& setup = Sample_File_Setup());

}  // namespace MOL
