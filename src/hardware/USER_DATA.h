// USER_DATA: the user-defined waveform data of one module. It holds the two
// user-data channels (samples and optional per-sample marker words) that the
// waveform generator plays for the user-defined codes, the importers that
// fill them (".uda" text files, ".udas" stream files, arrays from the API),
// and the plain sample list the generator reads for code 0x200 (nothing in
// the system fills that list, so it stays empty).
//
// The device core owns one USER_DATA and forwards its importers to it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "log/MY_LOG.h"
#include "waveform/User_Data_Source.h"

namespace MOL {

// One user-data channel. `size` is the sample count in force; a failed or
// empty import sets it to 0 and keeps the arrays (ignored) as they were.
struct User_Data_Channel {
    uint32_t size = 0;
    std::vector<uint32_t> data;
    std::vector<uint32_t> control;  // marker words; meaningful when has_control
    bool has_control = false;
};

class TP;

// What a .uda text holds, read as the importer reads it.
struct Uda_Content {
    uint32_t count = 0;  // sample lines (a refused text counts them as well)
    std::vector<uint32_t> data;
    std::vector<uint32_t> control;  // marker words, when has_control
    bool has_control = false;
    std::string refusal;  // what is wrong with the header ("" when nothing)
    // The first sample line whose value does not parse (the value before it
    // stands), and
    // its index; "" when every value parsed.
    std::string unparsed;
    uint32_t unparsed_at = 0;
    bool out_of_memory = false;  // more samples than memory holds: none kept
};

class USER_DATA : public User_Data_Source {
  public:
    static constexpr int CHANNELS = 2;
    static constexpr double DEFAULT_CLOCK = 2000000000.0;

    explicit USER_DATA(MY_LOG& log) : log_(log) {}
    USER_DATA(const USER_DATA&) = delete;
    USER_DATA& operator=(const USER_DATA&) = delete;

    // Reads a ".uda" file into channel ch; returns the number of samples
    // (0 when the file cannot be opened, holds no sample line, is refused,
    // or ch is not 0 or 1).
    int32_t import_user_data(int32_t ch, const char* file, double clock, uint32_t full_scale);
    // The samples of a .uda text from reader (letters folded to lower case
    // on the way), or from bytes in memory, with the importer's rules: the
    // header's type and hex, the value and marker columns, clock and
    // full_scale for types 2 and 3. length: the input's length in bytes (0
    // when not known), from which the arrays are given room ahead.
    static void read_uda(TP& reader, double clock, uint32_t full_scale, Uda_Content& out,
                         uint64_t length = 0);
    static void read_uda(const std::string& bytes, double clock, uint32_t full_scale,
                         Uda_Content& out);
    // Reads a ".udas" stream file (2 bytes per sample) into channel ch.
    int32_t import_user_data_stream(int32_t ch, const char* file);
    // Copies arrays into channel ch (the first form drops the marker words).
    void bulk_dump(int32_t ch, const uint32_t* data, uint32_t size);
    void bulk_dump(int32_t ch, const uint32_t* data, const uint32_t* control, uint32_t size);

    // ---- what the waveform generator reads
    // Sample count of channel ch (0 for a channel that does not exist).
    uint32_t user_size(uint32_t ch) const override;
    // Sample i of channel ch, 0 at or beyond its count.
    uint32_t user_sample(uint32_t ch, uint32_t i) const override;
    // True when channel ch holds marker words.
    bool user_has_markers(uint32_t ch) const override;
    // Marker word i of channel ch (bits 0..2 are markers 1..3), 0 when the
    // channel has none or i is at or beyond its count.
    uint32_t user_marker(uint32_t ch, uint32_t i) const override;
    // The same with a signed channel index (as the importers take it).
    uint32_t size(int32_t ch) const { return ch < 0 ? 0 : user_size(static_cast<uint32_t>(ch)); }
    uint32_t sample(int32_t ch, uint32_t i) const {
        return ch < 0 ? 0 : user_sample(static_cast<uint32_t>(ch), i);
    }
    bool has_control(int32_t ch) const {
        return ch >= 0 && user_has_markers(static_cast<uint32_t>(ch));
    }
    uint32_t control(int32_t ch, uint32_t i) const {
        return ch < 0 ? 0 : user_marker(static_cast<uint32_t>(ch), i);
    }
    // The plain sample list (code 0x200): value n, 0 while the list is empty.
    uint32_t list_value(uint32_t n) const;
    bool list_empty() const { return list_empty_; }
    uint32_t list_count() const { return static_cast<uint32_t>(list_.size()); }

    const User_Data_Channel& channel(int32_t ch) const { return channels_[valid(ch) ? ch : 0]; }
    // "\tUSER_DATA[%d]\n" and one line per sample for each channel with data
    // (the part of the device core's debug dump that shows the channels).
    void debugdump(FILE* f) const;

    static bool valid(int64_t ch) { return ch >= 0 && ch < CHANNELS; }

  private:
    // Logs the file and channel lines of an importer; false (with a line
    // saying so) when ch is not a channel.
    bool begin_import(const char* importer, int32_t ch, const char* file);
    // The .uda import in one pass (fast paths on) or in a counting and a
    // reading pass (fast paths off); same result and log lines.
    int32_t import_one_pass(int32_t ch, const char* file, double clock, uint32_t full_scale);
    int32_t import_two_passes(int32_t ch, const char* file, double clock, uint32_t full_scale);

    MY_LOG& log_;
    User_Data_Channel channels_[CHANNELS];
    std::vector<uint32_t> list_;
    bool list_empty_ = true;
};

}  // namespace MOL
