// The texts every command shares (exit codes, log folder, environment) and
// the man page and bash completion generated from the option layer itself
// (`zevra --man-page`, `zevra --bash-completion`; the build writes both).
#pragma once

#include <CLI/CLI.hpp>

#include <string>

namespace zevra_cli {

extern const char* const EXIT_CODE_TEXT;
extern const char* const LOG_FOLDER_TEXT;

// One environment variable the library or the CLI reads, as help, the man
// page and the guide list it.
struct Environment_Variable {
    const char* name;
    const char* effect;
};
extern const Environment_Variable ENVIRONMENT[];
extern const size_t ENVIRONMENT_COUNT;
// "Environment:" and one line per variable.
std::string environment_text();

// The app with every registered command (main builds it once).
void build_app(CLI::App& app);

// Adds the hidden options that print the man page, the bash completion and
// the guide's CLI reference.
void add_doc_options(CLI::App& app);
// Prints what a hidden option asked for and returns 0; -1 when none was given.
int run_doc_options(const CLI::App& app);

std::string man_page(const CLI::App& app);
std::string bash_completion(const CLI::App& app);
// The CLI reference page of the user guide (reStructuredText).
std::string rst_reference(const CLI::App& app);

}  // namespace zevra_cli
