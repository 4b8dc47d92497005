/*
 * Writes the named text logs and the hex dumps. A MY_LOG opens its file on the first write and
 * flushes after each one; the stream it holds is a wrapper whose write callback passes the data to
 * the real file and then, line by line, to an optional receiver. A process-wide registry under one
 * lock knows the open streams and the paths written, which lets log_folder_move() relocate files
 * while their streams stay valid.
 */
#include "log/MY_LOG.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "files/Utilities.h"
#include "log/Output_Check.h"

namespace MOL {

namespace {
char g_log_folder[1024] = ".";
}

const char* log_folder() {
    return g_log_folder;
}

// Stores the name without checking the folder or moving files; null selects the working directory.
// log_folder_move() is the call that takes existing logs along.
void log_folder_store(const char* folder) {
    bounded_copy(g_log_folder, folder ? folder : ".");
}

// ---- the log files of the process: each FILE handed out is a stream over
// a cookie that writes through to the real file, so that the file can move
// under it and its lines can be forwarded.
namespace {

// The state behind one stream. MY_LOG_fopen_path() creates it and log_close() deletes it, so it
// lives as long as the stream.
struct Log_File {
    FILE* real = nullptr;
    std::string path;
    std::string pending;  // the forwarded line not yet ended
};

struct Log_Registry {
    // Held while the forward callback runs; being recursive, it lets that callback write to
    // another log on the same thread without a deadlock.
    std::recursive_mutex m;
    std::set<Log_File*> open;
    std::vector<std::string> written;  // every path opened, in order
    Log_Forward forward = nullptr;
    void* context = nullptr;
};

// Never destroyed, so a log closed by a static destructor at exit still finds it.
Log_Registry& registry() {
    static Log_Registry* r = new Log_Registry();  // used until the process ends
    return *r;
}

// "/tmp/A_function.log" becomes "A_function"; a file called just ".log" keeps its name.
std::string log_name(const std::string& path) {
    std::string name = path_name(path);
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".log") == 0)
        name.resize(name.size() - 4);
    return name;
}

// Forwards whole lines without their newline and keeps the rest. Writing "ab\ncd" sends "ab", and
// a later "ef\n" sends "cdef". With end set, an unfinished last line is sent as well.
void forward_lines(Log_Registry& r, Log_File& f, const char* data, size_t n, bool end) {
    if (!r.forward) return;
    f.pending.append(data, n);
    size_t start = 0;
    for (size_t nl; (nl = f.pending.find('\n', start)) != std::string::npos; start = nl + 1)
        r.forward(r.context, log_name(f.path).c_str(), f.pending.substr(start, nl - start).c_str());
    f.pending.erase(0, start);
    if (end && !f.pending.empty()) {
        r.forward(r.context, log_name(f.path).c_str(), f.pending.c_str());
        f.pending.clear();
    }
}

// Called by stdio when the outer stream is flushed; cookie is the Log_File given to fopencookie().
ssize_t log_write(void* cookie, const char* data, size_t n) {
    Log_Registry& r = registry();
    std::lock_guard<std::recursive_mutex> l(r.m);
    Log_File& f = *static_cast<Log_File*>(cookie);
    // Through the checked writer: a failure is the library's output error.
    if (!f.real || !output_write(f.real, data, n) || !output_flush(f.real)) return -1;
    // Reached after the real file took the data, so a failed write is not forwarded.
    forward_lines(r, f, data, n, false);
    return static_cast<ssize_t>(n);
}

int log_close(void* cookie) {
    Log_Registry& r = registry();
    std::lock_guard<std::recursive_mutex> l(r.m);
    Log_File* f = static_cast<Log_File*>(cookie);
    // The unfinished line must go out first, while the path and the pending text still exist.
    forward_lines(r, *f, "", 0, true);
    // Unregistered before the delete, or a later folder move would follow a dangling pointer.
    r.open.erase(f);
    const bool closed = output_close(f->real);
    delete f;
    return closed ? 0 : -1;
}

// Keeps the first error in err and hands it back through errno, which move_file() puts into its
// message.
bool copy_file(const std::string& from, const std::string& to) {
    FILE* in = std::fopen(from.c_str(), "rb");
    if (!in) return false;
    FILE* out = std::fopen(to.c_str(), "wb");
    int err = out ? 0 : errno;
    char buf[65536];
    for (size_t n; !err && (n = std::fread(buf, 1, sizeof buf, in)) > 0;)
        if (std::fwrite(buf, 1, n, out) != n) err = errno ? errno : EIO;
    // A read that stopped on an error is no copy: the source must stay.
    if (!err && std::ferror(in)) err = errno ? errno : EIO;
    std::fclose(in);
    // Buffered data may be written only at the close, so a failure here also makes the copy
    // invalid.
    if (out && std::fclose(out) != 0 && !err) err = errno ? errno : EIO;
    if (err && out) std::remove(to.c_str());  // no half copy left behind
    // The calls to fclose and remove may have changed errno, so the saved reason is restored.
    errno = err;
    return err == 0;
}

// Moves one file (rename, else copy and remove); false with errno's reason.
bool move_file(const std::string& from, const std::string& to, std::string& why) {
    if (std::rename(from.c_str(), to.c_str()) == 0) return true;
    // EXDEV means the two paths lie on different file systems, where rename cannot work. The
    // source is removed only after a complete copy.
    if (errno == EXDEV && copy_file(from, to) && std::remove(from.c_str()) == 0) return true;
    why = "cannot move " + from + " to " + to + ": " + std::strerror(errno);
    return false;
}

}  // namespace

FILE* MY_LOG_fopen_path(const std::string& given) {
    // Kept absolute, so that the file is found again after the working
    // directory changed.
    std::string path = given;
    char cwd[4096];
    // With the working directory /home/u, "logs/a.log" is remembered as "/home/u/logs/a.log".
    if (!path.empty() && path[0] != '/' && getcwd(cwd, sizeof cwd)) path = path_join(cwd, path);
    FILE* real = output_open(given, "w", "log");  // named as given in failures
    if (!real) return nullptr;
    auto* f = new Log_File{real, path, {}};
    cookie_io_functions_t io{};
    io.write = log_write;
    io.close = log_close;
    FILE* stream = fopencookie(f, "w", io);
    // Until fopencookie() succeeds, the real file and the record belong to this function;
    // afterwards log_close() releases both.
    if (!stream) {
        output_close(real);
        delete f;
        return nullptr;
    }
    Log_Registry& r = registry();
    std::lock_guard<std::recursive_mutex> l(r.m);
    r.open.insert(f);
    // A log reopened by a purge keeps its single entry, so a folder move handles it once.
    if (std::find(r.written.begin(), r.written.end(), path) == r.written.end())
        r.written.push_back(path);
    return stream;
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
    return MY_LOG_fopen_path(path);
}

// Moves the written logs that still exist, then switches the folder. On a failure the folder stays
// as it was, but files already moved have their new paths recorded, so a repeated call skips them.
bool log_folder_move(const char* folder, std::string& why) {
    if (!folder || !*folder || std::strlen(folder) > sizeof g_log_folder - 1) {
        why = "no folder, or a name longer than 1023 characters";
        return false;
    }
    struct stat st {};
    if (stat(folder, &st) != 0 || !S_ISDIR(st.st_mode)) {
        why = std::string(folder) + ": not a folder";
        return false;
    }
    Log_Registry& r = registry();
    std::lock_guard<std::recursive_mutex> l(r.m);
    for (std::string& path : r.written) {
        const std::string to = path_join(folder, path_name(path));
        struct stat a {
        }, b{};
        if (stat(path.c_str(), &a) != 0) continue;  // removed since: nothing to move
        // The same device and inode mean the file is already at its target, perhaps through
        // another spelling of the folder.
        if (stat(to.c_str(), &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino) continue;
        Log_File* open = nullptr;
        for (Log_File* f : r.open)
            if (f->path == path) open = f;
        if (!move_file(path, to, why)) return false;
        if (open) {
            // After a rename the open file is the moved one; after a copy it
            // is opened again at its new place.
            struct stat c {};
            // Differing inodes show that the stream still writes to the old file, as happens after
            // a copy.
            if (open->real && fstat(fileno(open->real), &c) == 0 && stat(to.c_str(), &b) == 0 &&
                (c.st_dev != b.st_dev || c.st_ino != b.st_ino)) {
                output_close(open->real);
                // Append mode keeps the copied contents, which "w" would truncate.
                open->real = output_open(to, "a", "log");
            }
            open->path = to;
        }
        // path is a reference into the registry, so this updates the record for the next move.
        path = to;
    }
    bounded_copy(g_log_folder, folder);
    return true;
}

// A null fn switches forwarding off; context is handed back unchanged as the callback's first
// argument.
void log_forward_set(Log_Forward fn, void* context) {
    Log_Registry& r = registry();
    std::lock_guard<std::recursive_mutex> l(r.m);
    r.forward = fn;
    r.context = context;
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

// Starts the log anew: the file is opened for writing from empty. While the log is off this does
// nothing, and a file already open stays open.
void MY_LOG::ini() {
    if (is_off()) return;
    if (file_) {
        output_close(file_);
        file_ = nullptr;
    }
    char file_name[1024];
    bounded_printf(file_name, sizeof file_name, "%s.log", name_.c_str());
    // Null after a failed open, in which case writable() tries again at the next write.
    file_ = MY_LOG_fopen(file_name);
}

void MY_LOG::close() {
    output_close(file_);
    file_ = nullptr;
}

// Closing and reopening truncates the file. A log that has no open file is left alone, so a purge
// does not create one.
void MY_LOG::log_purge() {
    if (!file_) return;
    close();
    ini();
}

// Gives the stream to write to, opening it on first use, or null when the log is off or cannot be
// opened.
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
    // Pushes the text through log_write() at once, so the file and the receiver are current after
    // each call.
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
    // The cast gives the argument the type that "%lld" expects, whatever type int64_t is on the
    // platform.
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
    // The value is passed as text, so the format needs %s and not %d.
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
    // depth may exceed the number of slots, so both limits are tested; two titles A and B give
    // "[Main::A::B]".
    for (int i = 0; i < depth && i < TITLE_SLOTS; ++i) std::fprintf(f, "::%s", titles[i].c_str());
    std::fputs("]\n", f);
    output_flush(f);
}

namespace {
template <typename T>
std::string hex_text(const T* data, size_t n, bool characters) {
    static const char DIGITS[] = "0123456789ABCDEF";
    std::string out = "          0  1  2  3  4  5  6  7  8  9  a  b  c  d  e  f\n";
    out.reserve(out.size() + (n / 16 + 1) * (characters ? 74 : 57));
    for (size_t row = 0; row * 16 < n; ++row) {
        const size_t first = row * 16;
        // The last row may be short: 20 items give one row of 16 and one of 4.
        const size_t cnt = n - first < 16 ? n - first : 16;
        char label[24];
        // The label is the row number, not the offset. Followed by the column digit it gives the
        // index: row 2, column 5 is item 0x25.
        const int len = std::snprintf(label, sizeof label, "%7X ", static_cast<unsigned>(row));
        out.append(label, static_cast<size_t>(len > 0 ? len : 0));
        for (size_t k = 0; k < cnt; ++k) {
            const uint32_t v = data[first + k];
            if (v <= 0xFF) {
                const char two[3] = {' ', DIGITS[v >> 4], DIGITS[v & 0xF]};
                out.append(two, 3);
            } else {  // a word wider than a byte keeps all its digits
                char wide[16];
                const int w = std::snprintf(wide, sizeof wide, " %02X", static_cast<unsigned>(v));
                out.append(wide, static_cast<size_t>(w > 0 ? w : 0));
            }
        }
        if (characters) {
            out += " -- ";
            for (size_t k = 0; k < cnt; ++k) {
                const uint32_t v = data[first + k];
                // Printable ASCII is shown as it is; control codes and larger values become dots.
                out.push_back(v >= 32 && v <= 126 ? static_cast<char>(v) : '.');
            }
        }
        out.push_back('\n');
    }
    return out;
}

// Writes the whole dump in one call and ends it with a blank line. With n of 0 only the column
// heading appears.
template <typename T>
void hex_dump(FILE* f, const T* data, size_t n) {
    if (!f) return;
    std::string text = hex_text(data, n, true);
    text.push_back('\n');
    std::fwrite(text.data(), 1, text.size(), f);
    output_flush(f);
}
}  // namespace

std::string hex_dump_text(const uint8_t* data, size_t n, bool characters) {
    return hex_text(data, n, characters);
}
std::string hex_dump_text(const uint32_t* data, size_t n, bool characters) {
    return hex_text(data, n, characters);
}

void print_hex_to(FILE* f, const uint8_t* data, size_t n) {
    hex_dump(f, data, n);
}
void print_hex_to(FILE* f, const uint32_t* data, size_t n) {
    hex_dump(f, data, n);
}

void MY_LOG::print_hex(const uint8_t* data, size_t n, FILE* f) {
    // Falls back on file_ as it stands, without opening it, so with neither stream nothing is
    // printed.
    hex_dump(f ? f : file_, data, n);
}
void MY_LOG::print_hex(const uint32_t* data, size_t n, FILE* f) {
    hex_dump(f ? f : file_, data, n);
}

}  // namespace MOL
