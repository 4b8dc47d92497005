#include "Cli_Docs.h"

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>
#include <sstream>
#include <vector>

#include "Cli_Command.h"
#include "frontend/Rst_Text.h"

namespace zevra_cli {

// The extern declaration in the header gives this const pointer external linkage; without it the
// name would be local to this source file. man_page prints the text unfilled, so its line breaks
// appear as written here. The numbers have to agree with the EXIT_ constants in Cli_Command.h.
const char* const EXIT_CODE_TEXT =
    "Exit codes (the same for every command):\n"
    "  0  success\n"
    "  1  the operation failed (module not found, a refused file, a failed transfer,\n"
    "     a refused shell line)\n"
    "  2  usage error (unknown command or option, missing or bad argument)\n";

const char* const LOG_FOLDER_TEXT =
    "Logs: the commands that bind a module (shell, download, firmware load) write the\n"
    "library's logs into --log-dir DIR, by default $XDG_STATE_HOME/zevra\n"
    "(~/.local/state/zevra when XDG_STATE_HOME is unset); '--log-dir .' keeps them in\n"
    "the working directory. zevra demo writes its logs and demo.svg into --out DIR.\n";

const Environment_Variable ENVIRONMENT[] = {
    {"ZEVRA_SIM", "virtual modules on the bus instead of hardware (AWG_KE:7,DSM_KB:3)"},
    {"ZEVRA_SIM_REALTIME", "1: real waits under the virtual module"},
    {"ZEVRA_VIRTUAL_TIME", "1: virtual waits whatever serves the bus"},
    {"ZEVRA_WORD_PATH", "walk: the same as ZEVRA_FAST_PATHS=0 (every fast path off)"},
    {"ZEVRA_TRACE", "a file every USB transfer is appended to (.pcapng: a capture)"},
    {"ZEVRA_TRACE_FORMAT", "text or pcapng: the trace format whatever the file name"},
    {"ZEVRA_FAST_PATHS", "0: every fast path off, the reference code instead (slower)"},
    {"XDG_STATE_HOME", "the default log folder is $XDG_STATE_HOME/zevra"},
};
const size_t ENVIRONMENT_COUNT = sizeof ENVIRONMENT / sizeof ENVIRONMENT[0];

std::string environment_text() {
    std::string text = "Environment:\n";
    for (const Environment_Variable& v : ENVIRONMENT) {
        std::string name = v.name;
        name.resize(std::max<size_t>(name.size() + 2, 20), ' ');
        text += "  " + name + v.effect + "\n";
    }
    return text;
}

namespace {

bool g_man = false;
bool g_bash = false;
bool g_rst = false;

// Every command of the app, depth first, in help order.
void walk(const CLI::App& app, std::vector<const CLI::App*>& out) {
    // Passing a filter makes CLI11 list the declared sub-commands; the call without an argument
    // lists those found on the parsed command line. The parent is pushed before its children,
    // which gives the depth-first order.
    for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; })) {
        out.push_back(sub);
        walk(*sub, out);
    }
}

bool hidden(const CLI::Option* o) {
    return o->get_group().empty();
}

std::string roff_escape(const std::string& text) {
    std::string out;
    bool line_start = true;
    for (char c : text) {
        // roff takes a line that begins with a dot or an apostrophe as a request. The zero-width
        // \& in front turns ".wfa" at a line start into plain text.
        if (line_start && (c == '.' || c == '\'')) out += "\\&";
        line_start = c == '\n';
        if (c == '\\')
            out += "\\e";
        else if (c == '-')
            out += "\\-";
        else
            out += c;
    }
    return out;
}

std::string roff_block(const std::string& text) {
    return ".nf\n" + roff_escape(text) + (text.empty() || text.back() == '\n' ? "" : "\n") +
           ".fi\n";
}

// The words an option's value completes to: "@file", "@dir", a list of
// choices, or "" (any text).
std::string value_words(const CLI::Option* o) {
    const std::string type = o->get_type_name();
    // rfind with position 0 is a starts-with test.
    if (type.rfind("FILE", 0) == 0) return "@file";
    if (type.rfind("DIR", 0) == 0) return "@dir";
    // The braces come from the description one_of gives its validator: "{sine, ramp}" yields "sine
    // ramp". A type without a proper pair of braces has no known words.
    const size_t open = type.find('{'), close = type.rfind('}');
    if (open == std::string::npos || close == std::string::npos || close < open) return "";
    std::string words;
    std::stringstream list(type.substr(open + 1, close - open - 1));
    std::string w;
    while (std::getline(list, w, ',')) {
        const size_t a = w.find_first_not_of(' '), b = w.find_last_not_of(' ');
        if (a == std::string::npos) continue;
        words += (words.empty() ? "" : " ") + w.substr(a, b - a + 1);
    }
    return words;
}

std::string sh_quoted(const std::string& s) {
    std::string out = "'";
    // A single-quoted shell string cannot contain a quote, so the string is closed, an escaped
    // quote added and the string reopened: it's becomes 'it'\''s'.
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

}  // namespace

void add_doc_options(CLI::App& app) {
    app.add_flag("--man-page", g_man, "print the man page (roff)")->group("");
    app.add_flag("--bash-completion", g_bash, "print the bash completion script")->group("");
    app.add_flag("--guide-reference", g_rst,
                 "print the user guide's CLI reference (reStructuredText)")
        ->group("");
}

int run_doc_options(const CLI::App& app) {
    if (g_man) std::cout << man_page(app);
    if (g_bash) std::cout << bash_completion(app);
    if (g_rst) std::cout << rst_reference(app);
    return g_man || g_bash || g_rst ? EXIT_OK : -1;
}

std::string man_page(const CLI::App& app) {
    std::string m;
    m += ".TH ZEVRA 1 \"\" \"zevra " ZEVRA_VERSION_TEXT "\" \"User Commands\"\n";
    m += ".SH NAME\nzevra \\- " +
         roff_escape(app.get_description().substr(app.get_description().find(": ") + 2)) + "\n";
    m += ".SH SYNOPSIS\n.B zevra\n\\fICOMMAND\\fR [\\fIOPTIONS\\fR] [\\fIARGUMENTS\\fR]\n.br\n.B "
         "zevra\n\\-\\-help | \\-\\-version\n";
    m += ".SH DESCRIPTION\n";
    m += "Drives Zevra waveform modules (real ones through libusb, or virtual ones named by "
         "ZEVRA_SIM) and looks at "
         "waveform definition files without a module. Options take their value as \\fB\\-\\-opt "
         "value\\fR or "
         "\\fB\\-\\-opt=value\\fR; every command has \\fB\\-h\\fR, \\fB\\-\\-help\\fR.\n";
    m += ".SH COMMANDS\n";
    std::vector<const CLI::App*> all;
    walk(app, all);
    for (const CLI::App* sub : all) {
        if (!sub->get_subcommands({}).empty()) continue;  // its own commands follow
        m += ".SS \"" + roff_escape(command_path(*sub)) + "\"\n";
        m += roff_block(
            sub->get_formatter()->make_help(sub, command_path(*sub), CLI::AppFormatMode::Normal));
    }
    m += ".SH EXIT STATUS\n" + roff_block(EXIT_CODE_TEXT);
    m += ".SH FILES\n" + roff_block(LOG_FOLDER_TEXT);
    m += ".SH ENVIRONMENT\n" + roff_block(environment_text());
    m += ".SH SEE ALSO\n"
         "The Zevra user guide: /usr/share/doc/zevra-doc/html/index.html (package zevra-doc), or "
         "docs/guide of "
         "the source tree (make docs).\n";
    return m;
}

namespace {

std::string rst_literal(const std::string& text) {
    return ".. code-block:: text\n\n" + rst_indented(text, "   ") + "\n";
}

}  // namespace

std::string rst_reference(const CLI::App& app) {
    std::string r;
    r += ".. Generated by 'zevra --guide-reference' from the CLI's own option layer; do not "
         "edit.\n\n";
    r += rst_title("CLI reference", '=');
    r += "Every command of ``zevra`` with its options and examples, as ``zevra COMMAND --help`` "
         "prints them. The man "
         "page ``zevra(1)`` and the bash completion are generated from the same definition.\n\n";
    r += rst_literal(app.get_formatter()->make_help(&app, "zevra", CLI::AppFormatMode::Normal));
    std::vector<const CLI::App*> all;
    walk(app, all);
    for (const CLI::App* sub : all) {
        if (!sub->get_subcommands({}).empty()) continue;  // its own commands follow
        r += rst_title(command_path(*sub), '-');
        r += rst_literal(
            sub->get_formatter()->make_help(sub, command_path(*sub), CLI::AppFormatMode::Normal));
    }
    r += rst_title("Environment", '-');
    r += ".. list-table::\n   :header-rows: 1\n\n   * - variable\n     - effect\n";
    for (const Environment_Variable& v : ENVIRONMENT)
        r += std::string("   * - ``") + v.name + "``\n     - " + v.effect + "\n";
    r += "\n";
    return r;
}

std::string bash_completion(const CLI::App& app) {
    std::vector<const CLI::App*> all{&app};
    walk(app, all);
    std::string s;
    s += "# bash completion for zevra, generated by 'zevra --bash-completion'\n";
    s += "declare -gA _zevra_subs=() _zevra_opts=() _zevra_values=() _zevra_pos=()\n";
    for (const CLI::App* a : all) {
        const std::string path = command_path(*a);
        std::string subs, opts;
        int position = 0;
        for (const CLI::App* sub : a->get_subcommands({}))
            subs += (subs.empty() ? "" : " ") + sub->get_name();
        for (const CLI::Option* o : a->get_options()) {
            if (hidden(o)) continue;
            if (o->get_positional() && o->get_lnames().empty() && o->get_snames().empty()) {
                // What the argument at this place takes: files, folders, one
                // of some words, or nothing to offer (a number).
                s += "_zevra_pos[" + sh_quoted(path + " " + std::to_string(position++)) +
                     "]=" + sh_quoted(value_words(o)) + "\n";
                continue;
            }
            std::vector<std::string> names;
            for (const std::string& l : o->get_lnames()) names.push_back("--" + l);
            for (const std::string& n : o->get_snames()) names.push_back("-" + n);
            for (const std::string& n : names) {
                opts += (opts.empty() ? "" : " ") + n;
                if (o->get_expected_max() > 0)
                    s += "_zevra_values[" + sh_quoted(path + " " + n) +
                         "]=" + sh_quoted(value_words(o)) + "\n";
            }
        }
        if (!subs.empty()) s += "_zevra_subs[" + sh_quoted(path) + "]=" + sh_quoted(subs) + "\n";
        s += "_zevra_opts[" + sh_quoted(path) + "]=" + sh_quoted(opts) + "\n";
    }
    s += R"(_zevra() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
    local path=zevra i w n=0
    # The command path, then the place of the word among the arguments
    # (options and the values they take do not count).
    for ((i = 1; i < COMP_CWORD; i++)); do
        w=${COMP_WORDS[i]}
        if [[ $n == 0 && " ${_zevra_subs[$path]} " == *" $w "* ]]; then
            path="$path $w"
        elif [[ $w == -* ]]; then
            if [[ $w != *=* && -n ${_zevra_values["$path $w"]+x} ]]; then ((i++)); fi
        else
            ((n++))
        fi
    done
    COMPREPLY=()
    if [[ $cur != -* && -n ${_zevra_values["$path $prev"]+x} ]]; then
        case ${_zevra_values["$path $prev"]} in
            @file) COMPREPLY=($(compgen -f -- "$cur")) ;;
            @dir) COMPREPLY=($(compgen -d -- "$cur")) ;;
            *) COMPREPLY=($(compgen -W "${_zevra_values["$path $prev"]}" -- "$cur")) ;;
        esac
        return 0
    fi
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "${_zevra_opts[$path]}" -- "$cur"))
    elif [[ $n == 0 && -n ${_zevra_subs[$path]} ]]; then
        COMPREPLY=($(compgen -W "${_zevra_subs[$path]}" -- "$cur"))
    elif [[ -n ${_zevra_pos["$path $n"]+x} ]]; then
        case ${_zevra_pos["$path $n"]} in
            @file) COMPREPLY=($(compgen -f -- "$cur")) ;;
            @dir) COMPREPLY=($(compgen -d -- "$cur")) ;;
            '') ;;
            *) COMPREPLY=($(compgen -W "${_zevra_pos["$path $n"]}" -- "$cur")) ;;
        esac
    fi
    return 0
}
complete -o filenames -F _zevra zevra
)";
    return s;
}

}  // namespace zevra_cli
