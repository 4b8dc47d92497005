#include "hardware/USER_DATA.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include <unistd.h>

#include "files/Fast_Paths.h"
#include "files/TP.h"
#include "files/Utilities.h"

namespace MOL {

namespace {

// A sample line and a header key hold at most 127 characters.
constexpr size_t LINE_SIZE = 128;
constexpr int32_t TEXT_BUFFER = 16384;
constexpr int32_t STREAM_BUFFER = 16384;
constexpr int32_t MARKER_BIT = 4;

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}
bool is_separator(char c) {
    return c == ' ' || c == '\t' || c == ',';
}

const char* skip_blanks(const char* p) {
    while (is_blank(*p)) ++p;
    return p;
}

// Next line of a text reader (comments, blocks and empty lines are already
// gone), cut at LINE_SIZE - 1 characters. False at the end of the input.
bool next_line(TP& reader, char (&line)[LINE_SIZE]) {
    if (reader.END_F) return false;
    reader.take_line(line, sizeof line);
    return true;
}

// What a line of a .uda file is. A line of blanks, tabs and commas only is
// nothing: the counting pass and the import pass both skip it, so they agree
// on the number of samples.
enum class Line_Kind { NOTHING, HEADER, SAMPLE };

Line_Kind kind_of(const char* line) {
    const char* p = line;
    while (is_separator(*p)) ++p;
    if (*p == '\0') return Line_Kind::NOTHING;
    return *skip_blanks(line) == '#' ? Line_Kind::HEADER : Line_Kind::SAMPLE;
}

// The decimal number at p as the text reader's number operation reads it:
// separators skipped, then sign, digits, '.', exponent. False when no number
// starts there.
bool read_decimal(const char* p, double& value) {
    while (is_separator(*p)) ++p;
    char text[LINE_SIZE];
    size_t n = 0;
    while (*p && std::strchr("0123456789.+-eE", *p) && n + 1 < sizeof text) text[n++] = *p++;
    text[n] = '\0';
    if (n == 0 || !std::strchr("+-.0123456789", text[0])) return false;
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end != text && std::isfinite(value);
}

// The integer part of x reduced to 32 bits (values outside the word wrap, as
// they do in a 32-bit phase accumulator); 0 for what is not a finite number.
uint32_t to_word(double x) {
    if (!std::isfinite(x)) return 0;
    double t = std::trunc(x);
    if (std::fabs(t) >= 9.2e18) return 0;
    return static_cast<uint32_t>(static_cast<int64_t>(t));
}

struct Uda_Header {
    int64_t type = 1;
    int64_t hex = 1;
    char refusal[160] = "";
};

// One header line; records a refusal when the value of "type" or "hex" is
// not a number. A line without "=" is ignored whatever its key.
void parse_header(const char* line, Uda_Header& h) {
    const char* key = skip_blanks(line) + 1;  // after '#'
    const char* eq = std::strchr(key, '=');
    if (!eq) return;
    char name[LINE_SIZE];
    size_t n = static_cast<size_t>(eq - key);
    bounded_copy(name, n + 1 < sizeof name ? n + 1 : sizeof name, key);
    int64_t* target = nullptr;
    if (std::strcmp(name, "type") == 0) target = &h.type;
    if (std::strcmp(name, "hex") == 0) target = &h.hex;
    if (!target) return;
    double value = 0;
    if (!read_decimal(eq + 1, value) || std::fabs(value) >= 9.2e18) {
        bounded_printf(h.refusal, sizeof h.refusal, "header value of %s is not a number", name);
        return;
    }
    *target = static_cast<int64_t>(value);  // truncated toward zero
}

// What the columns of a sample line read as: the value as an integer and as
// a real number, and the marker word.
struct Columns {
    uint32_t integer = 0;
    double real = 0;
    uint32_t marker = 0;
    bool parsed = false;  // the value parsed
};

// Splits the next blank- or tab-separated column off p into tok.
const char* column(const char* p, char (&tok)[LINE_SIZE]) {
    p = skip_blanks(p);
    size_t n = 0;
    while (*p && !is_blank(*p)) {
        if (n + 1 < sizeof tok) tok[n++] = *p;
        ++p;
    }
    tok[n] = '\0';
    return p;
}

bool parse_hex(const char* tok, uint32_t& v) {
    const char* end = nullptr;
    const unsigned long long x = read_hex(tok, &end);
    if (end == tok) return false;
    v = static_cast<uint32_t>(x);
    return true;
}

bool parse_dec(const char* tok, uint32_t& v) {
    const char* end = nullptr;
    const long long x = read_integer(tok, &end);
    if (end == tok) return false;
    v = static_cast<uint32_t>(x);
    return true;
}

// The columns split off into words of their own and read from there.
Columns token_columns(const char* line, const Uda_Header& h) {
    const char* p = line;
    while (is_separator(*p)) ++p;
    char value_tok[LINE_SIZE], marker_tok[LINE_SIZE];
    p = column(p, value_tok);
    column(p, marker_tok);

    Columns c;
    if (h.hex == 1) {
        c.parsed = parse_hex(value_tok, c.integer);
        c.real = static_cast<double>(static_cast<int32_t>(c.integer));
        if (h.type & MARKER_BIT) parse_hex(marker_tok, c.marker);
    } else {
        char* end = nullptr;
        c.real = std::strtod(value_tok, &end);
        c.parsed = end != value_tok;
        parse_dec(value_tok, c.integer);
        if (h.type & MARKER_BIT) parse_dec(marker_tok, c.marker);
    }
    return c;
}

// A hexadecimal column that starts with a digit: reading it in place gives
// what reading its word does, since neither a "0x" nor the digits after
// it can hold a blank, so the number ends inside the word.
bool plain_hex(const char* p) {
    return is_hex_digit(p[0]);
}

// The hexadecimal columns read in place, without splitting them off: false
// (c untouched) when a column is not plain, which token_columns then reads.
bool plain_hex_columns(const char* line, bool markers, Columns& c) {
    const char* p = line;
    while (is_separator(*p)) ++p;
    if (!plain_hex(p)) return false;
    const char* end = nullptr;
    const uint32_t integer = static_cast<uint32_t>(read_hex(p, &end));
    uint32_t marker = 0;
    if (markers) {
        p = end;
        while (*p && !is_blank(*p)) ++p;  // the rest of the value's column
        p = skip_blanks(p);
        if (*p != '\0') {  // an absent marker column reads as 0
            if (!plain_hex(p)) return false;
            marker = static_cast<uint32_t>(read_hex(p, &end));
        }
    }
    c.integer = integer;
    c.real = static_cast<double>(static_cast<int32_t>(integer));
    c.marker = marker;
    c.parsed = true;
    return true;
}

// One sample line into word and marker. previous: the word of the sample
// line before (0 for the first), which a line whose value does not parse
// keeps; false then.
bool parse_sample(const char* line, const Uda_Header& h, double clock, uint32_t full_scale,
                  uint32_t previous, uint32_t& word, uint32_t& marker) {
    Columns c;
    if (!(fast_paths() && h.hex == 1 && plain_hex_columns(line, (h.type & MARKER_BIT) != 0, c)))
        c = token_columns(line, h);
    marker = c.marker;
    word = previous;  // the value of the line before stands when this one does not parse
    if (!c.parsed) return false;
    switch (h.type & ~static_cast<int64_t>(MARKER_BIT)) {
        case 1:
            word = c.integer;
            break;
        case 2:
            word = to_word(c.real / clock * 4294967296.0);
            break;
        case 3:
            word = to_word((c.real + 1) * full_scale * 0.8);
            break;
        default:
            word = 0;
            break;
    }
    return true;
}

// A file the importers read: a regular file that opens. A directory, a FIFO
// (whose open would wait for a writer) or a device counts as one that cannot
// be opened.
bool can_open(const char* file, uint64_t* length = nullptr) {
    return file != nullptr && regular_file(file, length) && access(file, R_OK) == 0;
}

// Counting pass: the lines after the header that are samples.
uint32_t count_samples(const char* file) {
    if (!can_open(file)) return 0;
    TP reader(file, TP_R, TP_BLK | TP_EOL, TEXT_BUFFER, ';', '{', '}');
    char line[LINE_SIZE];
    uint32_t count = 0;
    bool in_header = true;
    while (next_line(reader, line)) {
        Line_Kind k = kind_of(line);
        if (k == Line_Kind::NOTHING) continue;
        if (in_header && k == Line_Kind::HEADER) continue;
        in_header = false;
        ++count;
    }
    reader.kill();
    return count;
}

}  // namespace

bool USER_DATA::begin_import(const char* importer, int32_t ch, const char* file) {
    char line[1200];
    bounded_printf(line, sizeof line, "%s filename: %s\n", importer, file ? file : "");
    log_.log_report(line);
    bounded_printf(line, sizeof line, "%s ch: %d\n", importer, ch);
    log_.log_report(line);
    if (valid(ch)) return true;
    bounded_printf(line, sizeof line, "%s: there is no user data channel %d\n", importer, ch);
    log_.log_report(line);
    return false;
}

namespace {

// Reads the header lines (letters already folded by the reader) up to the
// first sample line, which is left in line; false when there is none. The
// header is then checked: a refusal names what is wrong with it.
bool read_header(TP& reader, char (&line)[LINE_SIZE], Uda_Header& h) {
    bool have_line = false;
    while (next_line(reader, line)) {
        Line_Kind k = kind_of(line);
        if (k == Line_Kind::NOTHING) continue;
        if (k == Line_Kind::SAMPLE) {
            have_line = true;
            break;
        }
        parse_header(line, h);
    }
    const int64_t conversion = h.type & ~static_cast<int64_t>(MARKER_BIT);
    if (h.refusal[0] == '\0' && (conversion < 1 || conversion > 3))
        bounded_printf(h.refusal, sizeof h.refusal,
                       "type %lld is not 1, 2 or 3 (marker bit 4 aside)",
                       static_cast<long long>(h.type));
    if (h.refusal[0] == '\0' && h.hex != 0 && h.hex != 1)
        bounded_printf(h.refusal, sizeof h.refusal, "hex %lld is neither 0 nor 1",
                       static_cast<long long>(h.hex));
    return have_line;
}

// The next sample line after the current one; false at the end.
bool next_sample_line(TP& reader, char (&line)[LINE_SIZE]) {
    while (next_line(reader, line))
        if (kind_of(line) != Line_Kind::NOTHING) return true;
    return false;
}

}  // namespace

int32_t USER_DATA::import_user_data(int32_t ch, const char* file, double clock,
                                    uint32_t full_scale) {
    if (!begin_import("import_user_data", ch, file)) return 0;
    return fast_paths() ? import_one_pass(ch, file, clock, full_scale)
                        : import_two_passes(ch, file, clock, full_scale);
}

namespace {

// After this many samples the arrays get room for as many as the rest of
// the input suggests.
constexpr uint32_t ESTIMATE_AFTER = 1024;

// Room for the samples that an input of length bytes holds if the rest is
// like the part read so far (at least 2 bytes a sample line, and an eighth
// to spare), so that the arrays do not grow and get copied as they fill.
// Only an estimate: where it is short the arrays grow as they would, and
// where the room cannot be had nothing is reserved.
void reserve_estimate(Uda_Content& out, uint64_t length, uint64_t first_at, uint64_t now_at) {
    if (length <= now_at || now_at <= first_at || out.count < 2) return;
    const double per_sample = static_cast<double>(now_at - first_at) / (out.count - 1);
    const double rest = static_cast<double>(length - now_at) / per_sample;
    const double most = static_cast<double>(length) / 2 + 1;
    const double want = std::min(out.count + rest * 1.125 + 16, most);
    if (!(want > static_cast<double>(out.data.capacity()))) return;
    const size_t n = static_cast<size_t>(std::min(want, static_cast<double>(UINT32_MAX)));
    try {
        out.data.reserve(n);
        if (out.has_control) out.control.reserve(n);
    } catch (const std::bad_alloc&) {
    }
}

}  // namespace

void USER_DATA::read_uda(TP& reader, double clock, uint32_t full_scale, Uda_Content& out,
                         uint64_t length) {
    out = Uda_Content();
    reader.case_word |= TP_LOWER;
    char line[LINE_SIZE];
    Uda_Header h;
    if (read_header(reader, line, h)) {
        // A refused file is still counted, for the size line.
        const bool keep = h.refusal[0] == '\0';
        out.has_control = (h.type & MARKER_BIT) != 0;
        const uint64_t first_at = reader.offset();
        try {
            do {
                if (out.count == ESTIMATE_AFTER && keep && fast_paths())
                    reserve_estimate(out, length, first_at, reader.offset());
                ++out.count;
                if (!keep) continue;
                uint32_t word, marker;
                const bool parsed =
                    parse_sample(line, h, clock, full_scale, out.data.empty() ? 0 : out.data.back(),
                                 word, marker);
                if (!parsed && out.unparsed.empty()) {
                    out.unparsed_at = out.count - 1;
                    out.unparsed = line;
                }
                out.data.push_back(word);
                if (out.has_control) out.control.push_back(marker);
            } while (next_sample_line(reader, line));
        } catch (const std::bad_alloc&) {
            // More samples than memory holds: none are kept.
            std::vector<uint32_t>().swap(out.data);
            std::vector<uint32_t>().swap(out.control);
            out.count = 0;
            out.out_of_memory = true;
        }
    }
    out.refusal = h.refusal;
}

void USER_DATA::read_uda(const std::string& bytes, double clock, uint32_t full_scale,
                         Uda_Content& out) {
    TP reader(bytes, TP_BLK | TP_EOL, TEXT_BUFFER, ';', '{', '}');
    read_uda(reader, clock, full_scale, out, bytes.size());
}

// One pass: the samples are collected while they are counted. Same result
// and log lines as the two passes.
int32_t USER_DATA::import_one_pass(int32_t ch, const char* file, double clock,
                                   uint32_t full_scale) {
    User_Data_Channel& c = channels_[ch];
    Uda_Content u;
    uint64_t length = 0;
    if (can_open(file, &length)) {
        TP reader(file, TP_R, TP_BLK | TP_EOL, TEXT_BUFFER, ';', '{', '}');
        read_uda(reader, clock, full_scale, u, length);
        reader.kill();
    }
    if (u.out_of_memory) log_.log_report("import_user_data: out of memory\n");
    log_.log_report(u.count, "import_user_data::size = %d\n");
    if (u.count == 0) {
        c.size = 0;
        return 0;
    }
    if (!u.refusal.empty()) {
        log_.log_report(u.refusal.c_str(), "import_user_data refused: %s\n");
        return 0;
    }
    c.data = std::move(u.data);
    c.has_control = u.has_control;
    if (c.has_control)
        c.control = std::move(u.control);
    else
        c.control.clear();
    c.size = u.count;
    return static_cast<int32_t>(u.count);
}

// Two passes: count the sample lines, then read them into arrays of that
// size.
int32_t USER_DATA::import_two_passes(int32_t ch, const char* file, double clock,
                                     uint32_t full_scale) {
    User_Data_Channel& c = channels_[ch];
    const uint32_t count = count_samples(file);
    log_.log_report(count, "import_user_data::size = %d\n");
    if (count == 0) {
        c.size = 0;
        return 0;
    }

    TP reader(file, TP_R, TP_BLK | TP_EOL, TEXT_BUFFER, ';', '{', '}');
    reader.case_word |= TP_LOWER;
    char line[LINE_SIZE];
    Uda_Header h;
    bool have_line = read_header(reader, line, h);
    if (h.refusal[0] != '\0') {
        // The channel keeps what it had.
        log_.log_report(h.refusal, "import_user_data refused: %s\n");
        reader.kill();
        return 0;
    }

    c.has_control = (h.type & MARKER_BIT) != 0;
    try {
        c.data.assign(count, 0);
        if (c.has_control)
            c.control.assign(count, 0);
        else
            c.control.clear();
    } catch (const std::bad_alloc&) {
        // More samples than memory holds: none are kept.
        c.size = 0;
        log_.log_report("import_user_data: out of memory\n");
        reader.kill();
        return 0;
    }
    c.size = count;

    for (uint32_t i = 0; i < count; ++i) {
        if (i > 0) have_line = next_sample_line(reader, line);
        if (!have_line) {  // the file shrank since it was counted: what it held
            c.size = i;
            break;
        }
        uint32_t word, marker;
        parse_sample(line, h, clock, full_scale, i > 0 ? c.data[i - 1] : 0, word, marker);
        c.data[i] = word;
        if (c.has_control) c.control[i] = marker;
    }
    reader.kill();
    return static_cast<int32_t>(c.size);
}

int32_t USER_DATA::import_user_data_stream(int32_t ch, const char* file) {
    if (!begin_import("import_user_data_stream", ch, file)) return 0;
    User_Data_Channel& c = channels_[ch];

    // The file is read to its end rather than measured first: a length
    // taken beforehand is wrong for a file that shrinks meanwhile, for files
    // whose length reads as 0 (under /proc) and for what is no regular file.
    std::vector<uint32_t> data, control;
    bool complete = true;
    uint64_t length = 0;
    if (can_open(file, &length)) {
        TP reader(file, TP_R, TP_NOCMT, STREAM_BUFFER);
        constexpr uint32_t UNITS = 8192;
        char block[2 * UNITS];
        try {
            // The length only sizes the arrays ahead (capped at 2^32 units).
            const uint64_t units = std::min<uint64_t>(length / 2, UINT32_MAX);
            data.reserve(static_cast<size_t>(units));
            control.reserve(static_cast<size_t>(units));
            while (data.size() < UINT32_MAX) {
                const size_t got = reader.read_chars(block, sizeof block);
                for (size_t k = 0; k + 1 < got && data.size() < UINT32_MAX; k += 2) {
                    const uint8_t lo = static_cast<uint8_t>(block[k]);
                    const uint8_t hi = static_cast<uint8_t>(block[k + 1]);
                    data.push_back(lo + (hi & 0x0Fu) * 256u);
                    control.push_back(hi >> 4);
                }
                if (got < sizeof block) break;  // the end (an odd last byte is ignored)
            }
        } catch (const std::bad_alloc&) {
            complete = false;  // more samples than memory holds: none are kept
        }
        reader.kill();
    }
    const uint32_t count = complete ? static_cast<uint32_t>(data.size()) : 0;
    c.size = count;
    log_.log_report(count, "import_user_data_stream::size = %d\n");
    if (!complete) log_.log_report("import_user_data_stream: out of memory\n");
    if (count == 0) return 0;
    c.data = std::move(data);
    c.control = std::move(control);
    c.has_control = true;
    return static_cast<int32_t>(count);
}

void USER_DATA::bulk_dump(int32_t ch, const uint32_t* data, uint32_t size) {
    if (!valid(ch) || (!data && size > 0)) return;
    User_Data_Channel& c = channels_[ch];
    c.data.assign(data, data + size);
    c.control.clear();
    c.has_control = false;
    c.size = size;
}

void USER_DATA::bulk_dump(int32_t ch, const uint32_t* data, const uint32_t* control,
                          uint32_t size) {
    if (!valid(ch) || (size > 0 && (!data || !control))) return;
    User_Data_Channel& c = channels_[ch];
    c.data.assign(data, data + size);
    c.control.assign(control, control + size);
    c.has_control = true;
    c.size = size;
}

uint32_t USER_DATA::user_size(uint32_t ch) const {
    return valid(ch) ? channels_[ch].size : 0;
}

uint32_t USER_DATA::user_sample(uint32_t ch, uint32_t i) const {
    if (!valid(ch) || i >= channels_[ch].size || i >= channels_[ch].data.size()) return 0;
    return channels_[ch].data[i];
}

bool USER_DATA::user_has_markers(uint32_t ch) const {
    return valid(ch) && channels_[ch].has_control;
}

uint32_t USER_DATA::user_marker(uint32_t ch, uint32_t i) const {
    if (!user_has_markers(ch) || i >= channels_[ch].size || i >= channels_[ch].control.size())
        return 0;
    return channels_[ch].control[i];
}

uint32_t USER_DATA::list_value(uint32_t n) const {
    if (list_empty_ || n >= list_.size()) return 0;
    return list_[n];
}

void USER_DATA::debugdump(FILE* f) const {
    if (!f) return;
    for (int ch = 0; ch < CHANNELS; ++ch) {
        const User_Data_Channel& c = channels_[ch];
        if (c.size == 0) continue;
        std::fprintf(f, "\tUSER_DATA[%d]\n", ch);
        for (uint32_t i = 0; i < c.size; ++i) {
            if (c.has_control)
                std::fprintf(f, "\t\t%8X %08X %1X\n", i, c.data[i], c.control[i]);
            else
                std::fprintf(f, "\t\t%8X %08X\n", i, c.data[i]);
        }
    }
}

}  // namespace MOL
