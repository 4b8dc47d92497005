#include "files/Utilities.h"

#include "files/Fast_Paths.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>

namespace MOL {

uint32_t bit(uint32_t value, int n) {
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
    return n < static_cast<int>(cap) ? n : static_cast<int>(cap) - 1;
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
