// The line loop of `zevra shell`: property access by name through a bound
// property table, the shell's own lines (help, quit), and everything else to
// the family parser once the line check of <zevra/Command_Check.h> let it
// pass. Kept apart from the program and from the terminal (Shell_Terminal.h)
// so it can be tested without either.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include <zevra/Property_Table.h>

namespace MOL {

class Common_API;

struct Shell_Target {
    std::vector<Property_Handle> properties;
    std::function<void(const std::string&)> parser;  // gets the line with its line feed
    std::function<std::string()> talk;
    std::function<std::string()> talk2;
    // True while the object holds an open connection to its module.
    std::function<bool()> connected;
    // Transfers to the module that failed so far, and the last one's error.
    std::function<uint32_t()> transfer_failures;
    std::function<std::string()> last_transfer_error;
    // Transfers issued so far, also those that went nowhere (no connection).
    std::function<uint64_t()> transfers;
    // The API object itself, for the members every family shares (identity,
    // download, run control); nullptr when the target was built by hand.
    Common_API* api = nullptr;
    // Asked after every line: false ends the session (a signal came);
    // empty: the session runs to the end of its input.
    std::function<bool()> go_on{};
    // "awg", "dsm", ...: the command set lines are checked against ("": a
    // target built by hand, whose lines go to the parser unchecked).
    std::string family{};
    // The module as the prompt names it: "AWG_KE SN 7" ("SN 7" when unbound).
    std::string identity{};
    // False for a bound module without the ASIC (version 0): the common
    // tables past the first are not reached there.
    std::function<bool()> has_asic{};
    // The module's state from the host's copies, without a transfer: the
    // status bits last read ("ARMED BURST_MODE", "-" when none).
    std::function<std::string()> state{};
    // Lets transfers through again after a stopped operation (before each
    // line that goes to the parser).
    std::function<void()> resume{};
};

struct Shell_Options {
    // Every line that does not begin with ':' goes to the parser as it
    // stands, unchecked ("help", "quit" included), as the language takes it.
    bool raw = false;
    // Each line is printed before its output.
    bool echo = false;
};

class Shell_Session {
  public:
    Shell_Session(Shell_Target target, std::ostream& out, std::ostream& err,
                  Shell_Options options = {})
        : target_(std::move(target)), out_(out), err_(err), options_(options) {}

    // One input line without its line end:
    //   ":name value"  sets the property (nothing is sent when the value
    //                  does not fit its type)
    //   ":name"        prints "name = value" (refused, with a warning, when
    //                  the connection to the module is closed: the value was
    //                  not read from a module)
    //   ":help [FILTER]"  lists the table (the rows whose name or
    //                  description holds FILTER)
    //   "help [WORD]"  lists the command groups, keywords and the shell's
    //                  lines (those matching WORD)
    //   "quit", "exit" end the session (finished())
    //   anything else  is checked (check_command_line); a refused line is
    //                  named on the error stream with the closest keywords
    //                  and sends nothing; a line that passes goes to the
    //                  parser with a line feed appended (refused, with a
    //                  warning, when the connection was closed before and
    //                  after it and it issued transfers: they went nowhere)
    // With Shell_Options::raw only the ':' lines are the shell's. Empty lines
    // are skipped. After each line, Talk and Talk2 are printed when they are
    // not empty. Returns false when the line was refused.
    bool line(const std::string& text);
    // Lines from the stream until its end, a quit, or go_on answering
    // false. Returns the number refused.
    int run(std::istream& in);
    bool finished() const { return finished_; }
    // True once the target's go_on answered false (a signal came).
    bool stopped() const { return target_.go_on && !target_.go_on(); }

    // "awg AWG_KE SN 7 ARMED> ": family, module, state.
    std::string prompt() const;
    // The completions of the word that ends at the end of before (the text
    // left of the cursor): keywords, the shell's lines, ":" and property
    // names, and, after a keyword or property that takes a file name, the
    // files of the folder the word names. start is set to where the word
    // begins in before.
    std::vector<std::string> complete(const std::string& before, size_t& start) const;

  private:
    const Property_Handle* find(const std::string& name) const;
    void help_properties(const std::string& filter);
    void help_commands(const std::string& word);
    void talk();
    bool send(const std::string& text);
    bool property_line(const std::string& text);
    bool asic() const;

    Shell_Target target_;
    std::ostream& out_;
    std::ostream& err_;
    Shell_Options options_;
    bool finished_ = false;
};

}  // namespace MOL
