// Steps the zevra front-end commands share: loading a definition file into
// the current waveform through the library, the terminal progress bar of a
// download, the module status as text, the checks of an input file and the
// log folder of a command.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "usb/USB_Trace.h"

namespace MOL {
namespace AWG {
class AWG_API;
}

// Makes the definition file at path the current waveform: the library lists
// the file's folder and the entry for the file is copied into the current
// record. False, with the reason, when the file is not there or the library
// does not list it.
bool load_definition(AWG::AWG_API& api, const std::string& path, std::string& why);

// True when path names a regular file this process can read; otherwise
// false with the reason ("no such file", "is a directory", ...).
bool readable_file(const std::string& path, std::string& why);

// The front-end's default log folder: $XDG_STATE_HOME/zevra, or
// ~/.local/state/zevra when XDG_STATE_HOME is unset or empty.
std::string default_log_folder();
// Makes requested ("" = the default) the library's log folder: made absolute,
// created with its parents when missing. False, with the reason, when it
// cannot be created or entered (the log folder is then left as it was).
bool use_log_folder(const std::string& requested, std::string& folder, std::string& why);

// While it lives, the working directory is folder ("": left as it is). An
// API object built in the log folder opens its family command log there,
// beside the others; only the construction belongs in it (binding opens
// files such as the ZEVRA_TRACE file relative to the working directory).
// The previous working directory comes back on destruction.
class In_Folder {
public:
    explicit In_Folder(const std::string& folder);
    ~In_Folder();
    In_Folder(const In_Folder&) = delete;
    In_Folder& operator=(const In_Folder&) = delete;

private:
    std::string back_;
};

// Writes the text traffic trace in as the pcapng capture out. False, with
// the reason, when in cannot be read or out written.
bool convert_trace(const std::string& in, const std::string& out, std::string& why);

// The names of the set MODULE_STATUS bits, separated by blanks ("-" when none).
std::string status_text(uint32_t status);

// Draws "[####      ]  42%" on one terminal line, redrawn on every data
// transfer to the module while the percentage changes (out nullptr: draws
// nothing). Counts the memory words the SRAM packets carried.
class Progress_Bar : public USB::Trace_Writer {
public:
    Progress_Bar(std::function<unsigned()> progress, FILE* out, unsigned width = 40)
        : progress_(std::move(progress)), out_(out), width_(width) {}
    void open(uint16_t, uint16_t) override {}
    void close() override {}
    void transfer(const USB::Trace_Transfer& t) override;
    // Draws p (0 to 100) if it differs from the last drawn value.
    void draw(unsigned p);
    // Draws the final value and ends the line.
    void finish(unsigned p);
    int drawn() const { return drawn_; }
    uint64_t words() const { return words_; }
    uint64_t packets() const { return packets_; }

private:
    std::function<unsigned()> progress_;
    FILE* out_;
    unsigned width_;
    int last_ = -1;
    int drawn_ = 0;
    uint64_t words_ = 0;
    uint64_t packets_ = 0;
};

}  // namespace MOL
