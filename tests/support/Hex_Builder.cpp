/*
 * Encodes a record as hexadecimal text with its checksum, and joins finished lines into file text
 * without checking them.
 */
#include "support/Hex_Builder.h"

#include <cstdio>

namespace zevra_test {

std::string hex_record(uint16_t address, uint8_t type, const std::vector<uint8_t>& data) {
    // The count is one byte, so more than 255 data bytes would wrap it.
    std::vector<uint8_t> bytes = {static_cast<uint8_t>(data.size()),
                                  static_cast<uint8_t>(address >> 8),
                                  static_cast<uint8_t>(address & 0xFF), type};
    bytes.insert(bytes.end(), data.begin(), data.end());
    unsigned sum = 0;
    for (uint8_t b : bytes) sum += b;
    // The two's complement makes all bytes sum to 0 modulo 256: 00 00 00 01 gives FF.
    bytes.push_back(static_cast<uint8_t>(-sum & 0xFF));
    std::string line = ":";
    char two[3];
    for (uint8_t b : bytes) {
        std::snprintf(two, sizeof two, "%02X", b);
        line += two;
    }
    return line;
}

std::string hex_file(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\r\n";
    return s;
}

}  // namespace zevra_test
