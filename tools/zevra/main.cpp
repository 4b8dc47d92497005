// zevra: command-line front-end of the Zevra module library.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Cli_Command.h"

namespace zevra_cli {

std::vector<Cli_Command>& commands() {
    static std::vector<Cli_Command> list;
    return list;
}

namespace {

int cmd_version(const std::vector<std::string>&) {
    std::printf("zevra %s (Zevra_Module_V1p2)\n", ZEVRA_VERSION_TEXT);
    return 0;
}

int cmd_help(const std::vector<std::string>&) {
    std::printf("usage: zevra COMMAND [ARGS...]\n\ncommands:\n");
    std::vector<Cli_Command> sorted = commands();
    std::sort(sorted.begin(), sorted.end(),
              [](const Cli_Command& a, const Cli_Command& b) { return std::strcmp(a.name, b.name) < 0; });
    for (const Cli_Command& c : sorted) {
        std::string head = std::string(c.name) + (c.usage[0] ? " " : "") + c.usage;
        std::printf("  %-44s %s\n", head.c_str(), c.summary);
    }
    return 0;
}

ZEVRA_CLI_COMMAND("version", "", "print the library version", cmd_version);
ZEVRA_CLI_COMMAND("help", "", "list the commands", cmd_help);

}  // namespace
}  // namespace zevra_cli

int main(int argc, char** argv) {
    using namespace zevra_cli;
    if (argc < 2) {
        cmd_help({});
        return 2;
    }
    std::string name = argv[1];
    if (name == "--help" || name == "-h") name = "help";
    if (name == "--version") name = "version";
    std::vector<std::string> args(argv + 2, argv + argc);
    for (const Cli_Command& c : commands()) {
        if (name == c.name) return c.run(args);
    }
    std::fprintf(stderr, "zevra: unknown command '%s' (try 'zevra help')\n", name.c_str());
    return 2;
}
