#include "files/TP.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace MOL {

namespace {

constexpr char CR = '\r';
constexpr char LF = '\n';

// Block stripping nests (an open character inside a block opens an inner
// block that consumes its own close character), and every level costs a few
// stack frames. Real files nest a handful of levels; beyond this depth an
// open character is delivered as data instead of opening a further level.
constexpr int MAX_STRIP_DEPTH = 256;

bool is_eol(char c) {
    return c == CR || c == LF;
}

// A comment or block character that is itself a line end (a rule's -1 is
// none): the line-end and comment shortcuts do not apply then.
bool eol_code(int c) {
    return c == CR || c == LF;
}

bool in_set(char c, const char* set) {
    return set != nullptr && std::memchr(set, c, std::strlen(set)) != nullptr;
}

void report(const char* fmt, const char* text) {
    std::printf(fmt, text);
    std::fflush(stdout);
}

}  // namespace

namespace {
std::atomic<uint64_t> bytes_read_total{0};
}  // namespace

uint64_t TP::bytes_read() {
    return bytes_read_total.load(std::memory_order_relaxed);
}

TP::TP(const char* path, uint32_t mode, int32_t buffer_size) {
    construct(path, mode | TP_NOCMT | TP_EOL, buffer_size, '%', '{', '}');
}

TP::TP(const char* path, uint32_t mode, uint32_t options) {
    construct(path, mode | options, 256, ';', '{', '}');
}

TP::TP(const char* path, uint32_t mode, uint32_t options, int32_t buffer_size) {
    construct(path, mode | options, buffer_size, ';', '{', '}');
}

TP::TP(const char* path, uint32_t mode, uint32_t options, int32_t buffer_size, char comment,
       char bo, char bc) {
    construct(path, mode | options, buffer_size, comment, bo, bc);
}

TP::TP(const std::string& bytes, uint32_t options, int32_t buffer_size, char comment, char bo,
       char bc)
    : memory_(&bytes) {
    construct("<memory>", TP_R | options, buffer_size, comment, bo, bc);
}

TP::~TP() {
    kill();
}

void TP::construct(const char* path, uint32_t op, int32_t buffer_size, char comment, char bo,
                   char bc) {
    OP_INDX = op;
    COMMENT = comment;
    block_open = bo;
    block_close = bc;
    BUFFER_SIZE = buffer_size;
    case_word = 0;
    name_ = path ? path : "";
    buffer_ = buffer_size > 0 ? new (std::nothrow) unsigned char[buffer_size] : nullptr;
    if (!buffer_) {
        std::printf("Error --- %d bytes too much\n\a", buffer_size);
        std::fflush(stdout);
        BUFFER_SIZE = 0;
        END_F = 1;
        return;
    }
    open_file();
}

void TP::open_file() {
    if (OP_INDX & TP_R) {
        memory_at_ = 0;
        if (!memory_) {
            // Opened without waiting (a FIFO's open would wait for a writer);
            // what is not a regular file reads as an input that cannot be
            // opened.
            fd_ = ::open(name_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
            struct stat st;
            if (fd_ >= 0 && (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))) {
                ::close(fd_);
                fd_ = -1;
            }
            if (fd_ >= 0) ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
        }
        if (fd_ < 0 && !memory_) {
            report("ERROR in open TP_R mode file: %s \n\n", name_.c_str());
            // An input that cannot be opened reads as an empty one.
            count = 0;
            indx = BUFFER_SIZE;
            END_F = 1;
            raw_current = LF;
            raw_next = 0;
            derive();
            return;
        }
        count = 0;
        indx = BUFFER_SIZE;
        END_F = 0;
        refill();
        raw_current = LF;
        raw_next = count > 0 ? static_cast<char>(buffer_[0]) : 0;
        derive();
        if (!(OP_INDX & TP_NOCMT)) strip_comment();
        if (OP_INDX & TP_EOL) fold_eol();
    } else if (OP_INDX & TP_W) {
        fd_ = ::open(name_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd_ < 0) {
            int err = errno;
            report("ERROR in open TP_W mode file: %s \n\n", name_.c_str());
            std::printf("TP failed with error %d: %s", err, std::strerror(err));
            std::fflush(stdout);
            indx = 0;
            return;
        }
        indx = 0;
    } else {
        return;
    }
    OP_INDX |= TP_OPENED;
}

inline void TP::refill() {
    ssize_t n;
    if (memory_) {
        n = static_cast<ssize_t>(
            std::min(memory_->size() - memory_at_, static_cast<size_t>(BUFFER_SIZE)));
        std::memcpy(buffer_, memory_->data() + memory_at_, static_cast<size_t>(n));
        memory_at_ += static_cast<size_t>(n);
    } else {
        do {
            n = fd_ >= 0 ? ::read(fd_, buffer_, static_cast<size_t>(BUFFER_SIZE)) : 0;
        } while (n < 0 && errno == EINTR);
    }
    count = n > 0 ? static_cast<int32_t>(n) : 0;
    if (!memory_)
        bytes_read_total.fetch_add(static_cast<uint64_t>(count), std::memory_order_relaxed);
    if (count > 0)
        indx = 0;
    else
        END_F = 1;
}

inline void TP::derive() {
    if (case_word & TP_LOWER) {
        current = lower(raw_current);
        next = lower(raw_next);
    } else {
        current = raw_current;
        next = raw_next;
    }
}

inline void TP::raw_advance() {
    if (!buffer_ || !(OP_INDX & TP_R)) {
        END_F = 1;
        return;
    }
    raw_current = raw_next;
    ++indx;
    if (indx >= count) refill();
    if (!END_F) raw_next = static_cast<char>(buffer_[indx]);
    derive();
}

inline void TP::advance() {
    raw_advance();
    if (!(OP_INDX & TP_NOCMT)) strip_comment();
    if (OP_INDX & TP_BLK) strip_block();
}

int8_t TP::getcc_slow() {
    if (fast_paths() && !END_F) {
        const Fast_Rules r = rules();
        if (!eol_code(r.comment) && !eol_code(r.block) && (fast_line_ends(r) || fast_comment(r)))
            return static_cast<int8_t>(current);
    }
    return getcc_walk();
}

// The current character becomes a line end followed by further line ends:
// the walk would advance over all of them and deliver one LF. Done here when
// the first character after the run lies in the buffer and starts nothing.
bool TP::fast_line_ends(const Fast_Rules& r) {
    if (!r.fold_eol || !is_eol(raw_next) || indx + 1 >= count ||
        !is_eol(static_cast<char>(buffer_[indx + 1])))
        return false;
    int32_t j = indx + 2;
    while (j < count && is_eol(static_cast<char>(buffer_[j]))) ++j;
    if (j >= count) return false;
    const char raw = static_cast<char>(buffer_[j]);
    const char nx = fold(r, raw);
    const int u = static_cast<unsigned char>(nx);
    if (u == r.comment || u == r.block) return false;
    raw_current = static_cast<char>(buffer_[j - 1]);
    raw_next = raw;
    indx = j;
    current = LF;
    next = nx;
    return true;
}

// The character after the one becoming current opens a comment: the walk
// would strip it up to its line end, keeping the current character. Done
// here, outside any other strip, when the line end lies in the buffer and
// no block opens inside the comment.
bool TP::fast_comment(const Fast_Rules& r) {
    if (strip_depth_ != 0 || r.comment < 0 || indx + 1 >= count) return false;
    const char cur = fold(r, raw_next);
    const char first = static_cast<char>(buffer_[indx + 1]);
    if (static_cast<unsigned char>(fold(r, first)) != r.comment) return false;
    if (r.fold_eol && is_eol(cur)) return false;
    int32_t k = indx + 2;
    for (; k < count; ++k) {
        const char b = static_cast<char>(buffer_[k]);
        if (is_eol(b)) break;
        if ((OP_INDX & TP_BLK) && fold(r, b) == block_open) return false;
    }
    if (k >= count) return false;
    // After the comment comes its line end, which starts nothing.
    raw_current = static_cast<char>(buffer_[k - 1]);
    raw_next = static_cast<char>(buffer_[k]);
    indx = k;
    current = cur;
    next = raw_next;
    return true;
}

int8_t TP::getcc_walk() {
    advance();
    if (OP_INDX & TP_EOL) fold_eol();
    return static_cast<int8_t>(current);
}

// Runs one strip: the current character and the options are restored
// afterwards, and line ends are folded while it runs.
template <class Body>
inline void TP::strip_scope(bool in_comment, Body body) {
    const char saved_current = current;
    const uint32_t saved_options = OP_INDX;
    const bool saved_in_comment = strip_in_comment_;
    ++strip_depth_;
    strip_in_comment_ = in_comment;
    OP_INDX |= TP_EOL;
    body();
    OP_INDX = saved_options;
    strip_in_comment_ = saved_in_comment;
    --strip_depth_;
    current = saved_current;
}

inline void TP::strip_comment() {
    if (COMMENT == 0 || next != COMMENT || END_F) return;
    // A comment opened inside a comment ends at the same line end as the
    // outer one, so stripping it again would change nothing: skip the nesting.
    if (strip_in_comment_ || strip_depth_ >= MAX_STRIP_DEPTH) return;
    strip_scope(true, [this] {
        while (!is_eol(next) && !END_F) getcc();
    });
}

inline void TP::strip_block() {
    if (next != block_open || END_F) return;
    if (strip_depth_ >= MAX_STRIP_DEPTH) return;
    strip_scope(false, [this] {
        getcc();  // the open character
        while (next != block_close && !END_F) getcc();
        getcc();  // the close character
    });
}

inline void TP::fold_eol() {
    if (!is_eol(current)) return;
    while (is_eol(next) && !END_F) advance();
    current = LF;
}

void TP::skip_white() {
    while ((next == ',' || next == '\t' || next == ' ' || is_eol(next)) && !END_F) getcc();
}

void TP::skip_tab() {
    while ((next == ' ' || (next == '\t' && current != ',')) && !END_F) getcc();
}

void TP::trash() {
    while (current != LF && !END_F) getcc();
}

// A set of characters as a bit table (a set's terminating NUL is not a
// member).
class TP::Char_Set {
  public:
    explicit Char_Set(const char* set) {
        for (const char* p = set; p && *p; ++p) {
            const unsigned char u = static_cast<unsigned char>(*p);
            bits_[u >> 6] |= uint64_t{1} << (u & 63);
        }
    }
    bool has(char c) const {
        const unsigned char u = static_cast<unsigned char>(c);
        return ((bits_[u >> 6] >> (u & 63)) & 1) != 0;
    }

  private:
    uint64_t bits_[4] = {0, 0, 0, 0};
};

template <class Stop>
size_t TP::fast_run(char* buf, size_t cap, size_t n, size_t limit, Stop stop) {
    const Fast_Rules r = rules();
    const int32_t last = count - 1;
    Position p = position();
    while (p.i < last && n < limit && !stop(p.nx) && fast_advance(r, buffer_, p)) {
        if (buf && n + 1 < cap) buf[n] = p.cur;
        ++n;
    }
    set_position(p);
    return n;
}

size_t TP::collect(char* buf, size_t cap, const char* set, bool accept) {
    if (!fast_paths()) return collect_walk(buf, cap, set, accept);
    const Char_Set members(set);
    size_t n = 0;
    if (!END_F) {
        for (;;) {
            n = fast_run(buf, cap, n, SIZE_MAX,
                         [&members, accept](char c) { return members.has(c) != accept; });
            if (members.has(next) != accept) break;
            getcc();  // a step the fast run left to the walk
            if (buf && n + 1 < cap) buf[n] = current;
            ++n;
            if (END_F) break;
        }
    }
    if (buf && cap > 0) buf[n < cap ? n : cap - 1] = 0;
    return n;
}

size_t TP::collect_walk(char* buf, size_t cap, const char* set, bool accept) {
    size_t n = 0;
    if (!END_F) {
        for (;;) {
            if (in_set(next, set) != accept) break;
            getcc();
            // Past the capacity the text is still consumed, only not stored,
            // so the stream ends up where an uncut copy would leave it.
            if (buf && n + 1 < cap) buf[n] = current;
            ++n;
            if (END_F) break;
        }
    }
    if (buf && cap > 0) buf[n < cap ? n : cap - 1] = 0;
    return n;
}

// A step from raw next c to the byte b after it is a fast step delivering
// fold(c) whenever b is not a line end (under TP_EOL) nor, folded, the
// comment or block-open character, and c is not a line end: so after one
// fast step, every byte up to the first such b is delivered as it is
// (folded), one step each.
void TP::run_breaks(bool (&starts)[256]) const {
    const Fast_Rules r = rules();
    for (int u = 0; u < 256; ++u) {
        const char c = fold(r, static_cast<char>(u));
        const int f = static_cast<unsigned char>(c);
        starts[u] = f == r.comment || f == r.block || (r.fold_eol && is_eol(c));
    }
}

size_t TP::read_runs(const bool (&starts)[256], char* buf, size_t got, size_t n) {
    const Fast_Rules r = rules();
    const unsigned char* const bytes = buffer_;
    const int32_t last = count - 1;
    Position p = position();
    // getcc_slow's shortcuts, for the steps the fast step leaves alone.
    const bool shortcuts = !END_F && !eol_code(r.comment) && !eol_code(r.block);
    while (p.i < last && got < n) {
        if (!fast_advance(r, bytes, p)) {
            if (!shortcuts) break;
            set_position(p);
            if (!fast_line_ends(r) && !fast_comment(r)) return got;
            p = position();
            buf[got++] = p.cur;
            continue;
        }
        buf[got++] = p.cur;
        if (starts[bytes[p.i]]) continue;  // a line end: its step folds it
        // bytes[i .. j-1] are delivered, bytes[i+1 .. j] start nothing.
        const int32_t room =
            static_cast<int32_t>(std::min<size_t>(n - got, static_cast<size_t>(last - p.i)));
        const int32_t stop = p.i + room;
        int32_t j = p.i;
        if (r.lower) {
            while (j < stop && !starts[bytes[j + 1]])
                buf[got++] = lower(static_cast<char>(bytes[j++]));
        } else {
            while (j < stop && !starts[bytes[j + 1]]) buf[got++] = static_cast<char>(bytes[j++]);
        }
        if (j > p.i) {
            p.raw_cur = static_cast<char>(bytes[j - 1]);
            p.raw_nx = static_cast<char>(bytes[j]);
            p.cur = fold(r, p.raw_cur);
            p.nx = fold(r, p.raw_nx);
            p.i = j;
        }
    }
    set_position(p);
    return got;
}

size_t TP::read_chars(char* buf, size_t n) {
    size_t got = 0;
    bool starts[256];
    if (fast_paths()) run_breaks(starts);
    while (got < n && !END_F) {
        if (fast_paths()) got = read_runs(starts, buf, got, n);
        if (got >= n) break;
        getcc();
        buf[got++] = current;
    }
    return got;
}

void TP::getstrz(char* buf, size_t cap, const char* stop_set) {
    collect(buf, cap, stop_set, false);
}

void TP::read_line(char* buf, size_t cap) {
    skip_white();
    getstrz(buf, cap, "\r\n");
}

double TP::operator!() {
    skip_white();
    if (END_F || !in_set(next, "+-.0123456789")) return NO_NUMBER;
    char text[1024];
    if (collect(text, sizeof text, "0123456789.+-eE", true) == 0) return EMPTY_NUMBER;
    char* end = nullptr;
    double value = std::strtod(text, &end);
    // "+", "-", "." and the like hold no number.
    if (end == text) return 0.0;
    return value;
}

void TP::fill_window(std::string& window, size_t n) {
    window.clear();
    for (size_t i = 0; i < n; ++i) {
        // Once the input is exhausted getcc repeats the last byte; a repeat is
        // not part of the file and must not be matched or copied.
        const bool exhausted = END_F != 0;
        getcc();
        if (!exhausted) window.push_back(current);
    }
}

// The fast forms keep the last n characters in a ring and compare it with
// the text only when the newest character is the text's last one.
namespace {

struct Ring {
    explicit Ring(const std::string& window) : chars(window), oldest(0) {}
    // Replaces the oldest character by c; returns the character dropped.
    char slide(char c) {
        const char dropped = chars[oldest];
        chars[oldest] = c;
        if (++oldest == chars.size()) oldest = 0;
        return dropped;
    }
    bool equals(const std::string& text) const {
        const size_t n = chars.size(), head = n - oldest;
        return chars.compare(oldest, head, text, 0, head) == 0 &&
               chars.compare(0, oldest, text, head, oldest) == 0;
    }
    // The characters from the oldest to the newest.
    std::string text() const { return chars.substr(oldest) + chars.substr(0, oldest); }
    std::string chars;
    size_t oldest;
};

}  // namespace

int TP::seek_text(const char* text) {
    const std::string target = text ? text : "";
    if (!fast_paths()) return seek_text_walk(target);
    std::string window;
    fill_window(window, target.size());
    if (window == target) return 1;
    if (window.size() < target.size()) return 0;  // the input is exhausted
    Ring ring(window);
    const char last = target.back();
    while (!END_F) {
        getcc();
        ring.slide(current);
        if (current == last && ring.equals(target)) return 1;
    }
    return 0;
}

int TP::copy_until(const char* text, TP& writer) {
    const std::string target = text ? text : "";
    if (!fast_paths()) return copy_until_walk(target, writer);
    std::string window;
    fill_window(window, target.size());
    if (window == target) return 1;
    if (window.size() < target.size()) {  // the input is exhausted
        for (char c : window) writer.pushout(static_cast<uint8_t>(c));
        return 0;
    }
    Ring ring(window);
    const char last = target.back();
    while (!END_F) {
        getcc();
        writer.pushout(static_cast<uint8_t>(ring.slide(current)));
        if (current == last && ring.equals(target)) return 1;
    }
    for (char c : ring.text()) writer.pushout(static_cast<uint8_t>(c));
    return 0;
}

int TP::seek_text_walk(const std::string& target) {
    std::string window;
    fill_window(window, target.size());
    if (window == target) return 1;
    while (!END_F) {
        window.erase(0, 1);
        getcc();
        window.push_back(current);
        if (window == target) return 1;
    }
    return 0;
}

int TP::copy_until_walk(const std::string& target, TP& writer) {
    std::string window;
    fill_window(window, target.size());
    if (window == target) return 1;
    while (!END_F) {
        writer.pushout(static_cast<uint8_t>(window[0]));
        window.erase(0, 1);
        getcc();
        window.push_back(current);
        if (window == target) return 1;
    }
    for (char c : window) writer.pushout(static_cast<uint8_t>(c));
    return 0;
}

void TP::rewind() {
    if (!(OP_INDX & TP_R)) {
        report("TP ERROR: %s \n\n\a", "rewind --- Read file only");
        return;
    }
    if (!buffer_) {  // released by kill: nothing to read
        END_F = 1;
        return;
    }
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    END_F = 0;
    OP_INDX &= ~TP_OPENED;
    open_file();
}

void TP::kill() {
    delete[] buffer_;
    buffer_ = nullptr;
    name_.clear();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    memory_ = nullptr;
    indx = 0;
    BUFFER_SIZE = 0;
    case_word = 0;
    count = 0;
    END_F = 1;
    OP_INDX &= ~TP_OPENED;
}

void TP::flush_buffer(int32_t n) {
    if (fd_ < 0 || !buffer_) return;
    const unsigned char* p = buffer_;
    size_t left = n > 0 ? static_cast<size_t>(n) : 0;
    while (left > 0) {
        ssize_t w = ::write(fd_, p, left);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;  // write errors after opening are not reported
        p += w;
        left -= static_cast<size_t>(w);
    }
}

void TP::pushout_walk(uint8_t byte) {
    if (!buffer_ || !(OP_INDX & TP_W)) return;
    buffer_[indx++] = byte;
    if (indx >= BUFFER_SIZE) {
        flush_buffer(BUFFER_SIZE);  // discarded when the file could not be created
        indx = 0;
    }
}

int TP::pushstr(const char* text) {
    if (!text) return 0;
    int n = 0;
    for (const char* p = text; *p; ++p, ++n) pushout(static_cast<uint8_t>(*p));
    return n;
}

void TP::close() {
    if (buffer_ && (OP_INDX & TP_W)) flush_buffer(indx);
    kill();
}

}  // namespace MOL
