// The advisory lock of one module's set of logs. A module's logs carry its
// name and serial number (AWG_KE_SN007_API.log, ..._function.log, ...); two
// processes binding the same module with the same log folder (a shell kept
// open and a download) would truncate and interleave each other's files.
// The first process to bind locks the set's command log (flock, exclusive,
// never waited for); a second process finds it locked and writes a set of
// its own, with its process id in the names (AWG_KE_SN007_pid4242_API.log).
// Objects of one process share the lock: they write one set, as before.
#pragma once

#include <string>

namespace MOL {

class Log_Set_Lock {
  public:
    Log_Set_Lock() = default;
    ~Log_Set_Lock() { release(); }
    Log_Set_Lock(const Log_Set_Lock&) = delete;
    Log_Set_Lock& operator=(const Log_Set_Lock&) = delete;

    // Locks the file name in the log folder (created when missing, never
    // truncated here), after releasing what this object held. False when
    // another process holds it; true otherwise (also when the file cannot be
    // opened at all: then nothing is locked and the logs fail as they would).
    bool take(const char* name);
    void release();

  private:
    std::string path_;
};

// The prefix of a log set the lock refused: "<prefix>_pid<this process id>".
std::string log_prefix_of_this_process(const std::string& prefix);

}  // namespace MOL
