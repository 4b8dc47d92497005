// The byte stream of one client cut into program messages: lines ending in a
// line feed, each possibly carrying one IEEE 488.2 definite-length block
// (`#<n><length><bytes>`) whose bytes may hold anything, line feeds
// included. Everything it keeps is bounded: a line longer than the line
// limit, or a block longer than the block limit, is read on and dropped (the
// stream stays in step with what the client sends) and reported as an error
// message instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace Zevra_Serve {

struct Scpi_Message {
    std::string text;        // the line without its line feed (and a carriage return before it)
    bool has_block = false;  // a block followed the header
    std::string block;       // its bytes
    int error = 0;           // 0, or the SCPI error number of a message that was dropped
    std::string error_text;  // what was wrong with it
};

class Scpi_Reader {
  public:
    Scpi_Reader(size_t line_max, size_t block_max) : line_max_(line_max), block_max_(block_max) {}

    // Takes n bytes of the stream; every message they complete goes to out,
    // in order.
    void feed(const char* data, size_t n, const std::function<void(Scpi_Message&&)>& out);
    // True while a message is under way (part of a line or of a block).
    bool in_message() const { return state_ != State::Text || !current_.text.empty(); }
    // True while the bytes of a block are being read.
    bool in_block() const { return state_ == State::Block_Data; }

  private:
    enum class State { Text, Block_Digits, Block_Length, Block_Data, After_Block, Skip_Line };
    // The header seen so far takes a block at this '#': it follows the
    // header and a blank, on a line that is not a module line.
    bool block_starts_here() const;
    void fail(int error, const std::string& text);
    void finish(const std::function<void(Scpi_Message&&)>& out);

    size_t line_max_, block_max_;
    State state_ = State::Text;
    Scpi_Message current_;
    unsigned digits_ = 0;     // length digits still to come
    uint64_t length_ = 0;     // declared block length
    uint64_t remaining_ = 0;  // block bytes still to come
    bool keep_block_ = true;  // false: the block is read on and dropped
    bool skip_reported_ = false;
};

}  // namespace Zevra_Serve
