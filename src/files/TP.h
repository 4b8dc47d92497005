// TP: the buffered byte reader and writer behind every data file the library
// reads or writes (logs excepted). A reader delivers the file one character at
// a time with one character of look-ahead and can strip comments and brace
// blocks and fold line ends on the way; a writer collects bytes in a buffer.
//
// Reading has two paths that deliver the same stream: the walk, which runs
// every step of the character machinery for each byte, and the fast path,
// which moves one byte at a time through the buffer without the machinery
// whenever that byte can start nothing (no refill, no comment or block
// character coming up, no line end to fold) and hands every other byte to
// the walk. The token operations have fast forms as well. The one fast-path
// switch (files/Fast_Paths.h) turns every reader built on TP over to the
// walk, so that tests and benchmarks can compare the two in one run.
//
// Failures never end the process: a reader whose file cannot be opened prints
// its message and behaves as an empty input (END_F set at once, is_open()
// false); a writer that cannot create its file prints its message and
// discards what it is given. Every copy into a caller's buffer is bounded by
// the capacity the caller passes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "files/Fast_Paths.h"

namespace MOL {

constexpr uint32_t TP_LOWER = 0x40000000;  // case word: fold A-Z to a-z
constexpr uint32_t TP_BLK = 0x2;           // strip {...} blocks
constexpr uint32_t TP_NOCMT = 0x8;         // do not strip comments
constexpr uint32_t TP_EOL = 0x20;          // fold runs of CR/LF into one LF
constexpr uint32_t TP_OPENED = 0x40;       // state: the file has been opened
constexpr uint32_t TP_W = 0x100;           // write mode: create or truncate
constexpr uint32_t TP_R = 0x200;           // read mode: open an existing file

// Which constructor runs depends on the type of the third argument: an int
// (a buffer size, e.g. 16384) picks the first one, which always adds TP_NOCMT
// and TP_EOL - right for writers, wrong for binary readers, whose CR/LF bytes
// it would fold. Binary readers pass options and size: TP(p, TP_R, TP_NOCMT,
// 16384); text readers TP(p, TP_R, TP_BLK | TP_EOL, 16384).
class TP {
  public:
    // path, mode, buffer size: options TP_NOCMT|TP_EOL, comment '%'
    TP(const char* path, uint32_t mode, int32_t buffer_size);
    // path, mode, options: buffer 256, comment ';'
    TP(const char* path, uint32_t mode, uint32_t options);
    // path, mode, options, buffer size: comment ';'
    TP(const char* path, uint32_t mode, uint32_t options, int32_t buffer_size);
    TP(const char* path, uint32_t mode, uint32_t options, int32_t buffer_size, char comment,
       char block_open, char block_close);
    // A reader of bytes in memory (they must outlive the reader): it
    // delivers what a reader of a file holding those bytes delivers.
    TP(const std::string& bytes, uint32_t options, int32_t buffer_size, char comment,
       char block_open, char block_close);
    ~TP();
    TP(const TP&) = delete;
    TP& operator=(const TP&) = delete;

    // True when the file was opened (reader) or created (writer), and for a
    // reader of bytes in memory.
    bool is_open() const { return fd_ >= 0 || memory_ != nullptr; }

    // ---- reading
    int8_t getcc() {
        if (fast_paths() && indx + 1 < count) {
            char cur, nx;
            if (fast_step(rules(), raw_next, static_cast<char>(buffer_[indx + 1]), cur, nx)) {
                raw_current = raw_next;
                raw_next = static_cast<char>(buffer_[indx + 1]);
                ++indx;
                current = cur;
                next = nx;
                return static_cast<int8_t>(cur);
            }
        }
        return getcc_slow();
    }
    // One step of the full character machinery (what getcc does for every
    // byte with the fast paths off).
    int8_t getcc_walk();
    // Copies into buf (capacity cap, including the terminating NUL) until the
    // next character is in stop_set or the input ends; longer text is
    // consumed but cut at cap-1 characters.
    void getstrz(char* buf, size_t cap, const char* stop_set);
    void skip_tab();
    void skip_white();
    void trash();
    double operator!();
    // Delivers up to n characters into buf as n calls of getcc would,
    // stopping after the one that sets END_F; returns how many. (No
    // terminating NUL.)
    size_t read_chars(char* buf, size_t n);
    // Rest of the line after skipping blanks and line ends (bounded).
    void read_line(char* buf, size_t cap);
    // What getstrz(buf, cap, "\r\n") and then, unless the input has ended,
    // one getcc do: the rest of the line into buf (bounded) and its line
    // end consumed (under TP_EOL with the empty and comment-only lines
    // after it). The fast form finds the line's end, its comment and the
    // lines after it in the buffer by a scan of whole blocks of bytes.
    void take_line(char* buf, size_t cap) {
        if (!(fast_paths() && fast_take_line(buf, cap))) take_line_walk(buf, cap);
    }
    template <size_t N>
    TP& operator>>(char (&buf)[N]) {
        read_line(buf, N);
        return *this;
    }
    int seek_text(const char* text);
    int copy_until(const char* text, TP& writer);
    void rewind();
    void kill();

    // ---- writing
    void pushout(uint8_t byte) {
        if (indx + 1 < BUFFER_SIZE && buffer_ && (OP_INDX & TP_W))
            buffer_[indx++] = byte;
        else
            pushout_walk(byte);
    }
    int pushstr(const char* text);
    void close();

    // Value returned by ! when no number starts at the current position, and
    // when nothing could be collected. A collected text that holds no number
    // ("+", "-", ".") reads as 0.
    static constexpr double NO_NUMBER = -1.23456789e123;
    static constexpr double EMPTY_NUMBER = -1.23e-121;

    // Fields callers read (and, for the case word, set) directly.
    uint32_t case_word = 0;
    uint32_t OP_INDX = 0;
    char COMMENT = 0;
    char block_open = '{';
    char block_close = '}';
    char current = '\n';
    char next = 0;
    char raw_current = '\n';
    char raw_next = 0;
    int32_t indx = 0;
    uint8_t END_F = 0;
    int32_t BUFFER_SIZE = 0;
    int32_t count = 0;
    const std::string& name() const { return name_; }

    // How far into its input a reader is: the offset of the raw next
    // character (the input's length once it is exhausted).
    uint64_t offset() const {
        return END_F ? refilled_ : refilled_ - static_cast<uint64_t>(count - indx);
    }

    // Bytes every reader of the process has read from its file so far: a
    // file read twice counts twice.
    static uint64_t bytes_read();

  private:
    // What decides whether a byte can take the fast path.
    struct Fast_Rules {
        bool lower;     // TP_LOWER
        int comment;    // the comment character, -1 when comments are kept
        int block;      // the block-open character, -1 when blocks are kept
        bool fold_eol;  // TP_EOL
    };
    Fast_Rules rules() const {
        return {(case_word & TP_LOWER) != 0,
                (COMMENT != 0 && !(OP_INDX & TP_NOCMT)) ? static_cast<unsigned char>(COMMENT) : -1,
                (OP_INDX & TP_BLK) ? static_cast<unsigned char>(block_open) : -1,
                (OP_INDX & TP_EOL) != 0};
    }
    // A raw character as the reader delivers it (folded to lower case under
    // TP_LOWER).
    static char fold(const Fast_Rules& r, char c) { return r.lower ? lower(c) : c; }
    // One fast step from raw next c and the byte b after it: the character
    // delivered and the new next, or false when the step needs the walk (b
    // starts a comment or a block, or a line end is followed by another).
    static bool fast_step(const Fast_Rules& r, char c, char b, char& cur, char& nx) {
        cur = fold(r, c);
        nx = fold(r, b);
        const int u = static_cast<unsigned char>(nx);
        if (u == r.comment || u == r.block) return false;
        if (r.fold_eol && (cur == '\r' || cur == '\n')) {
            if (nx == '\r' || nx == '\n') return false;
            cur = '\n';  // a single line end folds to one LF
        }
        return true;
    }
    // The reader's position, which the runs keep in a local: stores into a
    // caller's buffer could otherwise alias it and force a reload on every
    // character.
    struct Position {
        int32_t i;
        char raw_cur, raw_nx, cur, nx;
    };
    Position position() const { return {indx, raw_current, raw_next, current, next}; }
    void set_position(const Position& p) {
        indx = p.i;
        raw_current = p.raw_cur;
        raw_next = p.raw_nx;
        current = p.cur;
        next = p.nx;
    }
    // One fast step of p over the buffer bytes, or false (p unchanged) when
    // the step needs more.
    static bool fast_advance(const Fast_Rules& r, const unsigned char* bytes, Position& p) {
        char c, x;
        if (!fast_step(r, p.raw_nx, static_cast<char>(bytes[p.i + 1]), c, x)) return false;
        p.raw_cur = p.raw_nx;
        p.raw_nx = static_cast<char>(bytes[++p.i]);
        p.cur = c;
        p.nx = x;
        return true;
    }
    class Char_Set;
    // Fast steps until stop(next) holds or limit characters are consumed,
    // storing the delivered characters as collect does (the n-th at buf[n]
    // while n + 1 < cap); stops before a step that needs the walk. Returns
    // the new number of characters consumed.
    template <class Stop>
    size_t fast_run(char* buf, size_t cap, size_t n, size_t limit, Stop stop);
    // read_chars' fast form: fast steps as fast_run takes them, and after
    // each one the bytes up to the next one that could start anything
    // (marked in starts by run_breaks) copied as a run. Returns the new
    // number of characters delivered.
    void run_breaks(bool (&starts)[256]) const;
    size_t read_runs(const bool (&starts)[256], char* buf, size_t got, size_t n);
    // A step the simple fast step leaves alone: a run of line ends, or a
    // comment coming up, handled at once when it ends inside the buffer;
    // anything else goes to the walk.
    int8_t getcc_slow();
    bool fast_line_ends(const Fast_Rules& r);
    // take_line's fast form: false (nothing changed) when the line, its
    // line end and the next line's first character do not all lie in the
    // buffer, or a block or anything else the walk must see comes first.
    bool fast_take_line(char* buf, size_t cap);
    void take_line_walk(char* buf, size_t cap);
    bool fast_comment(const Fast_Rules& r);
    static char lower(char c) {
        return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    void pushout_walk(uint8_t byte);
    // The token operations as the walk runs them.
    size_t collect_walk(char* buf, size_t cap, const char* set, bool accept);
    int seek_text_walk(const std::string& target);
    int copy_until_walk(const std::string& target, TP& writer);
    void construct(const char* path, uint32_t op, int32_t buffer_size, char comment, char bo,
                   char bc);
    void open_file();
    void refill();
    void raw_advance();
    void advance();
    void derive();
    void strip_comment();
    void strip_block();
    template <class Body>
    void strip_scope(bool in_comment, Body body);
    void fold_eol();
    void flush_buffer(int32_t n);
    // The getstrz loop: copies while next is (accept) or is not (!accept) in
    // set; returns the number of characters consumed (may exceed cap-1).
    size_t collect(char* buf, size_t cap, const char* set, bool accept);
    // Reads n characters into window, leaving out the repeats getcc delivers
    // once the input is exhausted.
    void fill_window(std::string& window, size_t n);

    std::string name_;
    unsigned char* buffer_ = nullptr;
    int fd_ = -1;
    // The bytes of a reader in memory (nullptr for a file) and how far
    // they have been read.
    const std::string* memory_ = nullptr;
    size_t memory_at_ = 0;
    uint64_t refilled_ = 0;          // bytes the refills have placed in the buffer
    int strip_depth_ = 0;            // nesting of comment/block stripping
    bool strip_in_comment_ = false;  // innermost active strip is a comment
};

}  // namespace MOL
