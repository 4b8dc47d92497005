#include "log/MY_LOG.h"

#include <cstdarg>
#include <cstring>

#include "files/Utilities.h"
#include "log/Output_Check.h"

namespace MOL {

namespace {
char g_log_folder[1024] = ".";
}

const char* log_folder() {
    return g_log_folder;
}

void log_folder_store(const char* folder) {
    bounded_copy(g_log_folder, folder ? folder : ".");
}

FILE* MY_LOG_fopen(const char* name) {
    if (!name) return nullptr;
    // A path longer than 1023 characters is not cut (that would open some
    // other file): the log is left without a file, as for a failed open.
    const std::string path = path_join(g_log_folder, name);
    if (path.size() > sizeof g_log_folder - 1) {
        output_refused(path.substr(0, 64) + "...", "log",
                       "the path is longer than 1023 characters");
        return nullptr;
    }
    return output_open(path, "w", "log");
}

MY_LOG::~MY_LOG() {
    close();
}

void MY_LOG::set_name(const char* name) {
    name_ = name ? name : "MY_LOG";
}

void MY_LOG::ini(const char* name) {
    set_name(name);
    ini();
}

void MY_LOG::ini() {
    if (is_off()) return;
    if (file_) {
        output_close(file_);
        file_ = nullptr;
    }
    char file_name[1024];
    bounded_printf(file_name, sizeof file_name, "%s.log", name_.c_str());
    file_ = MY_LOG_fopen(file_name);
}

void MY_LOG::close() {
    output_close(file_);
    file_ = nullptr;
}

void MY_LOG::log_purge() {
    if (!file_) return;
    close();
    ini();
}

FILE* MY_LOG::writable() {
    if (is_off()) return nullptr;
    if (!file_) ini();
    return file_;
}

void MY_LOG::write_formatted(const char* format, ...) {
    FILE* f = writable();
    if (!f || !format) return;
    va_list ap;
    va_start(ap, format);
    std::vfprintf(f, format, ap);
    va_end(ap);
    output_flush(f);
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
void MY_LOG::log_report(int32_t value, const char* format) {
    write_formatted(format, value);
}
void MY_LOG::log_report(uint32_t value, const char* format) {
    write_formatted(format, value);
}
void MY_LOG::log_report(int64_t value, const char* format) {
    write_formatted(format, static_cast<long long>(value));
}
void MY_LOG::log_report(uint64_t value, const char* format) {
    write_formatted(format, static_cast<unsigned long long>(value));
}
void MY_LOG::log_report(double value, const char* format) {
    write_formatted(format, value);
}
void MY_LOG::log_report(const char* value, const char* format) {
    write_formatted(format, value ? value : "");
}
void MY_LOG::log_report(bool value, const char* format) {
    write_formatted(format, value ? "true" : "false");
}
#pragma GCC diagnostic pop

void MY_LOG::log_report(const char* text) {
    write_formatted("%s", text ? text : "");
}

void MY_LOG::report(bool value) {
    write_formatted("%s", value ? "true" : "false");
}
void MY_LOG::report(int32_t value) {
    write_formatted("%d", value);
}
void MY_LOG::report(double value) {
    write_formatted("%12.5E", value);
}
void MY_LOG::report(const char* text) {
    write_formatted("%s", text ? text : "Main");
}

void MY_LOG::print_hierarchy() {
    FILE* f = writable();
    if (!f) return;
    std::fputs("[Main", f);
    for (int i = 0; i < depth && i < TITLE_SLOTS; ++i) std::fprintf(f, "::%s", titles[i].c_str());
    std::fputs("]\n", f);
    output_flush(f);
}

namespace {
template <typename T>
void hex_dump(FILE* f, const T* data, size_t n) {
    if (!f) return;
    std::fputs("        ", f);
    for (int c = 0; c < 16; ++c) std::fprintf(f, "  %1x", c);
    std::fputs("\n", f);
    for (size_t row = 0; row * 16 < n; ++row) {
        size_t first = row * 16;
        size_t cnt = n - first < 16 ? n - first : 16;
        std::fprintf(f, "%7X ", static_cast<unsigned>(row));
        for (size_t k = 0; k < cnt; ++k)
            std::fprintf(f, " %02X", static_cast<unsigned>(data[first + k]));
        std::fputs(" -- ", f);
        for (size_t k = 0; k < cnt; ++k) {
            uint32_t v = data[first + k];
            std::fputc(v >= 32 && v <= 126 ? static_cast<int>(v) : '.', f);
        }
        std::fputs("\n", f);
    }
    std::fputs("\n", f);
    output_flush(f);
}
}  // namespace

void print_hex_to(FILE* f, const uint8_t* data, size_t n) {
    hex_dump(f, data, n);
}
void print_hex_to(FILE* f, const uint32_t* data, size_t n) {
    hex_dump(f, data, n);
}

void MY_LOG::print_hex(const uint8_t* data, size_t n, FILE* f) {
    hex_dump(f ? f : file_, data, n);
}
void MY_LOG::print_hex(const uint32_t* data, size_t n, FILE* f) {
    hex_dump(f ? f : file_, data, n);
}

}  // namespace MOL
