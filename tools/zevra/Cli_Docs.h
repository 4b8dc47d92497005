// The texts every command shares (exit codes, log folder, environment) and
// the man page and bash completion generated from the option layer itself
// (`zevra --man-page`, `zevra --bash-completion`; the build writes both).
#pragma once

#include <CLI/CLI.hpp>

#include <string>

namespace zevra_cli {

extern const char* const EXIT_CODE_TEXT;
extern const char* const LOG_FOLDER_TEXT;
extern const char* const ENVIRONMENT_TEXT;

// The app with every registered command (main builds it once).
void build_app(CLI::App& app);

// Adds the hidden options that print the man page and the bash completion.
void add_doc_options(CLI::App& app);
// Prints what a hidden option asked for and returns 0; -1 when none was given.
int run_doc_options(const CLI::App& app);

std::string man_page(const CLI::App& app);
std::string bash_completion(const CLI::App& app);

}  // namespace zevra_cli
