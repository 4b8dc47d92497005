#include "Cli_Command.h"

#include <zevra/Clock_Range.h>
#include <zevra/Zevra_API.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>

#include "files/Utilities.h"
#include "frontend/Cli_Steps.h"

namespace zevra_cli {

// The list is a local static, built on the first call. Registrars in other source files run during
// static initialization, in no fixed order between files, and a namespace-scope vector might not
// be constructed yet when they push.
std::vector<Cli_Command>& commands() {
    static std::vector<Cli_Command> list;
    return list;
}

namespace {
std::map<const CLI::App*, Cli_Action>& actions() {
    static std::map<const CLI::App*, Cli_Action> m;
    return m;
}
std::map<const CLI::App*, std::vector<std::string>>& example_lists() {
    static std::map<const CLI::App*, std::vector<std::string>> m;
    return m;
}
}  // namespace

void set_action(CLI::App& app, Cli_Action action) {
    actions()[&app] = std::move(action);
}

// Null means that no action was set for app. The pointer leads into a std::map node, so
// registering further actions does not invalidate it.
const Cli_Action* action_of(const CLI::App& app) {
    auto it = actions().find(&app);
    return it == actions().end() ? nullptr : &it->second;
}

void describe(CLI::App& app, std::initializer_list<const char*> examples) {
    std::vector<std::string>& list = example_lists()[&app];
    std::string footer = list.empty() && examples.size() ? "Examples:" : "";
    for (const char* e : examples) {
        list.emplace_back(e);
        footer += std::string("\n  ") + e;
    }
    app.footer(footer);
}

// An app without examples gets a reference to a shared empty list, so the caller can iterate
// without a test.
const std::vector<std::string>& examples_of(const CLI::App& app) {
    static const std::vector<std::string> none;
    auto it = example_lists().find(&app);
    return it == example_lists().end() ? none : it->second;
}

std::string command_path(const CLI::App& app) {
    std::string path = app.get_name();
    for (const CLI::App* p = app.get_parent(); p; p = p->get_parent())
        path = p->get_name() + " " + path;
    return path;
}

void add_log_dir(CLI::App& app, std::string& dir) {
    app.add_option("--log-dir", dir,
                   "folder for the library's logs, created when missing (default "
                   "$XDG_STATE_HOME/zevra; '.': the working directory)")
        ->type_name("DIR");
}

std::string default_log_dir() {
    return MOL::default_log_folder();
}

void add_verbosity(CLI::App& app, Verbosity& v) {
    auto* q = app.add_flag_callback(
        "-q,--quiet", [&v] { v = Verbosity::Quiet; },
        "print only the result and errors (no progress)");
    auto* w = app.add_flag_callback(
        "-v,--verbose", [&v] { v = Verbosity::Verbose; },
        "also print where the logs go and the module's messages");
    q->excludes(w);
}

void add_serial_number(CLI::App& app, std::string& sn) {
    CLI::Option* positional =
        app.add_option("SN", sn, "serial number of the module (decimal or 0x hex; or give --sn N)")
            ->check(serial_number());
    CLI::Option* named = app.add_option("--sn", sn, "serial number of the module, instead of SN")
                             ->check(serial_number())
                             ->type_name("N");
    // Both options write into the same sn; the exclusion keeps one from overwriting the other.
    positional->excludes(named);
    // Runs once the line is parsed, before any action: a usage error.
    app.callback([positional, named] {
        if (positional->count() == 0 && named->count() == 0) throw CLI::RequiredError("SN");
    });
}

CLI::Validator serial_number() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            char* end = nullptr;
            errno = 0;
            // Base 0 picks the radix from the prefix: 0x1F is 31, while 010 is read as octal 8.
            const long v = std::strtol(text.c_str(), &end, 0);
            // Empty text needs its own test, because strtol then leaves end on the terminator, as
            // after a full match. "12x" stops at the x, errno catches a value too large for long,
            // and 65535 is the last number accepted.
            if (text.empty() || *end != '\0' || errno != 0 || v < 0 || v > 0xFFFF)
                return "bad serial number '" + text + "'";
            return "";
        },
        "SN");
}

CLI::Validator clock_hz() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            char* end = nullptr;
            const double v = std::strtod(text.c_str(), &end);
            if (text.empty() || *end != '\0') return "bad clock '" + text + "' (Hz, e.g. 2e9)";
            if (const char* why = MOL::clock_refusal(v))
                return "bad clock '" + text + "' Hz: " + why;
            return "";
        },
        "HZ");
}

CLI::Validator one_of(std::vector<std::string> names, const char* what) {
    // The joined names serve twice: in the error text and, in braces, as the validator's
    // description. value_words in Cli_Docs.cpp splits that description at commas to get the
    // completion words, so a name must not contain a comma.
    std::string known;
    for (const std::string& n : names) known += (known.empty() ? "" : ", ") + n;
    const std::string label = what;
    return CLI::Validator(
        [names, known, label](std::string& text) -> std::string {
            for (const std::string& n : names)
                if (text == n) return "";
            return "unknown " + label + " '" + text + "' (known: " + known + ")";
        },
        "{" + known + "}");
}

std::string input_file_problem(const std::string& path, const char* what) {
    std::string why;
    if (MOL::readable_file(path, why)) return "";
    return path + ": " + why +
           (why == "no such file" ? "" : std::string(" (a ") + what + " is needed)");
}

bool input_file_ok(const std::string& cmd, const std::string& path, const char* what) {
    const std::string problem = input_file_problem(path, what);
    if (problem.empty()) return true;
    error(cmd, problem);
    return false;
}

std::string transfer_failure_text(uint32_t failures, const std::string& last) {
    return std::to_string(failures) + (failures == 1 ? " transfer" : " transfers") +
           " to the module failed" + (last.empty() ? "" : ", the last: " + last);
}

std::string json_text(const std::string& text) {
    std::string out = "\"";
    // Unsigned char makes bytes from 0x80 up compare as 128 to 255 instead of as negative values.
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\u%04X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

namespace {
std::vector<std::string>& printed_errors() {
    static std::vector<std::string> printed;
    return printed;
}
}  // namespace

void error(const std::string& cmd, const std::string& message) {
    // What a message echoes (a file name, a trace line, a value) shows no
    // control character raw; each line is cut past a thousand characters.
    std::string shown, line;
    std::istringstream lines(message);
    while (std::getline(lines, line))
        shown += (shown.empty() ? "" : "\n") + MOL::echo_text(line, 1000);
    std::fprintf(stderr, "%s: %s\n", cmd.c_str(), shown.c_str());
    printed_errors().push_back(message);
}

int check_output(const std::string& cmd, int rc) {
    const uint32_t failures = MOL::Zevra_API::output_error_count();
    if (failures == 0) return rc;
    const std::string first = MOL::Zevra_API::output_error();
    bool said = false;
    for (const std::string& m : printed_errors()) said = said || m.find(first) != std::string::npos;
    if (!said)
        error(cmd,
              first + (failures > 1 ? " (" + std::to_string(failures) + " failed writes in all)"
                                    : std::string()));
    return rc == EXIT_OK ? EXIT_FAILED : rc;
}

}  // namespace zevra_cli
