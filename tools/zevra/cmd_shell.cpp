// zevra shell FAMILY SN: drive one module by hand. Lines from standard input
// until its end: ":name value" sets a property, ":name" prints it, ":help"
// lists them; every other line goes to the family parser as a front-end
// sends it. Talk and Talk2 follow each line when they hold something new.
// Every line runs; the exit code is 1 when a line was refused or no module
// has the serial number.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "Cli_Command.h"
#include "frontend/Cli_Steps.h"
#include "frontend/Shell_Session.h"
#include "frontend/Shell_Targets.h"

namespace zevra_cli {
namespace {

struct Shell_Options {
    std::string family;
    std::string sn;
    std::string log_dir;
};

int run_shell(const Shell_Options& o) {
    const MOL::Shell_Family* family = MOL::shell_family(o.family);
    const int32_t sn = static_cast<int32_t>(std::strtol(o.sn.c_str(), nullptr, 0));
    std::string logs, why;
    if (!MOL::use_log_folder(o.log_dir, logs, why)) {
        error("zevra shell", why);
        return EXIT_FAILED;
    }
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
    MOL::Shell_Session session(std::move(target), std::cout, std::cerr);
    const int refused = session.run(std::cin);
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
    describe(app, {"echo ':module_name_string' | zevra shell awg 7",
                   "ZEVRA_SIM=DSM_KB:3 zevra shell dsm 3 --log-dir . < lines.txt"});
    app.footer(
        app.get_footer() +
        "\n\nLines: ':name value' sets a property, ':name' prints it, ':help' lists the table;\n"
        "any other line goes to the family's command parser. Exit code 1 when a line was\n"
        "refused or no module has the serial number (every line still runs).");
    set_action(app, [o] { return run_shell(*o); });
}

ZEVRA_CLI_COMMAND("shell", "drive a module by hand (lines from standard input)", setup_shell);

}  // namespace
}  // namespace zevra_cli
