/*
 * Turns the text after a command keyword into typed arguments and finds the keyword a line starts
 * with. scan_args walks an argument form and lets one Arg_Scanner read each value in turn from a
 * shared cursor. A number that fails to parse leaves the cursor at the offending word.
 */
#include "interpreter/Command_Table.h"

#include <cstdlib>

#include "files/Utilities.h"

namespace MOL {

namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}

}  // namespace

void Arg_Scanner::skip_blanks() {
    while (is_blank(*p_)) ++p_;
}

int64_t Arg_Scanner::dec(bool* ok) {
    skip_blanks();
    const char* q = p_;
    bool negative = false;
    if (*q == '+' || *q == '-') negative = (*q++ == '-');
    if (*q < '0' || *q > '9') {
        if (ok) *ok = false;
        return 0;
    }
    // Wraps like a 64-bit conversion would; callers take the low bits.
    uint64_t v = 0;
    while (*q >= '0' && *q <= '9') v = v * 10 + static_cast<uint64_t>(*q++ - '0');
    p_ = q;
    if (ok) *ok = true;
    // Negated as an unsigned value: "-9223372036854775808" has no positive
    // 64-bit counterpart to negate.
    return static_cast<int64_t>(negative ? 0 - v : v);
}

int64_t Arg_Scanner::hex(bool* ok) {
    skip_blanks();
    const char* q = p_;
    // The prefix is skipped only if a hex digit follows; a bare "0x" reads as 0 and leaves the
    // cursor on the x.
    if (q[0] == '0' && (q[1] == 'x' || q[1] == 'X') && hex_digit(q[2]) >= 0) q += 2;
    if (hex_digit(*q) < 0) {
        if (ok) *ok = false;
        return 0;
    }
    uint64_t v = 0;
    // Beyond 16 significant digits the upper ones are shifted out and the low 64 bits remain.
    for (int d; (d = hex_digit(*q)) >= 0; ++q) v = (v << 4) | static_cast<uint64_t>(d);
    p_ = q;
    if (ok) *ok = true;
    return static_cast<int64_t>(v);
}

double Arg_Scanner::real(bool* ok) {
    skip_blanks();
    // strtod on a bounded copy of the word, so a long line is never scanned
    // past its number.
    char word[64];
    size_t n = 0;
    while (p_[n] && !is_blank(p_[n]) && n < sizeof word - 1) {
        word[n] = p_[n];
        ++n;
    }
    word[n] = '\0';
    char* end = nullptr;
    double v = std::strtod(word, &end);
    if (end == word) {
        if (ok) *ok = false;
        return 0.0;
    }
    // Advances only past what strtod accepted: "1.5V" gives 1.5 and leaves the cursor on V.
    p_ += end - word;
    if (ok) *ok = true;
    return v;
}

// A name too long for out is cut, but the cursor still passes the whole word: with cap 4, "abcdef"
// stores "abc".
bool Arg_Scanner::name(char* out, size_t cap) {
    skip_blanks();
    size_t n = 0;
    while (p_[n] && !is_blank(p_[n])) {
        if (n + 1 < cap) out[n] = p_[n];
        ++n;
    }
    if (cap) out[n + 1 < cap ? n : cap - 1] = '\0';
    p_ += n;
    return n != 0;
}

// A missing value does not stop the scan, so the next form entry tries the same word: DEC then
// NAME on "abc" leaves the first absent and the second "abc". TEXT refers to the whole text,
// whatever was read before it.
Args scan_args(const Arg_Form& form, const char* text) {
    Args a;
    a.text = text ? text : "";
    Arg_Scanner s(a.text);
    for (int k = 0; k < Args::COUNT; ++k) {
        bool ok = false;
        switch (form.a[k]) {
            case Arg::NONE:
                break;
            case Arg::DEC:
                a.i[k] = s.dec(&ok);
                break;
            case Arg::HEX:
                a.i[k] = s.hex(&ok);
                break;
            case Arg::FLAG:
                a.i[k] = s.dec(&ok) != 0 ? 1 : 0;
                break;
            case Arg::REAL:
                a.d[k] = s.real(&ok);
                break;
            case Arg::NAME:
                ok = s.name(a.name, sizeof a.name);
                break;
            case Arg::TEXT:
                ok = *a.text != '\0';
                break;
        }
        a.present[k] = ok;
    }
    return a;
}

// The line must already match the first match characters. For keyword "STATUS", match 3 and line
// "STAT 5", pos stops at 4, one space is skipped and "5" is returned.
const char* after_keyword(const char* keyword, size_t match, const char* line) {
    // A line matched on a shortened keyword may carry only part of the rest.
    size_t pos = match;
    while (keyword[pos] != '\0' && line[pos] == keyword[pos]) ++pos;
    const char* p = line + pos;
    if (*p == ' ') ++p;
    return p;
}

// The first match wins, so list order decides between overlapping keywords. The result points into
// list, which must outlive it.
const Keyword_Info* find_keyword_info(const Keyword_List& list, const char* line) {
    for (const Keyword_Info& k : list)
        if (keyword_matches(line, k.keyword, k.match)) return &k;
    return nullptr;
}

char* copy_line(char* buf, size_t cap, const char* line) {
    return bounded_copy(buf, cap, line ? line : "");
}

}  // namespace MOL
