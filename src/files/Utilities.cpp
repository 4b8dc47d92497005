#include "files/Utilities.h"

#include "files/Fast_Paths.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>

namespace MOL {

uint32_t bit(uint32_t value, int n) {
    // Shifting by a negative count or by 32 and more is undefined, so such positions read as 0.
    if (n < 0 || n > 31) return 0;
    return (value >> n) & 1u;
}

void set_bit(uint32_t* word, int n, int flag) {
    if (!word || n < 0 || n > 31) return;
    *word &= ~(1u << n);
    if (flag) *word |= 1u << n;
}

void strasgn(char** target, const char* source) {
    if (!target || !source) return;
    size_t n = std::strlen(source);
    char* copy = static_cast<char*>(std::malloc(n + 1));
    // On failure *target keeps its value, which is null if string_delete ran first.
    if (!copy) {
        std::printf("NOT ENUF MEMORY!!\n\n");
        return;
    }
    std::memcpy(copy, source, n + 1);
    *target = copy;
}

void string_delete(char** target) {
    if (!target) return;
    std::free(*target);
    *target = nullptr;
}

char* bounded_copy(char* dst, size_t cap, const char* src) {
    if (!dst || cap == 0) return dst;
    if (!src) src = "";
    size_t n = std::strlen(src);
    if (n > cap - 1) n = cap - 1;
    // memmove allows src to overlap dst.
    std::memmove(dst, src, n);
    dst[n] = 0;
    return dst;
}

int bounded_printf(char* dst, size_t cap, const char* fmt, ...) {
    if (!dst || cap == 0) return 0;
    va_list ap;
    va_start(ap, fmt);
    int n = std::vsnprintf(dst, cap, fmt, ap);
    va_end(ap);
    if (n < 0) {
        dst[0] = 0;
        return 0;
    }
    // vsnprintf returns the length the full text needed; with cap 8 and a 10-character text this
    // gives 7, the characters stored.
    return n < static_cast<int>(cap) ? n : static_cast<int>(cap) - 1;
}

namespace {

// One conversion of a format: flags, width and the conversion character.
struct Conversion {
    bool left = false;
    bool zero = false;
    unsigned width = 0;
    char kind = 0;
};

// Reads the conversion after a '%' at *p; false when it is not one of the
// fixed shapes.
bool read_conversion(const char*& p, Conversion& c) {
    for (;; ++p) {
        if (*p == '-')
            c.left = true;
        else if (*p == '0')
            c.zero = true;
        else
            break;
    }
    while (*p >= '0' && *p <= '9') {
        c.width = c.width * 10 + static_cast<unsigned>(*p++ - '0');
        if (c.width > 4096) return false;
    }
    c.kind = *p;
    if (c.kind == 0) return false;
    ++p;
    switch (c.kind) {
        case 'd':
        case 'i':
        case 'u':
        case 'x':
        case 'X':
            return true;
        case 'c':
        case 's':
            return !c.zero;  // zero padding of text is left to the C library
        case '%':
            return !c.left && !c.zero && c.width == 0;
        default:
            return false;
    }
}

// A line formatted in a fixed buffer; ok turns false (and stays) when the
// line would not fit.
struct Line_Buffer {
    char text[1024];
    size_t n = 0;
    bool ok = true;

    // Byte loops: the pieces of a log line are a few characters each, too
    // short to pay for a call.
    void put(const char* s, size_t len) {
        if (!ok || len > sizeof text - n) {
            ok = false;
            return;
        }
        for (size_t i = 0; i < len; ++i) text[n + i] = s[i];
        n += len;
    }
    void fill(char c, size_t len) {
        if (!ok || len > sizeof text - n) {
            ok = false;
            return;
        }
        for (size_t i = 0; i < len; ++i) text[n + i] = c;
        n += len;
    }
};

// text of n characters, padded to the conversion's width; digits are
// padded with zeros after the sign when asked.
void put_padded(Line_Buffer& out, const Conversion& c, const char* text, size_t n, bool numeric) {
    const size_t pad = c.width > n ? c.width - n : 0;
    if (c.left) {
        out.put(text, n);
        out.fill(' ', pad);
    } else if (c.zero && numeric) {
        const size_t sign = (n > 0 && text[0] == '-') ? 1 : 0;
        out.put(text, sign);
        out.fill('0', pad);
        out.put(text + sign, n - sign);
    } else {
        out.fill(' ', pad);
        out.put(text, n);
    }
}

void put_unsigned(Line_Buffer& out, const Conversion& c, unsigned value, bool negative) {
    static const char LOWER[] = "0123456789abcdef";
    static const char UPPER[] = "0123456789ABCDEF";
    char text[16];
    char* end = text + sizeof text;
    char* p = end;
    if (c.kind == 'x' || c.kind == 'X') {
        const char* digits = c.kind == 'X' ? UPPER : LOWER;
        do {
            *--p = digits[value & 15];
            value >>= 4;
        } while (value != 0);
    } else {
        do {  // a constant divisor: no division instruction
            *--p = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
    }
    if (negative) *--p = '-';
    put_padded(out, c, p, static_cast<size_t>(end - p), true);
}

void append_c_vprintf(std::string& out, const char* fmt, va_list ap) {
    // Most lines fit a small buffer: formatted once.
    char line[256];
    va_list copy;
    va_copy(copy, ap);
    const int n = std::vsnprintf(line, sizeof line, fmt, copy);
    va_end(copy);
    if (n <= 0) return;
    if (static_cast<size_t>(n) < sizeof line) {
        out.append(line, static_cast<size_t>(n));
        return;
    }
    const size_t at = out.size();
    out.resize(at + static_cast<size_t>(n) + 1);
    std::vsnprintf(&out[at], static_cast<size_t>(n) + 1, fmt, ap);
    out.resize(at + static_cast<size_t>(n));
}

}  // namespace

void append_printf(std::string& out, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    append_vprintf(out, fmt, ap);
    va_end(ap);
}

void append_vprintf(std::string& out, const char* fmt, va_list ap) {
    if (!fmt) return;
    if (!fast_paths()) {
        append_c_vprintf(out, fmt, ap);
        return;
    }
    // A conversion of another shape, or a line longer than the buffer,
    // hands the whole format to the C library with the arguments from the
    // start.
    va_list from_start;
    va_copy(from_start, ap);
    Line_Buffer line;
    for (const char* p = fmt; *p && line.ok;) {
        if (*p != '%') {
            const char* run = p;
            while (*p && *p != '%') ++p;
            line.put(run, static_cast<size_t>(p - run));
            continue;
        }
        ++p;
        Conversion c;
        if (!read_conversion(p, c)) {
            line.ok = false;
            break;
        }
        switch (c.kind) {
            case 'd':
            case 'i': {
                const int v = va_arg(ap, int);
                const unsigned magnitude =
                    v < 0 ? 0u - static_cast<unsigned>(v) : static_cast<unsigned>(v);
                Conversion decimal = c;
                decimal.kind = 'u';
                put_unsigned(line, decimal, magnitude, v < 0);
                break;
            }
            case 'u':
            case 'x':
            case 'X':
                put_unsigned(line, c, va_arg(ap, unsigned), false);
                break;
            case 'c': {
                const char ch = static_cast<char>(va_arg(ap, int));
                put_padded(line, c, &ch, 1, false);
                break;
            }
            case 's': {
                const char* s = va_arg(ap, const char*);
                if (!s) s = "(null)";
                size_t len = 0;
                while (s[len]) ++len;
                put_padded(line, c, s, len, false);
                break;
            }
            default:  // '%'
                line.put("%", 1);
                break;
        }
    }
    if (line.ok)
        out.append(line.text, line.n);
    else
        append_c_vprintf(out, fmt, from_start);
    va_end(from_start);
}

bool is_path_sep(char c) {
    return c == '/' || c == '\\';
}

std::string echo_text(const std::string& text, size_t max) {
    std::string out;
    const size_t shown = text.size() < max ? text.size() : max;
    out.reserve(shown + 32);
    for (size_t i = 0; i < shown; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c < 0x20 || c == 0x7F) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\x%02X", c);
            out += esc;
        } else {
            out += static_cast<char>(c);
        }
    }
    if (shown < text.size())
        out += "...(" + std::to_string(text.size() - shown) + " more characters)";
    return out;
}

std::string path_join(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (is_path_sep(folder.back())) return folder + name;
    return folder + PATH_SEP + name;
}

std::string path_folder(const std::string& path) {
    for (size_t i = path.size(); i > 0; --i) {
        // A name right under the root is in the root folder, not in none.
        if (is_path_sep(path[i - 1])) return path.substr(0, i == 1 ? 1 : i - 1);
    }
    return "";
}

std::string path_name(const std::string& path) {
    for (size_t i = path.size(); i > 0; --i) {
        if (is_path_sep(path[i - 1])) return path.substr(i);
    }
    return path;
}

bool regular_file(const char* path, uint64_t* length) {
    struct stat st;
    if (path == nullptr || ::stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    if (length) *length = static_cast<uint64_t>(st.st_size);
    return true;
}

std::string native_path(const std::string& path) {
    std::string out = path;
    for (char& c : out)
        if (is_path_sep(c)) c = PATH_SEP;
    return out;
}

uint32_t packet_field(const uint8_t* p, size_t offset, size_t n) {
    uint32_t v = 0;
    for (size_t i = 0; i < n && offset + i < PACKET_SIZE; ++i)
        v |= static_cast<uint32_t>(p[offset + i]) << (8 * i);
    return v;
}

void put_packet_field(uint8_t* p, size_t offset, size_t n, uint32_t value) {
    for (size_t i = 0; i < n && offset + i < PACKET_SIZE; ++i)
        p[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

namespace detail {

unsigned long long strtoull_hex(const char* s, const char** end) {
    char* e = nullptr;
    const unsigned long long v = std::strtoull(s, &e, 16);
    *end = e;
    return v;
}

}  // namespace detail

long long read_integer(const char* s, const char** end) {
    if (fast_paths() && s[0] >= '0' && s[0] <= '9') {
        long long v = 0;
        size_t n = 0;
        for (; n < 18 && s[n] >= '0' && s[n] <= '9'; ++n) v = v * 10 + (s[n] - '0');
        if (!(s[n] >= '0' && s[n] <= '9')) {  // 18 digits at most: no overflow
            *end = s + n;
            return v;
        }
    }
    char* e = nullptr;
    const long long v = std::strtoll(s, &e, 10);
    *end = e;
    return v;
}

}  // namespace MOL
