/*
 * Reads a waveform file into DAC codes or real levels, with marker values where the file has them.
 * The kind, given by the caller or taken from the path's extension, selects one of three readers.
 * Each fills a Values with the samples as doubles, the markers and a flag for whole numbers;
 * finish then checks the samples and converts them. A failure at either stage gives a reason and
 * leaves the caller's Sample_File unchanged. The sample count is bounded by the largest memory in
 * the AWG category table.
 */
#include "api/Sample_File.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "api/detail/API_Tables.h"
#include "hardware/USER_DATA.h"

namespace MOL {

// Takes the largest product of memory words and mux factor over the table's rows. A factor below 1
// counts as 1, so such a row still contributes its words, and both sides are widened to 64 bits
// before they are multiplied.
uint64_t largest_memory_samples() {
    size_t n = 0;
    const API_Tables::AWG_Category* rows = API_Tables::awg_categories(&n);
    uint64_t most = 0;
    for (size_t i = 0; i < n; ++i)
        most = std::max<uint64_t>(
            most, uint64_t(rows[i].ram_words) * uint64_t(std::max(rows[i].mux_factor, 1)));
    return most;
}

namespace {

// Changes ASCII letters alone, so the result does not depend on the locale.
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Spells the non-finite values itself because printf's spelling differs between C libraries; 17
// significant digits are enough to tell any two doubles apart.
std::string number_text(double x) {
    if (std::isnan(x)) return "NaN";
    if (std::isinf(x)) return x > 0 ? "infinity" : "-infinity";
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", x);
    return text;
}

// What the values of a file are collected into before they become codes or
// levels.
struct Values {
    // A double cannot hold every 64-bit integer exactly, but that does no harm here: it is exact
    // throughout the 16-bit range that finish accepts for codes, and anything beyond is refused.
    std::vector<double> v;
    std::vector<uint8_t> markers;
    // Starts true and holds for the whole file: a single real cell in a .csv turns all its samples
    // into levels, while a .npy sets it from its element type and a .uda leaves it true.
    bool integers = true;
};

std::string sample_at(size_t i) {
    return "sample " + std::to_string(i);
}

bool too_many(uint64_t n, std::string& why) {
    const uint64_t most = largest_memory_samples();
    if (n <= most) return false;
    why = "the file holds " + std::to_string(n) +
          " samples, more than the largest module memory (" + std::to_string(most) + ")";
    return true;
}

// Integer values become codes, real ones levels; both are checked whole.
bool finish(Values& in, Sample_File& out, std::string& why) {
    if (in.v.empty()) {
        why = "the file holds no sample";
        return false;
    }
    if (too_many(in.v.size(), why)) return false;
    for (size_t i = 0; i < in.v.size(); ++i) {
        const double x = in.v[i];
        // Levels get this test alone, with no limit on their size. It is needed because strtod
        // accepts "nan" and "inf" in a .csv and a float .npy can hold them.
        if (!std::isfinite(x)) {
            why = sample_at(i) + " is " + number_text(x) + " (the samples must be finite)";
            return false;
        }
        if (in.integers && (x < -32768 || x > 32767)) {
            why = sample_at(i) + " is " + number_text(x) + ", not a DAC code (16 bits at most)";
            return false;
        }
    }
    Sample_File f;
    f.integers = in.integers;
    if (f.integers) {
        f.codes.reserve(in.v.size());
        // The range test above makes this cast sound; converting a double that does not fit
        // int16_t is undefined.
        for (double x : in.v) f.codes.push_back(static_cast<int16_t>(x));
    } else {
        f.levels = std::move(in.v);
    }
    f.markers = std::move(in.markers);
    // The result is built aside and moved over at the end, so a refusal leaves out as it was. The
    // contents of in are used up.
    out = std::move(f);
    return true;
}

// ---- .npy

// The value of key in the header dictionary, as text: a quoted string
// without its quotes, a tuple with its parentheses, or a bare word.
bool npy_field(const std::string& header, const char* key, std::string& value) {
    const std::string quoted[2] = {std::string("'") + key + "'", std::string("\"") + key + "\""};
    size_t k = std::string::npos;
    for (const std::string& q : quoted)
        if ((k = header.find(q)) != std::string::npos) {
            k += q.size();
            break;
        }
    if (k == std::string::npos) return false;
    k = header.find_first_not_of(" \t", k);
    if (k == std::string::npos || header[k] != ':') return false;
    k = header.find_first_not_of(" \t", k + 1);
    if (k == std::string::npos) return false;
    size_t end;
    if (header[k] == '\'' || header[k] == '"') {
        end = header.find(header[k], k + 1);
        if (end == std::string::npos) return false;
        value = header.substr(k + 1, end - k - 1);
        return true;
    }
    // A tuple runs to its closing parenthesis, because its own comma would otherwise cut "(1024,)"
    // short. A bare word runs to the next comma, or to the brace when it is the last entry.
    end = header.find(header[k] == '(' ? ')' : ',', k);
    if (end == std::string::npos) end = header.find('}', k);
    if (end == std::string::npos) return false;
    value = header.substr(k, end - k + (header[k] == '(' ? 1 : 0));
    return true;
}

// "(1024,)" -> {1024}; false when it is not a tuple of whole numbers.
bool npy_shape(const std::string& text, std::vector<uint64_t>& dims) {
    if (text.size() < 2 || text.front() != '(' || text.back() != ')') return false;
    const std::string inner = text.substr(1, text.size() - 2);
    size_t at = 0;
    // "()" passes with no dimension added; read_npy then refuses it because it wants exactly one.
    while (at < inner.size()) {
        const size_t comma = inner.find(',', at);
        std::string part =
            inner.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        const size_t a = part.find_first_not_of(" \t");
        if (a == std::string::npos) {
            if (comma == std::string::npos) break;  // "(n, )"
            return false;
        }
        // Also drops the L that Python 2 wrote after long integers: "1024L" is read as 1024.
        part = part.substr(a, part.find_last_not_of(" \tL") - a + 1);
        // At most 18 digits are let through, so strtoull cannot overflow, nor can the later
        // product with an element size of up to 8.
        if (part.empty() || part.find_first_not_of("0123456789") != std::string::npos ||
            part.size() > 18)
            return false;
        dims.push_back(std::strtoull(part.c_str(), nullptr, 10));
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    return true;
}

bool read_npy(const std::string& bytes, Values& out, std::string& why) {
    if (bytes.size() < 10 || bytes.compare(0, 6, "\x93NUMPY") != 0) {
        why = "not a .npy file (no \\x93NUMPY at its start)";
        return false;
    }
    const unsigned major = static_cast<unsigned char>(bytes[6]);
    size_t header_len = 0, start = 0;
    if (major == 1) {
        // The length is put together byte by byte, so the result does not depend on the host's
        // byte order or on alignment.
        header_len = static_cast<unsigned char>(bytes[8]) |
                     (static_cast<size_t>(static_cast<unsigned char>(bytes[9])) << 8);
        start = 10;
    } else if (major == 2 || major == 3) {
        if (bytes.size() < 12) {
            why = "the .npy header is cut";
            return false;
        }
        for (int i = 0; i < 4; ++i)
            header_len |= static_cast<size_t>(static_cast<unsigned char>(bytes[8 + i])) << (8 * i);
        start = 12;
    } else {
        why = "the .npy version " + std::to_string(major) + " is not 1, 2 or 3";
        return false;
    }
    // The subtraction cannot wrap, as the file is known to hold at least start bytes by now; start
    // + header_len could where size_t has 32 bits.
    if (bytes.size() - start < header_len) {
        why = "the .npy header is cut";
        return false;
    }
    const std::string header = bytes.substr(start, header_len);
    std::string descr, order, shape_text;
    std::vector<uint64_t> shape;
    if (!npy_field(header, "descr", descr) || !npy_field(header, "fortran_order", order) ||
        !npy_field(header, "shape", shape_text) || !npy_shape(shape_text, shape)) {
        why = "the .npy header is not a dictionary of descr, fortran_order and shape";
        return false;
    }
    // The value of fortran_order is not looked at after this: with one dimension both orders lay
    // the samples out alike.
    if (shape.size() != 1) {
        why = "the samples must be a 1-D array, not of shape " + shape_text;
        return false;
    }
    const char order_mark = descr.empty() ? '\0' : descr[0];
    const char kind = descr.size() > 1 ? descr[1] : '\0';
    const std::string size_text = descr.size() > 2 ? descr.substr(2) : "";
    // A size not listed becomes 0 and is refused below, before anything is divided by it.
    const size_t size = size_text == "1"   ? 1
                        : size_text == "2" ? 2
                        : size_text == "4" ? 4
                        : size_text == "8" ? 8
                                           : 0;
    // The mark '|' means that byte order does not apply, which is true of single bytes alone.
    const bool little = order_mark == '<' || (order_mark == '|' && size == 1);
    const bool integer = kind == 'i' || kind == 'u';
    if (!little || size == 0 || !(integer || (kind == 'f' && size >= 4))) {
        why = "the .npy type '" + descr +
              "' is not taken (little-endian i1..i8, u1..u8, f4 or f8 are)";
        return false;
    }
    const uint64_t n = shape[0];
    const size_t data_bytes = bytes.size() - start - header_len;
    // Holds n to what the file contains, so the loop below reads nothing past its end. With 8-byte
    // samples, 20 data bytes hold 20 / 8 = 2: a shape of 3 is refused here, and a shape of 2 by
    // the next test, for the 4 bytes left over.
    if (n > data_bytes / size) {
        why = "the .npy data is cut: " + std::to_string(n) + " samples of " + std::to_string(size) +
              " bytes need " + std::to_string(n * size) + " bytes, the file holds " +
              std::to_string(data_bytes);
        return false;
    }
    if (data_bytes != n * size) {
        why = "the .npy data is longer than its shape (" + shape_text + ") says";
        return false;
    }
    if (too_many(n, why)) return false;
    const unsigned char* data =
        reinterpret_cast<const unsigned char*>(bytes.data()) + start + header_len;
    out.integers = integer;
    out.v.resize(static_cast<size_t>(n));
    for (size_t i = 0; i < out.v.size(); ++i) {
        const unsigned char* p = data + i * size;
        uint64_t u = 0;
        // Puts the lowest byte first. For a 2-byte signed sample FE FF this gives 0xFFFE; bit 15
        // is set, so the branch for signed types fills the bits from 16 upwards and the result is
        // -2.
        for (size_t b = 0; b < size; ++b) u |= static_cast<uint64_t>(p[b]) << (8 * b);
        if (kind == 'f' && size == 4) {
            const uint32_t bits = static_cast<uint32_t>(u);
            float f;
            // Copying the bits reinterprets them as a float; a cast of the integer would convert
            // its value instead.
            std::memcpy(&f, &bits, sizeof f);
            out.v[i] = f;
        } else if (kind == 'f') {
            std::memcpy(&out.v[i], &u, sizeof u);
        } else if (kind == 'u') {
            out.v[i] = static_cast<double>(u);
        } else {
            // sign-extend from size bytes
            if (size < 8 && ((u >> (8 * size - 1)) & 1)) u |= ~0ull << (8 * size);
            out.v[i] = static_cast<double>(static_cast<int64_t>(u));
        }
    }
    return true;
}

// ---- .csv

std::string trimmed(const std::string& s) {
    // The carriage return counts as blank, so files with CRLF line ends read like the others.
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

// Returns at least one cell, even for an empty line, so callers may use cells[0]. A trailing comma
// adds an empty cell: "5," gives "5" and "". Quotes have no special meaning, so a comma inside
// them still splits.
std::vector<std::string> cells_of(const std::string& line) {
    std::vector<std::string> cells;
    size_t at = 0;
    for (;;) {
        const size_t comma = line.find(',', at);
        cells.push_back(
            trimmed(line.substr(at, comma == std::string::npos ? std::string::npos : comma - at)));
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    return cells;
}

// A cell as a number: whole (a decimal integer) or real. False when it is
// not a number at all.
bool cell_number(const std::string& cell, double& value, bool& whole) {
    // Needed because strtoll would stop at once at the end of an empty string, which looks like a
    // complete number of value 0.
    if (cell.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const long long i = std::strtoll(cell.c_str(), &end, 10);
    // Whole refers to the spelling, not the value: strtoll stops at the point of "1.0" and at the
    // e of "1e3", so both go on to strtod and count as real. So does an integer too long for long
    // long, through errno.
    if (*end == '\0' && errno == 0) {
        value = static_cast<double>(i);
        whole = true;
        return true;
    }
    value = std::strtod(cell.c_str(), &end);
    if (end == cell.c_str() || *end != '\0') return false;
    whole = false;
    return true;
}

bool read_csv(const std::string& text, Values& out, std::string& why) {
    const uint64_t most = largest_memory_samples();
    // Without a header the samples are in column 0 and the markers, if there are any, in column 1.
    // A marker_col of -1 means that the markers are not read.
    int value_col = 0, marker_col = 1;
    size_t columns = 0;  // the columns of the first data line; every line has as many
    size_t line_no = 0, at = 0;
    bool header_seen = false;
    while (at < text.size()) {
        size_t nl = text.find('\n', at);
        if (nl == std::string::npos) nl = text.size();
        const std::string line = text.substr(at, nl - at);
        at = nl + 1;
        // Blank lines are counted before they are skipped, so the number in a message matches the
        // one an editor shows.
        ++line_no;
        if (trimmed(line).empty()) continue;
        const std::vector<std::string> cells = cells_of(line);
        const std::string where = "line " + std::to_string(line_no) + ": ";
        double first = 0;
        bool whole = false;
        // Just the first line that is not blank can be a header, and it is one when its first cell
        // is not a number. After that, text in the sample column is an error.
        if (!header_seen && out.v.empty() && !cell_number(cells[0], first, whole)) {
            header_seen = true;
            if (cells.size() > 2 + 1) {
                why = where + "more columns than n, a sample and its markers";
                return false;
            }
            // Columns picked by name; otherwise the sample first.
            int named_value = -1, named_marker = -1, named_index = -1;
            for (size_t c = 0; c < cells.size(); ++c) {
                const std::string name = lower(cells[c]);
                if (name == "code" || name == "level" || name == "sample" || name == "value")
                    named_value = static_cast<int>(c);
                else if (name == "marker" || name == "markers")
                    named_marker = static_cast<int>(c);
                else if (name == "n" || name == "index")
                    named_index = static_cast<int>(c);
            }
            // A named sample column decides alone: "n,code,marker" gives columns 1 and 2, while
            // "code,other" gives column 0 and no markers, and the other column is ignored.
            if (named_value >= 0) {
                value_col = named_value;
                marker_col = named_marker;
            } else if (named_index == 0) {
                // The samples are taken to follow the index. With just two columns the marker
                // column 2 does not exist, and the size test at the markers below then skips it.
                value_col = 1;
                marker_col = named_marker >= 0 ? named_marker : 2;
            } else if (cells.size() > 2) {
                // No name says which column is which: as without a header,
                // one column of samples with its markers beside it.
                why = where + std::to_string(cells.size()) +
                      " columns in the header, none named: the samples must be one column (with "
                      "its markers beside it), not a 2-D table";
                return false;
            }
            columns = cells.size();
            // Reached by a header of "n" alone, where the samples would be in column 1 of a single
            // column.
            if (static_cast<size_t>(value_col) >= columns) {
                why = where + "the header has no column for the samples";
                return false;
            }
            continue;
        }
        if (columns == 0) {
            columns = cells.size();
            if (columns > 2) {
                why = where + std::to_string(columns) +
                      " values on a line: the samples must be one column (with its markers "
                      "beside it), not a 2-D table";
                return false;
            }
        }
        // Equal widths are what make the unchecked index value_col valid on each line. They also
        // mean that the markers are read for all samples or for none.
        if (cells.size() != columns) {
            why = where + std::to_string(cells.size()) + " columns where the file has " +
                  std::to_string(columns);
            return false;
        }
        double v = 0;
        if (!cell_number(cells[static_cast<size_t>(value_col)], v, whole)) {
            why = where + "'" + cells[static_cast<size_t>(value_col)].substr(0, 40) +
                  "' is not a number";
            return false;
        }
        if (!whole) out.integers = false;
        out.v.push_back(v);
        if (marker_col >= 0 && static_cast<size_t>(marker_col) < cells.size()) {
            double m = 0;
            bool m_whole = false;
            // An empty marker cell is refused as well, since cell_number takes it for no number,
            // and so is "1.0", which is not spelled as a whole one.
            if (!cell_number(cells[static_cast<size_t>(marker_col)], m, m_whole) || !m_whole ||
                m < 0 || m > 7) {
                why = where + "the markers '" +
                      cells[static_cast<size_t>(marker_col)].substr(0, 40) +
                      "' are not 0 to 7 (bits 0 to 2: markers 1 to 3)";
                return false;
            }
            out.markers.push_back(static_cast<uint8_t>(m));
        }
        // Tested on each line so that an oversized file stops the reading early. The count in the
        // message is therefore the one reached here, not the file's total.
        if (out.v.size() > most && too_many(out.v.size(), why)) return false;
    }
    return true;
}

// ---- .uda

bool read_uda(const std::string& bytes, const Sample_File_Setup& setup, Values& out,
              std::string& why) {
    Uda_Content u;
    USER_DATA::read_uda(bytes, setup.clock, setup.full_scale, u);
    // Failures come back in the fields of u, so these three tests must come before its data is
    // used.
    if (u.out_of_memory) {
        why = "out of memory: the file holds more samples than can be kept";
        return false;
    }
    if (!u.refusal.empty()) {
        why = "the .uda header is refused: " + u.refusal;
        return false;
    }
    if (!u.unparsed.empty()) {
        why = sample_at(u.unparsed_at) + ": '" + u.unparsed.substr(0, 40) + "' is not a number";
        return false;
    }
    // The flag for whole numbers stays true, so finish applies the code range: the word 0xFFFFFFFE
    // becomes -2 and is accepted, 0x0000FFFF becomes 65535 and is refused.
    out.v.reserve(u.data.size());
    // The words as signed 32-bit values, so that a negative code says so.
    for (uint32_t w : u.data) out.v.push_back(static_cast<double>(static_cast<int32_t>(w)));
    if (u.has_control)
        for (size_t i = 0; i < u.control.size(); ++i) {
            // Tested at full width, before the cast to 8 bits could turn 256 into 0.
            if (u.control[i] > 7) {
                why = sample_at(i) + ": the markers " + std::to_string(u.control[i]) +
                      " are not 0 to 7 (bits 0 to 2: markers 1 to 3)";
                return false;
            }
            out.markers.push_back(static_cast<uint8_t>(u.control[i]));
        }
    return true;
}

}  // namespace

std::string sample_file_kind(const std::string& name) {
    const size_t dot = name.rfind('.');
    const size_t slash = name.find_last_of("/\\");
    // A dot before the last separator belongs to a directory: "run.csv/data" has no extension.
    // Both kinds of slash count on every platform.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    const std::string ext = lower(name.substr(dot + 1));
    return ext == "npy" || ext == "csv" || ext == "uda" ? ext : "";
}

bool read_sample_file(const std::string& bytes, const std::string& kind, Sample_File& out,
                      std::string& why, const Sample_File_Setup& setup) {
    // Case and one leading dot are dropped, so ".NPY" and "npy" select the same reader.
    std::string k = lower(kind);
    if (!k.empty() && k[0] == '.') k.erase(0, 1);
    Values v;
    bool ok;
    if (k == "npy")
        ok = read_npy(bytes, v, why);
    else if (k == "csv")
        ok = read_csv(bytes, v, why);
    else if (k == "uda")
        ok = read_uda(bytes, setup, v, why);
    else {
        why = "unknown sample file kind '" + kind + "' (npy, csv, uda)";
        return false;
    }
    // finish runs just when the reader succeeded, so why keeps the reader's own reason otherwise.
    return ok && finish(v, out, why);
}

bool read_sample_file_at(const std::string& path, Sample_File& out, std::string& why,
                         const Sample_File_Setup& setup) {
    const std::string kind = sample_file_kind(path);
    if (kind.empty()) {
        why = path + ": not a sample file (.npy, .csv or .uda)";
        return false;
    }
    // Binary mode matters for .npy: on Windows text mode would change line-end bytes inside the
    // samples.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        why = path + ": cannot be read: " + std::strerror(errno);
        return false;
    }
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        why = path + ": cannot be read";
        return false;
    }
    if (!read_sample_file(bytes, kind, out, why, setup)) {
        why = path + ": " + why;
        return false;
    }
    return true;
}

}  // namespace MOL
