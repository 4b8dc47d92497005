/*
 * Keeps a table of open output files, keyed by their FILE pointer, and turns failed opens, writes,
 * flushes and closes into one kept message and a count. output_open enters a file, the write and
 * flush calls look it up when they fail, and output_close takes it out again. The table, message
 * and count share one mutex. The file operations themselves run outside that lock, with errno
 * copied before the lock is taken.
 */
#include "log/Output_Check.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace MOL {

namespace {

struct Output {
    std::string path;
    // Held as a pointer, not a copy, so the text passed to output_open must stay valid until the
    // entry is gone; a string literal does.
    const char* what = "";
    bool failed = false;
};

std::string write_failure(const Output& o, int error) {
    return std::string("cannot write the ") + o.what + " " + o.path + ": " +
           (error ? std::strerror(error) : "write error");
}

struct Registry {
    std::mutex m;
    std::unordered_map<FILE*, Output> files;
    std::string first;
    uint32_t count = 0;

    // Called with m held.
    void fail(const std::string& text) {
        // The message is stored only when the count leaves zero, so the two must be reset
        // together.
        if (count++ == 0) first = text;
    }
    void fail(FILE* f, int error) {
        auto it = files.find(f);
        // A file that is not in the table is neither counted nor reported.
        if (it == files.end()) return;
        if (it->second.failed) {
            ++count;
            return;
        }
        it->second.failed = true;
        fail(write_failure(it->second, error));
    }
};

// Never destroyed: files closed during static destruction still find it.
Registry& registry() {
    static Registry* r = new Registry;
    return *r;
}

}  // namespace

namespace {
Output_Opener g_opener = nullptr;
}

void output_set_opener(Output_Opener opener) {
    g_opener = opener;
}

FILE* output_open(const std::string& path, const char* mode, const char* what) {
    // Cleared first, so that an opener that returns nullptr without setting errno gives "refused"
    // and not the text of some older error.
    errno = 0;
    FILE* f = g_opener ? g_opener(path, mode, what) : std::fopen(path.c_str(), mode);
    const int error = errno;
    Registry& r = registry();
    std::lock_guard<std::mutex> l(r.m);
    if (!f) {
        r.fail(std::string("cannot open the ") + what + " " + path + ": " +
               (error ? std::strerror(error) : "refused"));
        return nullptr;
    }
    // Assigning replaces an entry left under the same pointer value, so a newly opened file starts
    // as not failed.
    r.files[f] = Output{path, what, false};
    return f;
}

void output_refused(const std::string& path, const char* what, const char* reason) {
    Registry& r = registry();
    std::lock_guard<std::mutex> l(r.m);
    r.fail(std::string("cannot open the ") + what + " " + path + ": " + reason);
}

bool output_write(FILE* f, const void* data, size_t n) {
    if (!f) return false;
    if (n == 0 || std::fwrite(data, 1, n, f) == n) return true;
    const int error = errno;
    Registry& r = registry();
    std::lock_guard<std::mutex> l(r.m);
    r.fail(f, error);
    return false;
}

bool output_flush(FILE* f) {
    if (!f) return false;
    errno = 0;
    // Buffered bytes can fail long after fwrite accepted them. The stream's error flag stays set,
    // so ferror also catches an earlier failure when the flush itself succeeds.
    const bool ok = std::fflush(f) == 0 && !std::ferror(f);
    if (ok) return true;
    const int error = errno;
    std::clearerr(f);  // reported now; a later failure is counted on its own
    Registry& r = registry();
    std::lock_guard<std::mutex> l(r.m);
    r.fail(f, error);
    return false;
}

bool output_close(FILE* f) {
    if (!f) return true;
    const bool flushed = output_flush(f);
    Registry& r = registry();
    Output entry;
    bool known = false;
    {
        // The entry goes before fclose: once the stream is closed, another thread's open may get
        // the same pointer value, and a later erase would remove that file's entry.
        std::lock_guard<std::mutex> l(r.m);
        auto it = r.files.find(f);
        if (it != r.files.end()) {
            entry = it->second;
            known = true;
            r.files.erase(it);
        }
    }
    errno = 0;
    if (std::fclose(f) == 0) return flushed;
    const int error = errno;
    std::lock_guard<std::mutex> l(r.m);
    // The entry is already erased, so Registry::fail cannot find it by pointer and its rule is
    // repeated on the copy. The copy was made after the flush: if that flush failed, a failing
    // close adds to the count only.
    if (known && entry.failed)
        ++r.count;
    else if (known)
        r.fail(write_failure(entry, error));
    return false;
}

bool output_failed(FILE* f) {
    Registry& r = registry();
    std::lock_guard<std::mutex> l(r.m);
    auto it = r.files.find(f);
    return it != r.files.end() && it->second.failed;
}

std::string output_error() {
    Registry& r = registry();
    std::lock_guard<std::mutex> l(r.m);
    return r.first;
}

uint32_t output_error_count() {
    Registry& r = registry();
    std::lock_guard<std::mutex> l(r.m);
    return r.count;
}

void output_errors_clear() {
    Registry& r = registry();
    std::lock_guard<std::mutex> l(r.m);
    r.first.clear();
    r.count = 0;
}

}  // namespace MOL
