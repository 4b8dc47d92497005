// Runs the built zevra program as a user runs it: arguments, standard input,
// environment; standard output and standard error kept apart. Logs go to a
// state folder inside the test's scratch directory (XDG_STATE_HOME), never
// to the user's home.
#pragma once

#include <string>
#include <vector>

namespace zevra_test {

struct Cli_Run {
    int rc = -1;
    std::string out, err;
};

struct Cli_Env {
    std::string bus = "AWG_KE:7";  // ZEVRA_SIM ("" leaves the virtual bus off)
    std::string input;             // standard input
    std::string extra;             // more VAR=value words before the program
    bool merged = false;           // standard error into standard output, as a terminal shows them
    unsigned file_blocks = 0;      // > 0: files the program writes stop at this many 512-byte
                                   // blocks (ulimit -f), as on a full disk
};

Cli_Run zevra(const std::string& args, const Cli_Env& env = {});

// The entries of a folder, sorted ("" for the working directory).
std::vector<std::string> folder_entries(const std::string& folder = ".");

bool contains(const std::string& text, const std::string& part);

}  // namespace zevra_test
