// SIGINT and SIGTERM while a zevra command drives a module. While a
// Stop_Signals lives, either signal no longer ends the process: it is noted,
// and watch() (given to Common_API::set_transfer_watch, or to a connection's
// watch) answers false from then on, so the running operation stops after
// the transfer under way. The command then says what state the module is in,
// writes the interruption into the function log, lets its objects close
// their logs and the trace, and exits with exit_code() (130 for SIGINT, 143
// for SIGTERM).
//
// The handlers are installed without SA_RESTART: a blocking read of the
// terminal (the shell's prompt) returns with EINTR, so a caller waiting for
// input sees the signal at once. clear() forgets a signal (a shell that
// answers Ctrl-C at its prompt by clearing the line and carrying on).
// One Stop_Signals at a time; the previous handlers come back when it ends.
#pragma once

#include <csignal>
#include <functional>
#include <string>

namespace MOL {

class Common_API;

class Stop_Signals {
  public:
    Stop_Signals();
    ~Stop_Signals();
    Stop_Signals(const Stop_Signals&) = delete;
    Stop_Signals& operator=(const Stop_Signals&) = delete;

    // The signal received (SIGINT, SIGTERM), 0 while none came.
    int received() const;
    bool stopped() const { return received() != 0; }
    // 128 + the signal; 0 while none came.
    int exit_code() const;
    // "SIGINT", "SIGTERM" ("" while none came).
    std::string name() const;
    // True until a signal comes.
    std::function<bool()> watch() const;
    void clear();

  private:
    struct sigaction old_int_ {};
    struct sigaction old_term_ {};
};

// What a stopped command leaves in the module, in words: for a download the
// stopped run ("stopped after 3 of 12 RAM streams: the module holds a partial
// waveform and was not armed"), otherwise the module status read after the
// stop ("status 0x03 (ARMED BURST_MODE) ..."). api nullptr or unbound: "no
// module was bound". Removes the transfer watch and lets transfers through
// again to read the status.
std::string stopped_module_state(Common_API* api);

// "stopped by SIGINT after the current transfer; <state>".
std::string stop_text(const Stop_Signals& signals, const std::string& state);

// The end of a command a signal stopped: the interruption into api's
// function log (when there is one) and "CMD: <stop_text>" on standard error.
// Returns the exit code (130, 143). The caller then releases its objects
// (their logs close) and calls finish_trace().
int report_stop(const Stop_Signals& signals, const std::string& cmd, Common_API* api,
                const std::string& state);
// Flushes and closes the traffic trace (ZEVRA_TRACE).
void finish_trace();

}  // namespace MOL
