// Small shared helpers: single-bit access on 32-bit words, owned-text
// replacement, bounded copies and path handling.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <string>

#include "files/Fast_Paths.h"

namespace MOL {

uint32_t bit(uint32_t value, int n);
void set_bit(uint32_t* word, int n, int flag);

// target := fresh copy of source (nothing when source is absent). The old
// text is not released: callers release it first with string_delete.
void strasgn(char** target, const char* source);
void string_delete(char** target);

// Copies src into dst (capacity cap including the NUL), cutting what does not
// fit. Returns dst.
char* bounded_copy(char* dst, size_t cap, const char* src);
template <size_t N>
char* bounded_copy(char (&dst)[N], const char* src) {
    return bounded_copy(dst, N, src);
}
// snprintf that never overflows and always terminates.
int bounded_printf(char* dst, size_t cap, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));
// Appends what snprintf makes of fmt to out. The fixed shapes of the log
// lines (conversions d, i, u, x, X, c, s and %% with the flags - and 0 and a
// width; int-sized arguments) are formatted directly; a format with anything
// else, and every format with the fast paths off, goes through vsnprintf.
void append_printf(std::string& out, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void append_vprintf(std::string& out, const char* fmt, va_list ap);

// Text from outside (a typed value, a file's line, an environment entry) as
// a message may echo it: control characters as escapes ("\x1B", "\n",
// "\t"), and past max characters cut, with the number left out
// ("...(9999745 more characters)"), so that a message neither drives the
// terminal nor floods it.
constexpr size_t ECHO_MAX = 200;
std::string echo_text(const std::string& text, size_t max = ECHO_MAX);

// The platform's path separator.
constexpr char PATH_SEP = '/';
// folder + separator + name ("%s/%s"); a backslash-free join on this platform.
std::string path_join(const std::string& folder, const std::string& name);
// Treats both '/' and '\\' as separators.
bool is_path_sep(char c);
// The folder before the last separator ("" when there is none; the root
// separator itself for a name right under the root: "/" of "/x.wfa").
std::string path_folder(const std::string& path);
std::string path_name(const std::string& path);
// True when path names a regular file (following links); its length in
// bytes into *length when given (0 for files whose length the system does
// not know, such as those under /proc).
bool regular_file(const char* path, uint64_t* length = nullptr);
// Rewrites backslashes as the platform separator (for Windows-style settings).
std::string native_path(const std::string& path);

// A 64-byte endpoint packet: little-endian field of n bytes at offset; bytes
// beyond the packet are neither read nor written.
constexpr size_t PACKET_SIZE = 64;
uint32_t packet_field(const uint8_t* p, size_t offset, size_t n);
void put_packet_field(uint8_t* p, size_t offset, size_t n, uint32_t value);

namespace detail {
// Each byte's value as a hexadecimal digit, 16 for a byte that is none.
struct Hex_Digits {
    uint8_t v[256];
    constexpr Hex_Digits() : v() {
        for (int c = 0; c < 256; ++c)
            v[c] = static_cast<uint8_t>((c >= '0' && c <= '9')   ? c - '0'
                                        : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                                        : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                                                 : 16);
    }
    unsigned operator[](unsigned char c) const { return v[c]; }
};
inline constexpr Hex_Digits HEX_DIGIT{};
// strtoull(s, &end, 16) with *end as a const pointer.
unsigned long long strtoull_hex(const char* s, const char** end);
}  // namespace detail

inline bool is_hex_digit(char c) {
    return detail::HEX_DIGIT[static_cast<unsigned char>(c)] < 16;
}

// What strtoull(s, &end, 16) and strtoll(s, &end, 10) give, read directly
// when s starts with up to 15 hex (18 decimal) digits and nothing the C
// functions treat specially (blanks, a sign, "0x"); anything else, and
// everything with the fast paths off, goes to the C functions. *end as
// theirs.
inline unsigned long long read_hex(const char* s, const char** end) {
    const auto* u = reinterpret_cast<const unsigned char*>(s);
    // "0x" and "0X" lead a hexadecimal number in strtoull: left to it.
    if (detail::HEX_DIGIT[u[0]] < 16 && !(s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) &&
        fast_paths()) {
        unsigned long long v = 0;
        size_t n = 0;
        for (unsigned d; n < 15 && (d = detail::HEX_DIGIT[u[n]]) < 16; ++n) v = v << 4 | d;
        if (detail::HEX_DIGIT[u[n]] == 16) {  // 15 digits at most: no overflow
            *end = s + n;
            return v;
        }
    }
    return detail::strtoull_hex(s, end);
}
long long read_integer(const char* s, const char** end);

}  // namespace MOL
