// Sub-commands of the zevra front-end register themselves here, one source
// file per command family, so the dispatcher never needs editing.
#pragma once

#include <string>
#include <vector>

namespace zevra_cli {

struct Cli_Command {
    const char* name;     // first word on the command line
    const char* usage;    // one line: arguments
    const char* summary;  // one line: what it does
    int (*run)(const std::vector<std::string>& args);  // args after the name
};

std::vector<Cli_Command>& commands();

struct Cli_Register {
    explicit Cli_Register(const Cli_Command& c) { commands().push_back(c); }
};

}  // namespace zevra_cli

#define ZEVRA_CLI_CONCAT2(a, b) a##b
#define ZEVRA_CLI_CONCAT(a, b) ZEVRA_CLI_CONCAT2(a, b)
#define ZEVRA_CLI_COMMAND(...) \
    static ::zevra_cli::Cli_Register ZEVRA_CLI_CONCAT(cli_register_, __LINE__){ \
        ::zevra_cli::Cli_Command{__VA_ARGS__}}
