// Intel_HEX: reads and checks an Intel HEX firmware file before any of it is
// sent to a USB controller. Every record's digits (either case), length,
// checksum and type are checked, an end-of-file record is required, and
// every data record must lie inside one memory region of the controller.
// A file that fails is refused as a whole, with the line that failed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace MOL {

// The controller's memory as the loader addresses it: which request writes
// a region, and where it lies.
struct FX2_Region {
    uint32_t first;   // first address
    uint32_t end;     // one past the last address
    uint8_t request;  // vendor request that writes it
    const char* name;
};

constexpr uint32_t FX2_EXTERNAL_START = 0x2000;
constexpr FX2_Region FX2_MEMORY[] = {
    {0x0000, FX2_EXTERNAL_START, 0xA0, "internal RAM"},
    {FX2_EXTERNAL_START, 0x10000, 0xA3, "external memory"},
};

struct HEX_Record {
    int line = 0;       // 1-based line of the file
    std::string text;   // the record as written after its colon
    uint8_t count = 0;  // data bytes
    uint16_t address = 0;
    uint8_t type = 0;
    std::vector<uint8_t> data;
};

class Intel_HEX {
  public:
    static constexpr uint8_t DATA = 0x00;
    static constexpr uint8_t END_OF_FILE = 0x01;
    static constexpr int32_t BUFFER_SIZE = 16384;

    // Reads and checks `path`. Returns true when the whole file is sound;
    // otherwise error_line and error say why (records then holds what was
    // read before the fault and must not be sent).
    bool read(const char* path);

    const std::vector<HEX_Record>& records() const { return records_; }
    int error_line = 0;
    std::string error;

  private:
    bool refuse(int line, const std::string& why);
    bool check_record(HEX_Record& rec, const std::string& text);
    std::vector<HEX_Record> records_;
};

}  // namespace MOL
