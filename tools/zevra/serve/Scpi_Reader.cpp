/*
 * Cuts a client's byte stream into messages with a state machine that lives across calls, so a
 * message may be split at any byte between two reads. Text collects the line, a qualifying '#'
 * leads through the length digits into the counted data, and After_Block waits for the line feed.
 * Errors are noted in the message under construction and delivered by finish once the line ends,
 * which keeps one reply per faulty line and the order of messages intact.
 */
#include "serve/Scpi_Reader.h"

#include <algorithm>
#include <cstring>

namespace Zevra_Serve {

// For "DATA #" only blanks follow the header, so a block starts; for "DATA 1, #" the '1' is found
// and the '#' stays ordinary text.
bool Scpi_Reader::block_starts_here() const {
    const std::string& t = current_.text;
    if (t.empty() || t[0] == '!' || t[0] == '@' || t[0] == '%') return false;
    const char last = t.back();
    if (last != ' ' && last != '\t') return false;
    // Only one blank run between the header and the block: the block is the
    // first argument.
    const size_t header_end = t.find_first_of(" \t");
    return t.find_first_not_of(" \t", header_end) == std::string::npos;
}

// The first error of a message wins: an oversized block followed by stray text is reported as
// -223, not -161.
void Scpi_Reader::fail(int error, const std::string& text) {
    if (current_.error == 0) {
        current_.error = error;
        current_.error_text = text;
    }
}

// Resets the reader before handing the message out, so the next byte starts a fresh one. A failed
// message loses its block but keeps the text read so far. Blank lines are swallowed, while a block
// of length zero still counts as a message.
void Scpi_Reader::finish(const std::function<void(Scpi_Message&&)>& out) {
    Scpi_Message m = std::move(current_);
    current_ = Scpi_Message{};
    state_ = State::Text;
    skip_reported_ = false;
    if (!m.text.empty() && m.text.back() == '\r') m.text.pop_back();
    if (m.error) {
        m.block.clear();
        m.has_block = false;
    }
    if (m.error || m.has_block || m.text.find_first_not_of(" \t") != std::string::npos)
        out(std::move(m));
}

void Scpi_Reader::feed(const char* data, size_t n, const std::function<void(Scpi_Message&&)>& out) {
    size_t i = 0;
    while (i < n) {
        const char c = data[i];
        switch (state_) {
            case State::Text:
                ++i;
                if (c == '\n') {
                    finish(out);
                } else if (c == '#' && block_starts_here()) {
                    // Tested before the line limit, so a header that fills the line exactly can
                    // still take its block.
                    state_ = State::Block_Digits;
                } else if (current_.text.size() >= line_max_) {
                    fail(-223,
                         "Too much data;line longer than " + std::to_string(line_max_) + " bytes");
                    state_ = State::Skip_Line;
                } else {
                    current_.text.push_back(c);
                }
                break;
            case State::Block_Digits:
                ++i;
                if (c >= '1' && c <= '9') {
                    digits_ = static_cast<unsigned>(c - '0');
                    length_ = 0;
                    state_ = State::Block_Length;
                } else {
                    fail(-161,
                         c == '0' ? "Invalid block data;indefinite-length blocks (#0) are not taken"
                                  : "Invalid block data;'#' is not followed by a digit 1..9");
                    // A line feed here has already been consumed and ends the message now;
                    // skipping on would swallow the following line as well.
                    state_ = c == '\n' ? State::Text : State::Skip_Line;
                    if (c == '\n') finish(out);
                }
                break;
            case State::Block_Length:
                ++i;
                if (c >= '0' && c <= '9') {
                    // With "#3123" the length grows 1, 12, 123 while digits_ falls from 3 to 0.
                    // Nine digits at most cannot overflow 64 bits.
                    length_ = length_ * 10 + static_cast<uint64_t>(c - '0');
                    if (--digits_ == 0) {
                        remaining_ = length_;
                        keep_block_ = length_ <= block_max_;
                        if (!keep_block_)
                            fail(-223, "Too much data;block of " + std::to_string(length_) +
                                           " bytes, at most " + std::to_string(block_max_) +
                                           " are taken");
                        current_.has_block = true;
                        // Memory is reserved only after the limit check, so a declared length
                        // cannot claim more than block_max_.
                        if (keep_block_) current_.block.reserve(static_cast<size_t>(length_));
                        state_ = remaining_ ? State::Block_Data : State::After_Block;
                    }
                } else {
                    fail(-161,
                         "Invalid block data;the block length holds a character that is not a "
                         "digit");
                    state_ = c == '\n' ? State::Text : State::Skip_Line;
                    if (c == '\n') finish(out);
                }
                break;
            case State::Block_Data: {
                // Takes as much as this buffer holds, without looking at the bytes. A block that
                // is too large is counted down the same way but not stored, so its contents are
                // not read as commands.
                const size_t take = static_cast<size_t>(std::min<uint64_t>(remaining_, n - i));
                if (keep_block_) current_.block.append(data + i, take);
                i += take;
                remaining_ -= take;
                if (remaining_ == 0) state_ = State::After_Block;
                break;
            }
            case State::After_Block:
                ++i;
                if (c == '\n') {
                    finish(out);
                } else if (c != '\r' && c != ' ' && c != '\t') {
                    fail(-161,
                         "Invalid block data;text after the block (the block length is wrong?)");
                    state_ = State::Skip_Line;
                }
                break;
            case State::Skip_Line: {
                // The rest of the line is dropped up to its line feed, possibly over several
                // calls; only then does finish report the error.
                const char* end = static_cast<const char*>(std::memchr(data + i, '\n', n - i));
                if (!end) {
                    i = n;
                } else {
                    i = static_cast<size_t>(end - data) + 1;
                    finish(out);
                }
                break;
            }
        }
    }
}

}  // namespace Zevra_Serve
