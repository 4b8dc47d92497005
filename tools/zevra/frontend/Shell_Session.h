// The line loop of `zevra shell`: property access by name through a bound
// property table, everything else to the family parser. Kept apart from the
// program so it can be tested without a terminal.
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
};

class Shell_Session {
  public:
    Shell_Session(Shell_Target target, std::ostream& out, std::ostream& err)
        : target_(std::move(target)), out_(out), err_(err) {}

    // One input line without its line end:
    //   ":name value"  sets the property (nothing is sent when the value
    //                  does not fit its type)
    //   ":name"        prints "name = value" (refused, with a warning, when
    //                  the connection to the module is closed: the value was
    //                  not read from a module)
    //   ":help"        lists the table
    //   anything else  goes to the parser with a line feed appended (refused,
    //                  with a warning, when the connection was closed before
    //                  and after it and it issued transfers: they went nowhere)
    // Empty lines are skipped. After each line, Talk and Talk2 are printed
    // when they are not empty. Returns false when the line was refused.
    bool line(const std::string& text);
    // Lines from the stream until its end. Returns the number refused.
    int run(std::istream& in);

  private:
    const Property_Handle* find(const std::string& name) const;
    void help();
    void talk();

    Shell_Target target_;
    std::ostream& out_;
    std::ostream& err_;
};

}  // namespace MOL
