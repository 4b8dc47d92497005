// Process-wide settings of the library, reachable without a module object.
#pragma once

#include <cstdint>
#include <string>

namespace MOL {

class Zevra_API {
  public:
    Zevra_API() = default;
    void Dispose() {}

    // Sets the process-wide log folder (at most 1023 characters; a longer
    // text is cut before it is tried). The folder is entered once to check
    // it, then the working directory is restored. Returns true when the
    // folder cannot be entered: the log folder is then left as it was.
    // Returns false when the folder was taken. Log files opened afterwards
    // go to the new folder.
    static bool log_folder_set(const std::string& folder);
    static bool log_folder_set(const char* folder);

    // Output the library writes for its user (the logs, the ZEVRA_TRACE
    // traffic trace) is checked on every write. output_error() is the first
    // failure since the start or the last output_errors_clear(), for example
    // "cannot write the trace /tmp/t.pcapng: No space left on device" ("" when
    // everything was written); output_error_count() counts every failed
    // open, write, flush and close. Both first hand the trace's buffered
    // lines to its file, so they speak for everything traced so far.
    static std::string output_error();
    static uint32_t output_error_count();
    static void output_errors_clear();
};

}  // namespace MOL
