// Builds small Intel HEX files for the firmware tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zevra_test {

// One record line (":" through the checksum, no line end), upper-case digits.
std::string hex_record(uint16_t address, uint8_t type, const std::vector<uint8_t>& data);
inline std::string hex_data(uint16_t address, const std::vector<uint8_t>& data) {
    return hex_record(address, 0x00, data);
}
inline std::string hex_eof() {
    return ":00000001FF";
}
// Lines joined with "\r\n" after each.
std::string hex_file(const std::vector<std::string>& lines);

}  // namespace zevra_test
