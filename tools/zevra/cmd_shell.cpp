// zevra shell FAMILY SN: drive one module by hand. Lines from standard input
// until its end: ":name value" sets a property, ":name" prints it, ":help"
// lists them, "help" the commands, "quit" leaves; every other line is
// checked against the family's command set and goes to the family parser as
// a front-end sends it (--raw: unchecked). Talk and Talk2 follow each line
// when they hold something new. On a terminal: a prompt, line editing,
// history and completion (Shell_Terminal). Every line runs; the exit code
// is 1 when a line was refused or no module has the serial number.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <zevra/Common_API.h>

#include "Cli_Command.h"
#include "frontend/Cli_Steps.h"
#include "frontend/Shell_Session.h"
#include "frontend/Shell_Targets.h"
#include "frontend/Shell_Terminal.h"
#include "frontend/Stop_Signals.h"

namespace zevra_cli {
namespace {

struct Shell_Options {
    std::string family;
    std::string sn;
    std::string log_dir;
    bool raw = false;
    bool echo = false;
};

// The history of the terminal sessions, in the per-user state folder (the
// default log folder, whatever --log-dir says); "" when it cannot be made.
std::string history_file() {
    const std::string folder = MOL::default_log_folder();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return "";
    return (std::filesystem::path(folder) / "shell_history").string();
}

int run_shell(const Shell_Options& o) {
    const MOL::Shell_Family* family = MOL::shell_family(o.family);
    const int32_t sn = static_cast<int32_t>(std::strtol(o.sn.c_str(), nullptr, 0));
    std::string logs, why;
    if (!MOL::use_log_folder(o.log_dir, logs, why)) {
        error("zevra shell", why);
        return EXIT_FAILED;
    }
    MOL::Stop_Signals signals;
    MOL::Shell_Target target;
    std::string banner;
    std::shared_ptr<void> api;
    MOL::shell_build_folder(logs);
    api = family->bind(sn, target, banner);
    std::printf("%s\n", banner.c_str());
    std::fflush(stdout);
    const bool bound = target.connected && target.connected();
    const auto failures = target.transfer_failures;
    const auto last_error = target.last_transfer_error;
    // SIGINT and SIGTERM stop the line under way after the current transfer
    // and end the session; on a terminal Ctrl-C belongs to the line editor
    // (it clears the line, or stops a running download and the session
    // goes on).
    MOL::Common_API* common = target.api;
    if (common) MOL::note_shared_logs("zevra shell", *common, logs);
    auto go_on = signals.watch();
    if (common)
        common->set_transfer_watch([go_on] { return go_on() && !MOL::shell_interrupted(); });
    target.go_on = go_on;
    MOL::Shell_Session session(std::move(target), std::cout, std::cerr, {o.raw, o.echo});
    int refused = 0;
    if (isatty(STDIN_FILENO) && isatty(STDOUT_FILENO)) {
        MOL::Shell_Terminal terminal(session, history_file(), stdin, stdout, stderr);
        refused = terminal.run();
    } else {
        refused = session.run(std::cin);
    }
    if (signals.stopped()) {
        const std::string state = MOL::stopped_module_state(common);
        const int rc = MOL::report_stop(signals, "zevra shell", common, state);
        api.reset();  // the logs close here
        MOL::finish_trace();
        return rc;
    }
    if (common) common->set_transfer_watch({});
    const uint32_t failed = failures ? failures() : 0;
    if (failed) error("zevra shell", transfer_failure_text(failed, last_error ? last_error() : ""));
    return refused == 0 && bound && failed == 0 ? EXIT_OK : EXIT_FAILED;
}

void setup_shell(CLI::App& app) {
    auto o = std::make_shared<Shell_Options>();
    std::vector<std::string> names;
    for (const MOL::Shell_Family& f : MOL::shell_families()) names.emplace_back(f.name);
    app.add_option("FAMILY", o->family, "family of the module")
        ->required()
        ->check(one_of(names, "family"));
    add_serial_number(app, o->sn);
    add_log_dir(app, o->log_dir);
    app.add_flag("--raw", o->raw,
                 "send every line that does not begin with ':' to the command parser as it "
                 "stands, unchecked ('help' and 'quit' included)");
    app.add_flag("--echo", o->echo, "print each line before its output");
    describe(app, {"echo ':module_name_string' | zevra shell awg 7",
                   "ZEVRA_SIM=DSM_KB:3 zevra shell dsm 3 --log-dir . < lines.txt",
                   "printf '!arm\\n:status\\n' | zevra shell awg 7 --echo"});
    app.footer(
        app.get_footer() +
        "\n\nLines: ':name value' sets a property, ':name' prints it, ':help [FILTER]' lists the\n"
        "table; 'help [WORD]' lists the command groups and keywords, 'quit' or 'exit' leaves.\n"
        "Any other line is checked against the family's keyword tables and goes to its command\n"
        "parser; a line with an unknown keyword, a missing or unreadable argument, or text\n"
        "after a keyword that takes none is refused, naming the closest keywords, and sends\n"
        "nothing (--raw sends it all the same). On a terminal: a prompt (family, module,\n"
        "state), line editing, a history kept in the state folder (shell_history), Tab\n"
        "completion; Ctrl-C clears the line, or stops a running download after the current\n"
        "transfer; Ctrl-D leaves. Exit code 1 when a line was refused or no module has the\n"
        "serial number (every line still runs).");
    set_action(app, [o] { return run_shell(*o); });
}

ZEVRA_CLI_COMMAND("shell", "drive a module by hand (lines from standard input)", setup_shell);

}  // namespace
}  // namespace zevra_cli
