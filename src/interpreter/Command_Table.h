// Keyword tables of the command language and the one matcher that walks
// them. A table is an ordered array of entries (keyword, argument form,
// handler); a line matches an entry when it begins with the entry's keyword
// (compared over the keyword's own length, or the shorter length the entry
// names). The first matching entry in table order wins, so where one keyword
// begins another the longer one stands first. Keywords include their prefix
// character ("!arm", "%eprom_set", "s").
//
// Arguments start after the keyword: one blank after it is skipped, then each
// number or name skips its own leading blanks. Numbers are decimal, hex
// (digits without prefix; a "0x" is tolerated) or real. A missing or
// unreadable argument reads as 0 and is marked absent. Names are words
// without blanks, cut to Args::NAME_SIZE - 1 characters. A text argument is
// the rest of the line after the keyword and its blank.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace MOL {

// Longest line the interpreter works on; longer lines are cut (the family
// parsers work on a copy of the same size).
constexpr size_t LINE_SIZE = 1024;

enum class Arg : uint8_t { NONE, DEC, HEX, REAL, NAME, FLAG, TEXT };

// Up to three arguments of a keyword. Arguments from first_optional on may
// be missing or unreadable: the keyword then has a meaning of its own ("!trigger"
// alone triggers once, "WF" alone leaves the full scale as it is).
struct Arg_Form {
    Arg a[3];
    uint8_t first_optional = 3;
};
namespace FORM {
constexpr Arg_Form NONE{{Arg::NONE, Arg::NONE, Arg::NONE}};
constexpr Arg_Form DEC{{Arg::DEC, Arg::NONE, Arg::NONE}};
constexpr Arg_Form HEX{{Arg::HEX, Arg::NONE, Arg::NONE}};
constexpr Arg_Form REAL{{Arg::REAL, Arg::NONE, Arg::NONE}};
constexpr Arg_Form FLAG{{Arg::FLAG, Arg::NONE, Arg::NONE}};
constexpr Arg_Form TEXT{{Arg::TEXT, Arg::NONE, Arg::NONE}};
constexpr Arg_Form NAME{{Arg::NAME, Arg::NONE, Arg::NONE}};
constexpr Arg_Form DEC_DEC{{Arg::DEC, Arg::DEC, Arg::NONE}};
constexpr Arg_Form DEC_HEX{{Arg::DEC, Arg::HEX, Arg::NONE}};
constexpr Arg_Form HEX_HEX{{Arg::HEX, Arg::HEX, Arg::NONE}};
constexpr Arg_Form NAME_REAL{{Arg::NAME, Arg::REAL, Arg::NONE}};
constexpr Arg_Form DEC_DEC_DEC{{Arg::DEC, Arg::DEC, Arg::DEC}};
constexpr Arg_Form DEC_DEC_HEX{{Arg::DEC, Arg::DEC, Arg::HEX}};
constexpr Arg_Form HEX_HEX_HEX{{Arg::HEX, Arg::HEX, Arg::HEX}};
constexpr Arg_Form OPT_DEC{{Arg::DEC, Arg::NONE, Arg::NONE}, 0};
constexpr Arg_Form OPT_HEX{{Arg::HEX, Arg::NONE, Arg::NONE}, 0};
constexpr Arg_Form OPT_REAL{{Arg::REAL, Arg::NONE, Arg::NONE}, 0};
constexpr Arg_Form OPT_TEXT{{Arg::TEXT, Arg::NONE, Arg::NONE}, 0};
}  // namespace FORM

// The scanned arguments of one line.
struct Args {
    static constexpr size_t NAME_SIZE = 256;
    static constexpr int COUNT = 3;

    int64_t i[COUNT] = {0, 0, 0};  // DEC, HEX and FLAG values (FLAG: 0 or 1)
    double d[COUNT] = {0, 0, 0};   // REAL values
    bool present[COUNT] = {false, false, false};
    char name[NAME_SIZE] = {0};  // the NAME argument (one per form)
    const char* text = "";       // the TEXT argument, or the rest of the line
    const char* line = "";       // the whole line (set by dispatch_keyword)

    uint32_t u(int k) const { return static_cast<uint32_t>(i[k]); }
    uint8_t byte(int k) const { return static_cast<uint8_t>(i[k]); }
    bool flag(int k) const { return i[k] != 0; }
};

// Cursor over the argument text of one line.
class Arg_Scanner {
  public:
    explicit Arg_Scanner(const char* text) : p_(text ? text : "") {}

    void skip_blanks();
    // Each reads one value and moves past it; ok (when given) tells whether
    // a value was read. An unreadable value reads 0 and moves nowhere.
    int64_t dec(bool* ok = nullptr);
    int64_t hex(bool* ok = nullptr);
    double real(bool* ok = nullptr);
    // Copies one word (cut to cap - 1 characters); false when there is none.
    bool name(char* out, size_t cap);
    const char* rest() const { return p_; }

  private:
    const char* p_;
};

// Scans the arguments of form from text (the text right after the keyword).
Args scan_args(const Arg_Form& form, const char* text);

// True when line begins with the first len characters of keyword.
inline bool keyword_matches(const char* line, const char* keyword, size_t len) {
    return std::strncmp(line, keyword, len) == 0;
}

// One table entry. help is the one line `help` shows for it (nullptr for an
// entry that is no command of its own, such as the FPGA sub-parser's "@"
// that takes every other "@" line and does nothing); match is the number of
// keyword characters compared (0: the whole keyword).
template <class Owner>
struct Keyword {
    const char* keyword;
    Arg_Form form;
    const char* help;
    void (*handler)(Owner&, const Args&);
    size_t match = 0;

    size_t match_length() const { return match ? match : std::strlen(keyword); }
};

// What a line check and the help need of one entry, whatever its owner.
struct Keyword_Info {
    const char* keyword;
    Arg_Form form;
    const char* help;
    size_t match;  // characters compared
};
using Keyword_List = std::vector<Keyword_Info>;

template <class Owner, size_t N>
Keyword_List keyword_list(const Keyword<Owner> (&table)[N]) {
    Keyword_List list;
    list.reserve(N);
    for (const Keyword<Owner>& k : table)
        list.push_back({k.keyword, k.form, k.help, k.match_length()});
    return list;
}

// The first entry of list that line matches, or nullptr (the same prefix
// comparison as find_keyword).
const Keyword_Info* find_keyword_info(const Keyword_List& list, const char* line);

// The argument text that follows a keyword (compared over match characters)
// in line: one blank after the keyword is skipped.
const char* after_keyword(const char* keyword, size_t match, const char* line);

// The first entry of table that line matches, or nullptr.
template <class Owner, size_t N>
const Keyword<Owner>* find_keyword(const Keyword<Owner> (&table)[N], const char* line) {
    for (const Keyword<Owner>& k : table) {
        if (keyword_matches(line, k.keyword, k.match_length())) return &k;
    }
    return nullptr;
}

template <class Owner>
const char* after_keyword(const Keyword<Owner>& k, const char* line) {
    return after_keyword(k.keyword, k.match_length(), line);
}

// Walks table for line: scans the arguments of the matching entry, runs its
// handler and returns true; false when no entry matches.
template <class Owner>
void run_keyword(const Keyword<Owner>& k, Owner& owner, const char* line) {
    Args args = scan_args(k.form, after_keyword(k, line));
    args.line = line;
    k.handler(owner, args);
}

template <class Owner, size_t N>
bool dispatch_keyword(const Keyword<Owner> (&table)[N], Owner& owner, const char* line) {
    const Keyword<Owner>* k = find_keyword(table, line);
    if (!k) return false;
    run_keyword(*k, owner, line);
    return true;
}

// Copies line into buf (cut to cap - 1 characters) and returns buf; an
// absent line becomes "".
char* copy_line(char* buf, size_t cap, const char* line);

}  // namespace MOL
