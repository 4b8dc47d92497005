// The option layer of the zevra front-end. Sub-commands register themselves
// here, one source file per command family, so the dispatcher never needs
// editing:
//
//   void setup_samples(CLI::App& app) {
//       auto o = std::make_shared<Options>();
//       app.add_option("FILE", o->file, "waveform definition file")->required();
//       zevra_cli::describe(app, {"zevra samples sine.wfa --count 4"});
//       zevra_cli::set_action(app, [o] { return run(*o); });
//   }
//   ZEVRA_CLI_COMMAND("samples", "print the DAC code of every sample", setup_samples);
//
// A command with sub-commands of its own (`zevra firmware load`) adds them to
// app in its setup and gives each its action. Parsing happens before any
// action runs: `--help`, a bad option or a missing argument never reaches
// one. Exit codes are the same for every command (EXIT_*).
#pragma once

#include <CLI/CLI.hpp>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace zevra_cli {

// Exit codes of every command.
constexpr int EXIT_OK = 0;
constexpr int EXIT_FAILED =
    1;  // the operation failed (module not found, refused file, failed transfer, refused line)
constexpr int EXIT_USAGE = 2;  // unknown option, missing or bad argument

using Cli_Action = std::function<int()>;

struct Cli_Command {
    const char* name;              // first word on the command line
    const char* summary;           // one line: what it does
    void (*setup)(CLI::App& app);  // options, examples and action(s) of the command
};

std::vector<Cli_Command>& commands();

struct Cli_Register {
    explicit Cli_Register(const Cli_Command& c) { commands().push_back(c); }
};

// The action run when app is the innermost command on the line.
void set_action(CLI::App& app, Cli_Action action);
// Adds "Examples:" (one command line each) to the help of app.
void describe(CLI::App& app, std::initializer_list<const char*> examples);
const std::vector<std::string>& examples_of(const CLI::App& app);

// "zevra samples", "zevra firmware load": the command path of app.
std::string command_path(const CLI::App& app);

// ---- shared options -------------------------------------------------------

// --log-dir DIR on a command that binds a module; the folder is resolved and
// created by use_log_folder (frontend/Cli_Steps.h) when the command runs.
void add_log_dir(CLI::App& app, std::string& dir);
// The default log folder: $XDG_STATE_HOME/zevra, else ~/.local/state/zevra.
std::string default_log_dir();

enum class Verbosity { Quiet, Normal, Verbose };
// -q/--quiet and -v/--verbose (they exclude each other).
void add_verbosity(CLI::App& app, Verbosity& v);

// The serial number of the module a command binds: the positional SN or
// --sn N (one of them, not both; "SN is required" without either).
void add_serial_number(CLI::App& app, std::string& sn);

// Validators that name what is wrong ("bad serial number 'x'").
CLI::Validator serial_number();  // 0 .. 0xFFFF, decimal or 0x hex
CLI::Validator clock_hz();       // a clock the library accepts (Clock_Range.h)
CLI::Validator one_of(std::vector<std::string> names,
                      const char* what);  // "unknown family 'x' (known: ...)"

// A file a command reads: false, after a one-line message naming cmd and the
// file, when it is missing, not a regular file, or cannot be read.
bool input_file_ok(const std::string& cmd, const std::string& path, const char* what);
// The same check: "" for a readable file, else the message.
std::string input_file_problem(const std::string& path, const char* what);

// "3 transfers to the module failed, the last: EP2OUT: failed, ..."
std::string transfer_failure_text(uint32_t failures, const std::string& last);

// text as a JSON string literal (quoted, escaped).
std::string json_text(const std::string& text);

// Prints "zevra CMD: message" on standard error.
void error(const std::string& cmd, const std::string& message);

// The end of every command: when a log or the traffic trace could not be
// written as asked, says so once (unless error() already said it) and turns
// a success into EXIT_FAILED; otherwise rc.
int check_output(const std::string& cmd, int rc);

}  // namespace zevra_cli

#define ZEVRA_CLI_CONCAT2(a, b) a##b
#define ZEVRA_CLI_CONCAT(a, b) ZEVRA_CLI_CONCAT2(a, b)
#define ZEVRA_CLI_COMMAND(...)                                                   \
    static ::zevra_cli::Cli_Register ZEVRA_CLI_CONCAT(cli_register_, __LINE__) { \
        ::zevra_cli::Cli_Command {                                               \
            __VA_ARGS__                                                          \
        }                                                                        \
    }
