// zevra: command-line front-end of the Zevra module library. One CLI11 app
// holds every registered sub-command; the command line is parsed completely
// before the action of the innermost command runs.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "Cli_Command.h"
#include "Cli_Docs.h"

namespace zevra_cli {

const Cli_Action* action_of(const CLI::App& app);

namespace {

constexpr const char* PURPOSE = "zevra: command-line front-end of the Zevra module library";

std::string version_text() {
    return std::string("zevra ") + ZEVRA_VERSION_TEXT + " (Zevra_Module_V1p2)";
}

CLI::App* g_app = nullptr;

void setup_version(CLI::App& app) {
    describe(app, {"zevra version", "zevra --version"});
    set_action(app, [] {
        std::printf("%s\n", version_text().c_str());
        return EXIT_OK;
    });
}

void setup_help(CLI::App& app) {
    auto names = std::make_shared<std::vector<std::string>>();
    app.add_option("COMMAND", *names, "show the help of this command instead");
    describe(app, {"zevra help", "zevra help firmware load"});
    set_action(app, [names] {
        CLI::App* target = g_app;
        for (const std::string& n : *names) {
            CLI::App* sub = nullptr;
            try {
                sub = target->get_subcommand(n);
            } catch (const CLI::OptionNotFound&) {
            }
            if (!sub) {
                error("zevra help", "unknown command '" + n + "'");
                return EXIT_USAGE;
            }
            target = sub;
        }
        // The formatter directly: App::help would show the help command's own
        // page, the command selected on this line.
        std::cout << target->get_formatter()->make_help(target, command_path(*target),
                                                        CLI::AppFormatMode::Normal);
        if (target == g_app)
            std::cout << "\nLog folder of this user: " << default_log_dir()
                      << " (unless --log-dir is given)\n";
        return EXIT_OK;
    });
}

ZEVRA_CLI_COMMAND("version", "print the library version", setup_version);
ZEVRA_CLI_COMMAND("help", "print this help, or the help of one command", setup_help);

// The innermost command given on the line.
const CLI::App* innermost(const CLI::App& app) {
    const CLI::App* cur = &app;
    for (;;) {
        const std::vector<const CLI::App*> subs =
            cur->get_subcommands([](const CLI::App*) { return true; });
        const CLI::App* next = nullptr;
        for (const CLI::App* s : subs)
            if (s->parsed()) next = s;
        if (!next) return cur;
        cur = next;
    }
}

}  // namespace

void build_app(CLI::App& app) {
    app.set_version_flag("--version", version_text());
    app.require_subcommand(0, 1);
    app.footer(std::string(EXIT_CODE_TEXT) + "\n" + LOG_FOLDER_TEXT + "\n" + environment_text() +
               "\n'zevra COMMAND --help' shows the options and examples of one command.");
    std::vector<Cli_Command> sorted = commands();
    std::stable_sort(sorted.begin(), sorted.end(), [](const Cli_Command& a, const Cli_Command& b) {
        return std::strcmp(a.name, b.name) < 0;
    });
    for (const Cli_Command& c : sorted) {
        CLI::App* sub = app.add_subcommand(c.name, c.summary);
        c.setup(*sub);
        if (!sub->get_subcommands({}).empty()) sub->require_subcommand(1);
    }
    add_doc_options(app);
}

}  // namespace zevra_cli

int main(int argc, char** argv) {
    using namespace zevra_cli;
    CLI::App app{PURPOSE, "zevra"};
    g_app = &app;
    build_app(app);
    if (argc < 2) {
        std::cerr << app.help();
        return EXIT_USAGE;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);  // the help of the innermost command, on standard output
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        const CLI::App& cmd = *innermost(app);
        const std::string path = command_path(cmd);
        std::string message = e.what();
        const std::vector<const CLI::App*> subs = cmd.get_subcommands({});
        if (dynamic_cast<const CLI::RequiredError*>(&e) && !subs.empty() && !action_of(cmd)) {
            // A command of commands: say which ones there are, and what was
            // given instead.
            std::string names;
            for (const CLI::App* s : subs) names += (names.empty() ? "" : ", ") + s->get_name();
            const std::vector<std::string> rest = cmd.remaining();
            message = (rest.empty() ? std::string("a command is required")
                                    : "unknown command or option '" + rest.front() + "'") +
                      " (one of: " + names + ")";
        } else if (dynamic_cast<const CLI::RequiredError*>(&e) && !app.remaining(true).empty()) {
            // An unknown option or a surplus argument is the first thing to
            // fix: a missing required one is often only its consequence.
            message = CLI::ExtrasError(app.remaining(true)).what();
        }
        std::fprintf(stderr, "%s: %s (see '%s --help')\n", path.c_str(), message.c_str(),
                     path.c_str());
        return EXIT_USAGE;
    }
    if (int rc = run_doc_options(app); rc >= 0) return rc;
    const CLI::App* cmd = innermost(app);
    const Cli_Action* action = action_of(*cmd);
    if (!action) {
        std::fprintf(stderr, "zevra: a command is required (see 'zevra --help')\n");
        return EXIT_USAGE;
    }
    return check_output(command_path(*cmd), (*action)());
}
