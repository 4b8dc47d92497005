/*
 * Checks a command line against the keyword tables without running it, and lists the same tables
 * as help. check_command_line cuts the line at its end, finds the entries that take it, then tries
 * the arguments of each entry; the first fault becomes the message, together with the closest
 * known names. command_keywords turns the table entries into help rows, and those rows also supply
 * the names for the suggestions. Entries without a help text stay out of both. No state is kept
 * between calls.
 */
#include "Command_Check.h"

#include <algorithm>
#include <cctype>

#include "interpreter/Command_Keywords.h"
#include "interpreter/Command_Table.h"

namespace MOL {

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

// The first blank-delimited word of text.
std::string first_word(const std::string& text) {
    size_t end = 0;
    while (end < text.size() && !is_blank(text[end])) ++end;
    return text.substr(0, end);
}

// A word without its leading prefix characters, in lower case ("!?Status"
// -> "status").
std::string core(const std::string& w) {
    size_t i = 0;
    while (i < w.size() && !std::isalnum(static_cast<unsigned char>(w[i]))) ++i;
    // A word with no letter or digit, such as "@", is kept whole; stripping it would leave nothing
    // to compare.
    std::string c = i == w.size() ? w : w.substr(i);
    for (char& ch : c) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return c;
}

bool is_prefix_character(char c) {
    return c != '\0' && !std::isalnum(static_cast<unsigned char>(c));
}

// Levenshtein distance, the fewest single-character insertions, deletions and replacements that
// turn a into b, kept in one row instead of a full matrix. "rest" to "reset" gives 1.
size_t edit_distance(const std::string& a, const std::string& b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            // Before the update row[j] still belongs to the previous character of a. It is saved
            // because the next column needs it as its diagonal, and the line below overwrites it.
            const size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = up;
        }
    }
    return row[b.size()];
}

bool begins(const std::string& text, const std::string& start) {
    return text.size() >= start.size() && text.compare(0, start.size(), start) == 0;
}

// How help writes each argument kind, and what a refusal calls it.
struct Arg_Words {
    const char* name;
    const char* kind;
};
const Arg_Words& words_of(Arg a) {
    static const Arg_Words none{"", ""};
    // The switch below picks entries by index, so the order here and the indexes there must change
    // together. FLAG is written "0|1" in help but is called a decimal number in a refusal.
    static const Arg_Words words[] = {
        {"N", "a decimal number"}, {"HEX", "a hex number"},     {"REAL", "a number"},
        {"NAME", "a word"},        {"0|1", "a decimal number"}, {"TEXT", "text"},
    };
    switch (a) {
        case Arg::DEC:
            return words[0];
        case Arg::HEX:
            return words[1];
        case Arg::REAL:
            return words[2];
        case Arg::NAME:
            return words[3];
        case Arg::FLAG:
            return words[4];
        case Arg::TEXT:
            return words[5];
        case Arg::NONE:
            break;
    }
    return none;
}
const char* arg_name(Arg a) {
    return words_of(a).name;
}
const char* arg_kind(Arg a) {
    return words_of(a).kind;
}

// Writes the argument list for help, stopping at the first NONE. Arguments from first_optional on
// get brackets: DEC then HEX with first_optional 1 gives "N [HEX]".
std::string arguments_of(const Arg_Form& form) {
    std::string s;
    for (int k = 0; k < Args::COUNT && form.a[k] != Arg::NONE; ++k) {
        if (!s.empty()) s += ' ';
        const bool optional = k >= form.first_optional;
        s += optional ? "[" : "";
        s += arg_name(form.a[k]);
        s += optional ? "]" : "";
    }
    return s;
}

// There are words for positions 0 to 2 only, so k must stay below 3; a larger Args::COUNT needs
// more words here.
std::string ordinal(int k) {
    static const char* const names[] = {"first", "second", "third"};
    return names[k];
}

// Whether the arguments of k read from the text after it; "" when they do,
// otherwise what is wrong.
std::string argument_fault(const Keyword_Info& k, const char* line) {
    Arg_Scanner s(after_keyword(k.keyword, k.match, line));
    int count = 0;
    for (; count < Args::COUNT && k.form.a[count] != Arg::NONE; ++count) {
        const Arg a = k.form.a[count];
        bool ok = false;
        s.skip_blanks();
        // The word is copied before the scanner reads on, so that a refusal can quote it whole:
        // "3x" for a decimal number is reported as '3x', not as the part left over.
        const std::string at = first_word(s.rest());
        switch (a) {
            case Arg::DEC:
            case Arg::FLAG:
                s.dec(&ok);
                break;
            case Arg::HEX:
                s.hex(&ok);
                break;
            case Arg::REAL:
                s.real(&ok);
                break;
            case Arg::NAME: {
                char word[Args::NAME_SIZE];
                ok = s.name(word, sizeof word);
                break;
            }
            case Arg::TEXT:
                ok = *s.rest() != '\0';
                break;
            case Arg::NONE:
                break;
        }
        // A number ends at a blank or at the end of the line ("3x" is none).
        if (ok && a != Arg::TEXT && a != Arg::NAME && *s.rest() != '\0' && !is_blank(*s.rest()))
            ok = false;
        if (ok) continue;
        // Arguments are read in order, so the first one that fails ends the check. If it is
        // optional the line passes, whether nothing stands there or something that does not read.
        if (count >= k.form.first_optional) return "";
        // The position is named only when the form has more than one argument; otherwise it is
        // just "its argument".
        const std::string which =
            k.form.a[1] == Arg::NONE ? "its argument" : "its " + ordinal(count) + " argument";
        if (at.empty()) return "needs " + which + ", " + arg_name(a) + " (" + arg_kind(a) + ")";
        return "reads " + which + ", " + arg_name(a) + " (" + arg_kind(a) + "), where '" + at +
               "' stands";
    }
    // count is still 0 here only when the form has no arguments, and then text after the keyword
    // is a fault. After arguments that did read, the rest of the line is not looked at.
    if (count == 0) {
        s.skip_blanks();
        if (*s.rest() != '\0')
            return "takes no argument, and '" + std::string(s.rest()) + "' follows it";
    }
    return "";
}

// A table entry that takes the line, with its owner.
struct Taker {
    const Keyword_Info* keyword;
    std::string owner;
};

// Passes null through, so a failed lookup can be handed in directly. An entry without a help text
// counts as not found.
const Keyword_Info* visible(const Keyword_Info* k) {
    return k && k->help ? k : nullptr;
}

// The entries that take line: the family table's, then the common dispatch's.
std::vector<Taker> takers(const Keyword_List& family, const std::string& family_owner,
                          const char* line, const Command_Context& context) {
    std::vector<Taker> out;
    if (const Keyword_Info* k = visible(find_keyword_info(family, line)))
        out.push_back({k, family_owner});
    // The first group with a matching entry ends the search, even when that entry is hidden, so
    // the result holds at most two takers: one of the family and one common.
    for (const Keyword_Group& g : common_keyword_groups()) {
        if (g.asic_only && !context.asic) continue;
        const Keyword_Info* k = find_keyword_info(g.keywords, line);
        if (!k) continue;
        // An entry that is no command of its own (the "@" that takes every
        // other "@" line) leaves the line unknown.
        if (visible(k)) out.push_back({k, g.owner});
        break;
    }
    return out;
}

std::vector<std::string> keyword_names(const std::vector<Command_Keyword>& keywords) {
    std::vector<std::string> names;
    for (const Command_Keyword& k : keywords) names.push_back(k.keyword);
    return names;
}

// Three names a, b and c read " (did you mean a, b or c?)": the last one is joined with "or", the
// ones between with commas.
std::string did_you_mean(const std::vector<std::string>& closest) {
    if (closest.empty()) return " (help lists the commands)";
    std::string s = " (did you mean ";
    for (size_t i = 0; i < closest.size(); ++i) {
        if (i) s += i + 1 == closest.size() ? " or " : ", ";
        s += closest[i];
    }
    return s + "?)";
}

// The strings returned must match the group names in command_groups, or a keyword would be listed
// under a group that has no description. Case counts: 's' and 'S' share a group, but 'A' falls to
// "other".
const char* group_of(char c) {
    switch (c) {
        case '!':
            return "!";
        case '@':
            return "@";
        case '%':
            return "%";
        case 'a':
        case 'd':
        case 'i':
        case 'k':
        case 'm':
        case 'r':
            return "a d i k m r";
        case 's':
        case 'S':
            return "s S";
        default:
            return "other";
    }
}

std::string family_owner(const std::string& family) {
    return family + " family";
}

}  // namespace

std::vector<std::string> closest_names(const std::string& word,
                                       const std::vector<std::string>& names, size_t most) {
    const std::string w = core(word);
    struct Scored {
        size_t score;
        size_t order;
        const std::string* name;
    };
    std::vector<Scored> scored;
    // Longer words may differ more: up to 8 letters allow 2 edits, 12 letters allow 4.
    const size_t limit = std::max<size_t>(2, w.size() / 3);
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string n = core(names[i]);
        // The distance is at least the difference in length: a word far
        // longer than the name (a value pasted by mistake) is not compared.
        const size_t gap = w.size() > n.size() ? w.size() - n.size() : n.size() - w.size();
        size_t distance = gap > limit ? gap : edit_distance(w, n);
        // One name starting the other counts as close whatever the length gap, since a cut-off
        // word or a keyword with its argument attached is a likely slip. The three-letter minimum
        // keeps very short names from matching nearly everything.
        const bool related = (n.size() >= 3 && begins(w, n)) || (w.size() >= 3 && begins(n, w));
        if (related) distance = std::min<size_t>(distance, 1);
        if (distance > limit && !related) continue;
        // At the same distance a name with the word's own prefix character
        // stands first ("@rest": "@reset" before "!restart").
        const bool other_prefix = !word.empty() && is_prefix_character(word[0]) &&
                                  (names[i].empty() || names[i][0] != word[0]);
        // Doubling the distance lets the prefix decide ties only. For "@rest", "@reset" is 1 edit
        // away and scores 2; "!restart" begins with "rest", so its distance is capped at 1, and
        // the other prefix makes the score 3.
        const size_t score = 2 * distance + (other_prefix ? 1 : 0);
        bool seen = false;
        // The same keyword can come in several times with different arguments; it is suggested
        // once.
        for (const Scored& s : scored) seen = seen || *s.name == names[i];
        if (!seen) scored.push_back({score, i, &names[i]});
    }
    // The sort is stable, so names with equal scores stay in the order of the caller's list.
    std::stable_sort(scored.begin(), scored.end(),
                     [](const Scored& a, const Scored& b) { return a.score < b.score; });
    std::vector<std::string> out;
    for (size_t i = 0; i < scored.size() && i < most; ++i) out.push_back(*scored[i].name);
    return out;
}

std::vector<std::string> command_families() {
    return keyword_families();
}

std::vector<Command_Group> command_groups() {
    return {
        {"!", "run control, module settings, logging, debug"},
        {"@", "ASIC control bits, FPGA bit operations, the USB-CPU port"},
        {"%", "EEPROM, stored waveforms, JTAG pins, auxiliary pages"},
        {"a d i k m r",
         "one-letter ASIC register and clock-line commands (the argument follows the "
         "letters: \"a1\", \"r2 1F\")"},
        {"s S", "FPGA register writes (\"s10 1F\")"},
        {"other", "family keywords with a prefix of their own"},
    };
}

// An unknown family gives an empty list. ASIC-only entries are listed for all families and carry a
// flag, as no context is known here.
std::vector<Command_Keyword> command_keywords(const std::string& family) {
    std::vector<Command_Keyword> out;
    const Keyword_List* own = family_keywords(family);
    if (!own) return out;
    auto add = [&out](const Keyword_Info& k, const std::string& owner, bool asic_only) {
        if (!k.help) return;
        const std::string arguments = arguments_of(k.form);
        // Entries with the same keyword and arguments are listed once. The family's entries are
        // added first, so theirs is the one that stays, with its help and owner.
        for (const Command_Keyword& c : out)
            if (c.keyword == k.keyword && c.arguments == arguments) return;
        out.push_back(
            {k.keyword, arguments_of(k.form), k.help, group_of(k.keyword[0]), owner, asic_only});
    };
    for (const Keyword_Info& k : *own) add(k, family_owner(family), false);
    for (const Keyword_Group& g : common_keyword_groups())
        for (const Keyword_Info& k : g.keywords) add(k, g.owner, g.asic_only);
    return out;
}

Line_Check check_command_line(const std::string& family, const std::string& raw,
                              const Command_Context& context) {
    Line_Check r;
    const Keyword_List* own = family_keywords(family);
    if (!own) {
        r.message = "unknown family '" + family + "'";
        return r;
    }
    const std::string line = raw.substr(0, raw.find_first_of("\r\n"));
    const std::string word = first_word(line);
    // Filled before the checks on the line, so callers get the suggestions even for a line that
    // passes.
    r.closest = closest_names(word, keyword_names(command_keywords(family)));
    if (line.find_first_not_of(" \t") == std::string::npos) {
        r.message = "empty line";
        return r;
    }
    if (line.size() >= LINE_SIZE) {
        r.message = "line longer than " + std::to_string(LINE_SIZE - 1) +
                    " characters (the parsers would cut it)";
        return r;
    }
    const std::vector<Taker> t = takers(*own, family_owner(family), line.c_str(), context);
    if (t.empty()) {
        r.message = "unknown command '" + word + "'" + did_you_mean(r.closest);
        return r;
    }
    // Where both the family and the common dispatch take the line, its arguments must read for
    // both; the first that fails refuses it. The owner is named only then, to tell the two apart.
    for (const Taker& k : t) {
        const std::string fault = argument_fault(*k.keyword, line.c_str());
        if (fault.empty()) continue;
        const std::string kw = k.keyword->keyword;
        std::string who = "'" + kw + "' (" + k.keyword->help + ")";
        if (t.size() > 1) who += " of the " + k.owner;
        // A word typed exactly as the keyword is named directly; otherwise, as with an argument
        // attached to its letters, the message first says which keyword the word was read as.
        r.message = (word == kw ? who : "'" + word + "' reads as " + who + ", which") + " " +
                    fault + did_you_mean(r.closest);
        return r;
    }
    r.ok = true;
    return r;
}

}  // namespace MOL
