/*
 * Builds the text of memory dumps and firmware tables, and file names from waveform names.
 */
#include "families/shared/AWG_Words.h"

#include <cstring>

#include "files/Utilities.h"

namespace MOL::AWG {

std::string dump_line(uint32_t address, uint32_t word) {
    char head[32];
    bounded_printf(head, sizeof head, "%06X %06X ", address, word);
    std::string line(head);
    // Room for 18 digits, 4 blanks and the line end.
    line.reserve(line.size() + 24);
    // Word 0x20001 gives "10 0000 0000 0000 0001".
    for (int b = 17; b >= 0; --b) {
        line.push_back(((word >> b) & 1u) ? '1' : '0');
        if (b == 16 || b == 12 || b == 8 || b == 4) line.push_back(' ');
    }
    line.push_back('\n');
    return line;
}

const char* fw_separator(uint32_t i) {
    if (i == 0) return "";
    if (i >= 5 && (i - 5) % 6 == 0) return ", \n\t";
    return " , ";
}

namespace {
bool unsafe_in_name(unsigned char c) {
    // Zero must be caught here, since strchr would match it with the string's terminator.
    if (c < 0x20 || c == 0x7F) return true;
    return std::strchr(" /\\:*?\"<>|", c) != nullptr;
}
}  // namespace

std::string safe_name_component(const char* name, size_t max_len) {
    std::string out;
    if (name != nullptr) {
        for (const char* p = name; *p != 0 && out.size() < max_len; ++p) {
            const unsigned char c = static_cast<unsigned char>(*p);
            out.push_back(unsafe_in_name(c) ? '_' : static_cast<char>(c));
        }
    }
    // Runs after the replacement, so a null or empty name also gives "_".
    if (out.empty() || out == "." || out == "..") out = "_";
    return out;
}

std::string stream_file_name(const char* module_name, uint32_t sn, const char* wf_name) {
    char sn_text[16];
    // Pads to at least three digits: 7 becomes "007", while 1234 stays whole.
    bounded_printf(sn_text, sizeof sn_text, "%03d", static_cast<int>(sn));
    return std::string(module_name != nullptr ? module_name : "") + "_SN" + sn_text + "_" +
           safe_name_component(wf_name, 127) + ".udas";
}

}  // namespace MOL::AWG
