// Function log of one device object, the process-wide log folder and the
// hexadecimal dump writer. Every write is flushed at once; a log whose file
// cannot be opened skips its writes (and tries again on the next one).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace MOL {

// ---- log folder (process-wide, "." at start, at most 1023 characters)
const char* log_folder();
// Sets the folder text (cut to 1023 characters); no check is made here.
void log_folder_store(const char* folder);
// Joins the log folder and name and opens that file for writing,
// truncating it. Returns the open file or nullptr.
FILE* MY_LOG_fopen(const char* name);
// Opens the log file at path (as given, not in the log folder) the same way.
FILE* MY_LOG_fopen_path(const std::string& path);

// Every log file opened through MY_LOG_fopen* is known to the process: its
// writes reach the file at once (and the forward below); closing the FILE
// with fclose is all a writer does.
//
// Moves every log file this process has written (open or closed) into
// folder, which must exist, and makes folder the log folder; open logs go
// on writing there. False, with the reason, when a file cannot be moved
// (the files moved so far stay moved; the log folder is then unchanged).
bool log_folder_move(const char* folder, std::string& why);
// fn (empty: none) gets every complete line written to a log file, with
// the log's name (the file name without ".log"), while it is set.
using Log_Forward = void (*)(void* context, const char* log, const char* line);
void log_forward_set(Log_Forward fn, void* context);

class MY_LOG {
  public:
    static constexpr int TITLE_SLOTS = 256;

    MY_LOG() = default;
    ~MY_LOG();
    MY_LOG(const MY_LOG&) = delete;
    MY_LOG& operator=(const MY_LOG&) = delete;

    void log_on() { flags &= ~1u; }
    void log_off() { flags |= 1u; }
    bool is_off() const { return (flags & 1u) != 0; }
    void set_name(const char* name);
    void ini(const char* name);
    void ini();
    void close();
    void log_purge();

    // value first, format second; the format holds one conversion.
    void log_report(int32_t value, const char* format);
    void log_report(uint32_t value, const char* format);
    void log_report(int64_t value, const char* format);
    void log_report(uint64_t value, const char* format);
    void log_report(double value, const char* format);
    void log_report(const char* value, const char* format);
    void log_report(bool value, const char* format);  // "true"/"false" through %s
    void log_report(const char* text);                // written unchanged
    void log_report(const std::string& text) { log_report(text.c_str()); }

    void report(bool value);
    void report(int32_t value);
    void report(double value);
    void report(const char* text);  // nullptr is written as "Main"

    // Hexadecimal dumps: to the given file, or to the log's own file.
    void print_hex(const uint8_t* data, size_t n, FILE* f = nullptr);
    void print_hex(const uint32_t* data, size_t n, FILE* f = nullptr);
    void print_hierarchy();

    const std::string& name() const { return name_; }
    FILE* file() const { return file_; }
    // Opens the file if needed; nullptr when off or it cannot be opened.
    FILE* writable();

    uint32_t flags = 0;
    int32_t depth = 0;
    std::string titles[TITLE_SLOTS];

  private:
    void write_formatted(const char* format, ...) __attribute__((format(printf, 2, 3)));
    std::string name_ = "MY_LOG";
    FILE* file_ = nullptr;
};

// The dump format of print_hex, usable without a log.
void print_hex_to(FILE* f, const uint8_t* data, size_t n);
void print_hex_to(FILE* f, const uint32_t* data, size_t n);
// The dump's text up to its closing blank line: the column header, then rows
// of 16 values ("%7X " the row, " %02X" each value) and, with characters,
// " -- " and the values as printable characters ('.' for the others). Made
// in memory, for one write instead of a printf per value.
std::string hex_dump_text(const uint8_t* data, size_t n, bool characters);
std::string hex_dump_text(const uint32_t* data, size_t n, bool characters);

}  // namespace MOL
