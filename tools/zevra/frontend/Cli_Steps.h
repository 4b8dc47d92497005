// Steps the zevra front-end commands share: loading a definition file into
// the current waveform through the library, the terminal progress bar of a
// download, the module status as text, the checks of an input file and the
// log folder of a command.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>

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

class Common_API;
// After binding: when another process was writing the module's logs in the
// log folder, "CMD: the logs AWG_KE_SN007_* in FOLDER are in use by another
// process; this one writes AWG_KE_SN007_pid4242_*" on standard error.
void note_shared_logs(const std::string& cmd, const Common_API& api, const std::string& folder);

// The names of the set MODULE_STATUS bits, separated by blanks ("-" when none).
std::string status_text(uint32_t status);

class Progress_Bar;

// The progress bar of a download (Progress_Bar.h) on out (nullptr: none
// drawn), watching the traffic while it lives; it counts the memory words
// the SRAM packets carried.
class Download_Meter {
  public:
    Download_Meter(std::function<unsigned()> progress, FILE* out);
    ~Download_Meter();
    Download_Meter(const Download_Meter&) = delete;
    Download_Meter& operator=(const Download_Meter&) = delete;
    // Stops watching, draws p and ends the line.
    void finish(unsigned p);
    uint64_t words() const;
    uint64_t packets() const;

  private:
    std::shared_ptr<Progress_Bar> bar_;
    bool watching_ = false;
};

}  // namespace MOL
