// A check of a command line before it is sent, and the keywords of the
// command language as data, for front-ends where lines typed by people
// enter (the zevra shell, a network server's pass-through).
//
// The command language takes a line by the first keyword whose characters it
// begins with, and leaves a missing or unreadable argument undefined, so a
// typo can reach a module: "reset" reads as the ASIC register-1 pulse "r",
// "status" as an FPGA register write "s". check_command_line walks the same
// keyword tables the family parser and the common interpreter walk, in the
// same order, and refuses a line when
//   - no table knows its keyword,
//   - a table that takes it needs an argument that is missing or unreadable
//     (where the table gives the keyword a meaning without it, as "!trigger"
//     alone, the line passes), or a number runs into other text ("3x"),
//   - text follows a keyword that takes no argument ("!armed", "reset").
// Every table that takes the line is checked: a line that both the family
// parser and the common interpreter know runs in both.
//
// The library's interpreter itself takes every line as before; the API and
// scripts that build their own lines do not pass through this check.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace MOL {

struct Line_Check {
    bool ok = false;
    // Why the line is refused, with the closest keywords ("" when ok).
    std::string message;
    // The keywords closest to the line's first word, best first (also for a
    // line that passes, empty there unless a keyword is close).
    std::vector<std::string> closest;
};

// What the check knows of the module beyond its family.
struct Command_Context {
    // False for a module whose ASIC version is 0: the common "!", "@", "%"
    // and one-letter tables are not reached there, only the FPGA sub-parser.
    bool asic = true;
};

// family: "awg", "dsm", "dst", "dsm2", "syn", "wm" or "fhm" (command_families).
// The line is taken up to its first CR or LF, as the parsers take it. An empty
// line, a line longer than the parsers work on, and an unknown family are
// refused as well.
Line_Check check_command_line(const std::string& family, const std::string& line,
                              const Command_Context& context = {});

// One keyword of a family's command set.
struct Command_Keyword {
    std::string keyword;      // with its prefix character: "!arm", "@reset", "r2", "WF"
    std::string arguments;    // "", "N", "HEX HEX", "[N]": N decimal, HEX hex, REAL a real
                              // number, NAME a word, 0|1 a flag, TEXT the rest of the line;
                              // in brackets when it may be left out
    std::string description;  // one line
    std::string group;        // the prefix group (Command_Group::prefix)
    std::string owner;        // the table: "awg family", "common", "FPGA sub-parser", ...
    bool asic_only = false;   // not reached on a module whose ASIC version is 0
};

// Every keyword the family's lines reach: the family table first, then the
// common tables in the order the interpreter tries them. A keyword that two
// tables know is listed once, with the first table's description. Empty for
// an unknown family.
std::vector<Command_Keyword> command_keywords(const std::string& family);

// The prefix groups of the language, in the order `help` lists them.
struct Command_Group {
    std::string prefix;  // "!", "@", "%", "a d i k m r", "s S", "other"
    std::string description;
};
std::vector<Command_Group> command_groups();

// The families the check knows.
std::vector<std::string> command_families();

// Up to most names closest to word (edit distance, ignoring a leading prefix
// character such as "!" or "@"; a name that begins the word, or that the
// word begins, counts as close), best first; ties keep the order of names.
std::vector<std::string> closest_names(const std::string& word,
                                       const std::vector<std::string>& names, size_t most = 3);

}  // namespace MOL
