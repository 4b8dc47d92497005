// Word formats and text layouts of the AWG download: the 24-bit transfer word,
// the words per RAM of a record, the memory-dump line, the firmware-table
// separators and the names of the files built from a waveform name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace MOL::AWG {

// Transfer word of an 18-bit RAM word: bits 16 and 17 move to bits 22 and 23.
constexpr uint32_t pack(uint32_t word) {
    return (word & 0xFFFFu) | ((word & 0x30000u) << 6);
}
// The 18-bit RAM word carried by a transfer word.
constexpr uint32_t unpack(uint32_t transfer) {
    return (transfer & 0xFFFFu) | ((transfer >> 6) & 0x30000u);
}

// Words every RAM receives for a record of data_length + delay samples at
// mux_factor samples per address: whole addresses, rounded up to a multiple
// of 4. A mux_factor of 0 counts as 1. Computed wide: the sum can pass
// 2^32, and a count that no module memory holds is the caller's to refuse.
constexpr uint64_t waveform_padding(uint32_t data_length, uint32_t delay, uint32_t mux_factor) {
    const uint64_t m = mux_factor == 0 ? 1 : mux_factor;
    const uint64_t total = uint64_t{data_length} + delay;
    uint64_t n = total / m + (total % m != 0 ? 1 : 0);
    if (n % 4 != 0) n = (n / 4 + 1) * 4;
    return n;
}

// One line of the memory dump: "%06X %06X " (address, word), then bits 17 to
// 0 of the word, a blank after bits 16, 12, 8 and 4, and a line end.
std::string dump_line(uint32_t address, uint32_t word);

// Text written before item i of a firmware table: nothing before item 0, a
// new line before items 5, 11, 17, ... and " , " before all others.
const char* fw_separator(uint32_t i);

// A waveform name made safe as one file-name component: blanks become "_"
// (as the stream-file name always did), and so does every character that
// could leave the folder or break the name (path separators, control
// characters, characters shells and other systems reject); a name that would
// be empty, "." or ".." becomes "_". At most max_len characters are kept.
std::string safe_name_component(const char* name, size_t max_len = 127);

// "%s_SN%03d_%s.udas" of the module name, serial number and waveform name
// (the waveform name made safe; the module name as the log files use it).
std::string stream_file_name(const char* module_name, uint32_t sn, const char* wf_name);

}  // namespace MOL::AWG
