// `zevra shell` on a terminal: the prompt, line editing and a history kept
// from one run to the next (libedit, BSD-licensed: the program links it
// without taking on readline's GPL), tab completion from the session, and
// Ctrl-C that clears the line being typed. While a line runs, Ctrl-C asks a
// running download to stop after the current transfer (the session's
// transfer watch); a second Ctrl-C then ends the program as usual.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "frontend/Shell_Session.h"

namespace MOL {

class Shell_Terminal {
  public:
    // history_file: where the history is loaded from and saved to ("": no
    // history kept).
    Shell_Terminal(Shell_Session& session, const std::string& history_file, FILE* in, FILE* out,
                   FILE* err);
    ~Shell_Terminal();
    Shell_Terminal(const Shell_Terminal&) = delete;
    Shell_Terminal& operator=(const Shell_Terminal&) = delete;

    // Lines until Ctrl-D, quit or exit. Returns the number refused.
    int run();

    struct State;

  private:
    std::unique_ptr<State> state_;
};

// True once Ctrl-C came while a line ran (cleared before each line).
bool shell_interrupted();

}  // namespace MOL
