// FW_Info: the information block of a USB-controller boot-memory image. The
// block follows the marker "PiLoT" somewhere in the image: five NUL-terminated
// texts interleaved with runs of single bytes. get_info reads it into this
// record; save_as writes a copy of the image whose block carries the record's
// values while every other byte, and the image's length, stay as they were.
#pragma once

#include <cstdint>

namespace MOL {

class FW_Info {
  public:
    static constexpr const char* MARKER = "PiLoT";
    static constexpr const char* NOT_FOUND = "Can not find the firmware";
    // Characters kept of one text read from an image; the rest of a longer
    // slot is consumed so the fields after it still line up.
    static constexpr int TEXT_LIMIT = 1023;
    static constexpr int32_t BUFFER_SIZE = 16384;

    FW_Info();
    ~FW_Info();
    FW_Info(const FW_Info&) = delete;
    FW_Info& operator=(const FW_Info&) = delete;

    // Reads the block of the image file `path`. A file that cannot be read
    // leaves info_text1 = NOT_FOUND and info_text2 = path.
    void get_info(const char* path);
    // Writes a copy of image_path to `dest` with the record's values in the
    // block. Without a readable image_path nothing is written and the record
    // reports NOT_FOUND.
    void save_as(const char* dest);

    // Replaces one of the record's texts (release, then copy).
    static void set_text(char** field, const char* text);

    // Record fields, in block order (image_path first).
    char* image_path = nullptr;
    char* info_text1 = nullptr;
    char* info_text2 = nullptr;
    int32_t info_numbers[4] = {0, 0, 0, 0};
    char* dev_name = nullptr;
    char* dev_alias = nullptr;
    uint8_t dev_bytes[4] = {0, 0, 0, 0};  // the serial number goes into the last
    char* maker_text = nullptr;
    uint8_t tail_bytes[5] = {0, 1, 1, 0xAB, 0xCD};

  private:
    void report_missing(const char* path);
};

}  // namespace MOL
