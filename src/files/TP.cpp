#include "files/TP.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

bool is_letter(int c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The index of the first of p[0 .. n) that is one of the four bytes of
// stops, or n. Sixteen bytes a step where the processor has SSE2.
inline __attribute__((always_inline)) size_t first_of(const unsigned char* p, size_t n,
                                                      const unsigned char (&stops)[4]) {
    size_t i = 0;
#if defined(__SSE2__)
    // Each byte repeated in a 32-bit word: broadcast from a register (a
    // byte broadcast goes through memory and stalls on the store).
    auto repeat = [](unsigned char c) { return _mm_set1_epi32(static_cast<int>(c * 0x01010101u)); };
    const __m128i s0 = repeat(stops[0]), s1 = repeat(stops[1]), s2 = repeat(stops[2]),
                  s3 = repeat(stops[3]);
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i hit =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, s0), _mm_cmpeq_epi8(v, s1)),
                         _mm_or_si128(_mm_cmpeq_epi8(v, s2), _mm_cmpeq_epi8(v, s3)));
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
        if (mask != 0) return i + static_cast<size_t>(__builtin_ctz(mask));
    }
#endif
    for (; i < n; ++i) {
        const unsigned char c = p[i];
        if (c == stops[0] || c == stops[1] || c == stops[2] || c == stops[3]) return i;
    }
    return n;
}

// The bytes of x with A to Z folded to a to z, eight at a time.
uint64_t lower_bytes(uint64_t x) {
    constexpr uint64_t ONES = 0x0101010101010101u, HIGH = 0x8080808080808080u;
    const uint64_t low7 = x & ~HIGH;
    const uint64_t from_a = low7 + (0x80 - 'A') * ONES;      // high bit: at least 'A'
    const uint64_t past_z = low7 + (0x80 - 'Z' - 1) * ONES;  // high bit: past 'Z'
    const uint64_t upper = from_a & ~past_z & ~x & HIGH;
    return x ^ (upper >> 2);  // 0x80 >> 2 is the case bit 0x20
}

// dst[0 .. n) := src[0 .. n) with A to Z folded, writing nothing past n.
void copy_lower(char* dst, const unsigned char* src, size_t n) {
    auto fold = [&](size_t at, size_t width) {
        uint64_t x = 0;
        std::memcpy(&x, src + at, width);
        x = lower_bytes(x);
        std::memcpy(dst + at, &x, width);
    };
    if (n >= 8) {
        for (size_t k = 0; k + 8 <= n; k += 8) fold(k, 8);
        if (n % 8 != 0) fold(n - 8, 8);  // the tail, overlapping what is done
    } else if (n >= 4) {
        fold(0, 4);
        fold(n - 4, 4);
    } else {
        for (size_t k = 0; k < n; ++k) dst[k] = static_cast<char>(lower_bytes(src[k]));
    }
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
        refilled_ = 0;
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
    refilled_ += static_cast<uint64_t>(count);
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

void TP::take_line_walk(char* buf, size_t cap) {
    collect(buf, cap, "\r\n", false);
    if (!END_F) getcc();  // the line end
}

namespace {

// Where a line that starts at b[start] ends, as take_line's walk would
// take it, in a buffer of end bytes: stop, the index of the first
// character it does not deliver, and after, that of the next line's first
// character; comment and block are the rules' characters (-1: none).
enum class Line_Scan { FOUND, WALK, UNDECIDED };

// From the start of a line the walk delivers every character up to the
// first line end, comment or block character; a comment (not at the line's
// first character, which is delivered as data) is stripped up to its line
// end, seeing nothing but a block character on the way; the line end's
// getcc then folds the run of line ends that follows, stripping every
// comment that opens right after one of them. FOUND when all of that lies
// in the buffer, no block character comes up, and the character after the
// last line end starts nothing: then no refill, block or nested strip
// happens and the reader's state after it is plain. WALK otherwise.
Line_Scan scan_line(const unsigned char* b, size_t start, size_t end, int comment_rule,
                    int block_rule, size_t& stop, size_t& after) {
    // A rule's -1 (none) scans as a second LF.
    const unsigned char comment = static_cast<unsigned char>(comment_rule >= 0 ? comment_rule : LF);
    const unsigned char block = static_cast<unsigned char>(block_rule >= 0 ? block_rule : LF);
    const unsigned char line_stops[4] = {CR, LF, comment, block};
    const unsigned char comment_stops[4] = {CR, LF, block, block};
    // The comment at b[at] up to its line end: its line end's index, or end
    // when it reaches beyond the buffer or holds a block character.
    auto comment_end = [&](size_t at) {
        const size_t k = at + 1 + first_of(b + at + 1, end - at - 1, comment_stops);
        return k < end && is_eol(static_cast<char>(b[k])) ? k : end;
    };
    stop = start + first_of(b + start, end - start, line_stops);
    if (stop >= end) return Line_Scan::WALK;
    size_t line_end = stop;
    if (!is_eol(static_cast<char>(b[stop]))) {
        if (stop == start || b[stop] != comment) return Line_Scan::WALK;
        line_end = comment_end(stop);
        if (line_end >= end) return Line_Scan::WALK;
    }
    // The run of line ends, with the comment-only lines inside it.
    after = line_end + 1;
    for (;;) {
        while (after < end && is_eol(static_cast<char>(b[after]))) ++after;
        if (after >= end || b[after] == block) return Line_Scan::WALK;
        if (b[after] != comment) return Line_Scan::FOUND;
        after = comment_end(after);
        if (after >= end) return Line_Scan::WALK;
    }
}

#if defined(__SSE2__)
// scan_line's common case at once: a line that ends, with its comment and
// line ends, inside the 32 bytes at w, from bit masks of where the line
// ends, comment and block characters are. UNDECIDED when the line or its
// comment reaches beyond them or a comment-only line follows.
Line_Scan scan_window(const unsigned char* w, int comment, int block, size_t& stop, size_t& after) {
    const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w));
    const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w + 16));
    auto at = [&](int c) -> uint64_t {
        if (c < 0) return 0;
        const __m128i x = _mm_set1_epi32(static_cast<int>(static_cast<unsigned>(c) * 0x01010101u));
        return static_cast<uint64_t>(
                   static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(lo, x)))) |
               static_cast<uint64_t>(
                   static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(hi, x))))
                   << 16;
    };
    // The bits past bit i of the window.
    auto past = [](unsigned i) { return (~uint64_t{0} << (i + 1)) & 0xFFFFFFFFu; };
    const uint64_t eol = at(CR) | at(LF), cmt = at(comment), blk = at(block);
    const uint64_t any = eol | cmt | blk;
    if (any == 0) return Line_Scan::UNDECIDED;
    const unsigned s = static_cast<unsigned>(__builtin_ctzll(any));
    unsigned line_end = s;
    if (!((eol >> s) & 1)) {
        if (((blk >> s) & 1) || s == 0) return Line_Scan::WALK;
        const uint64_t ends = (eol | blk) & past(s);
        if (ends == 0) return Line_Scan::UNDECIDED;
        line_end = static_cast<unsigned>(__builtin_ctzll(ends));
        if ((blk >> line_end) & 1) return Line_Scan::WALK;
    }
    const uint64_t rest = ~eol & past(line_end);
    if (rest == 0) return Line_Scan::UNDECIDED;
    const unsigned a = static_cast<unsigned>(__builtin_ctzll(rest));
    if ((blk >> a) & 1) return Line_Scan::WALK;
    if ((cmt >> a) & 1) return Line_Scan::UNDECIDED;
    stop = s;
    after = a;
    return Line_Scan::FOUND;
}
#endif

}  // namespace

bool TP::fast_take_line(char* buf, size_t cap) {
    if (END_F || strip_depth_ != 0 || !buffer_ || !(OP_INDX & TP_R) || !(OP_INDX & TP_EOL))
        return false;
    const Fast_Rules r = rules();
    // Scanning the raw bytes for the comment and block characters is only
    // right when folding cannot make or unmake them, and when they are
    // neither line ends nor one another.
    if (eol_code(r.comment) || eol_code(r.block) || (r.comment >= 0 && r.comment == r.block) ||
        (r.lower && (is_letter(r.comment) || is_letter(r.block))))
        return false;
    if (indx < 0 || indx >= count) return false;
    const unsigned char* const b = buffer_;
    const size_t start = static_cast<size_t>(indx), end = static_cast<size_t>(count);
    // next must be what the buffer holds (the case word may have changed
    // since it was derived).
    if (static_cast<char>(b[start]) != raw_next || next != fold(r, raw_next)) return false;
    size_t stop = 0, after = 0;
    Line_Scan found = Line_Scan::UNDECIDED;
#if defined(__SSE2__)
    if (end - start >= 32) {
        found = scan_window(b + start, r.comment, r.block, stop, after);
        stop += start;
        after += start;
    }
#endif
    if (found == Line_Scan::UNDECIDED)
        found = scan_line(b, start, end, r.comment, r.block, stop, after);
    if (found != Line_Scan::FOUND) return false;
    if (buf && cap > 0) {
        const size_t n = std::min(stop - start, cap - 1);
        if (r.lower)
            copy_lower(buf, b + start, n);
        else
            std::memcpy(buf, b + start, n);
        buf[n] = 0;
    }
    raw_current = static_cast<char>(b[after - 1]);
    raw_next = static_cast<char>(b[after]);
    indx = static_cast<int32_t>(after);
    current = LF;
    next = fold(r, raw_next);
    return true;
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
