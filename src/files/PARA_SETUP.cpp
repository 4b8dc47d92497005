#include "files/PARA_SETUP.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "files/Fast_Paths.h"
#include "files/Utilities.h"

namespace MOL {

PARA_SETUP::PARA_SETUP(const char* file)
    : reader_(file, TP_R, TP_BLK | TP_EOL, 16384, ';', '{', '}') {}

// The value is what follows the blanks, tabs and equals signs after the key.
int PARA_SETUP::answer(const char* rest, char* value, size_t cap) const {
    const char* p = rest;
    while (*p == ' ' || *p == '\t' || *p == '=') ++p;
    if (value && cap > 0) bounded_copy(value, cap, p);
    return 1;
}

void PARA_SETUP::to_top() {
    if (rewind_pending_) reader_.rewind();
    rewind_pending_ = false;
}

int PARA_SETUP::get(const char* key, char* value, size_t cap) {
    // A file that could not be opened holds no key; rewinding it would only
    // repeat the open failure.
    if (!reader_.is_open() || !key) return 0;
    for (const Found& f : prefetched_)
        if (f.key == key) return f.found ? answer(f.rest.c_str(), value, cap) : 0;
    to_top();
    reader_.seek_text(key);
    // Also when the key's last character is the file's last byte.
    if (reader_.END_F) {
        reader_.rewind();
        return 0;
    }
    char rest[VALUE_SIZE];
    reader_.getstrz(rest, sizeof rest, "\r\n");
    reader_.rewind();
    return answer(rest, value, cap);
}

// One pass over the stripped text, read in blocks. After each character,
// the keys that end in it and are not found yet are compared with the text
// before it (a block keeps the last characters of the one before, as many as
// the longest key needs). A key found before the end of the input then
// collects the rest of its line while the search goes on (a key may occur
// inside another one's value): get's getstrz with the stop set CR LF stops
// where the next character is a line end, and with line ends folded that is
// exactly where the character delivered next is an LF. The rest is cut at
// VALUE_SIZE - 1 characters, as get's buffer cuts it.
void PARA_SETUP::prefetch(const std::vector<std::string>& keys) {
    prefetched_.clear();
    to_top();
    if (!fast_paths() || !reader_.is_open() || !(reader_.OP_INDX & TP_EOL)) return;
    std::vector<Found> found;
    for (const std::string& k : keys) {
        bool seen = false;
        for (const Found& f : found) seen = seen || f.key == k;
        if (!seen) found.push_back(Found{k, 0, {}});
    }
    size_t longest = 0;
    for (const Found& f : found) longest = std::max(longest, f.key.size());

    std::vector<std::vector<size_t>> ending_in(256);  // keys still searched, by last character
    std::vector<size_t> collecting;                   // found keys still reading their line
    size_t unresolved = found.size();
    auto start = [&](size_t i, bool at_end) {
        if (at_end) {
            --unresolved;  // the key ends with the input: not found
        } else {
            found[i].found = 1;
            collecting.push_back(i);
        }
    };
    for (size_t i = 0; i < found.size(); ++i) {
        if (found[i].key.empty())
            start(i, reader_.END_F != 0);
        else
            ending_in[static_cast<unsigned char>(found[i].key.back())].push_back(i);
    }
    auto end_lines = [&] {
        unresolved -= collecting.size();
        collecting.clear();
    };

    // The pairs of characters that end a key still searched (a one-character
    // key: any character before it), as a bit table: most characters of a
    // text end none and are passed over at once.
    std::vector<uint64_t> pair_ends(65536 / 64, 0);
    auto mark_pairs = [&] {
        std::fill(pair_ends.begin(), pair_ends.end(), 0);
        auto mark = [&pair_ends](size_t pair) {
            pair_ends[pair >> 6] |= uint64_t{1} << (pair & 63);
        };
        for (size_t last = 0; last < 256; ++last) {
            for (size_t i : ending_in[last]) {
                const std::string& k = found[i].key;
                if (k.size() >= 2)
                    mark(size_t{static_cast<unsigned char>(k[k.size() - 2])} << 8 | last);
                else
                    for (size_t before = 0; before < 256; ++before) mark(before << 8 | last);
            }
        }
    };
    mark_pairs();
    constexpr size_t BLOCK = 65536;
    // Left uninitialised: only the characters read are looked at.
    std::unique_ptr<char[]> text_buffer(new char[std::max<size_t>(longest, 1) - 1 + BLOCK]);
    char* const text_data = text_buffer.get();
    size_t length = 0;     // characters in text
    size_t delivered = 0;  // characters read before text_data[0]
    bool retired = false;  // a key was found in this block
    auto ends_pair = [&pair_ends](size_t before, char c) {
        const size_t pair = before << 8 | static_cast<unsigned char>(c);
        return ((pair_ends[pair >> 6] >> (pair & 63)) & 1) != 0;
    };
    while (unresolved > 0 && !reader_.END_F) {
        const size_t keep = std::min(length, longest > 0 ? longest - 1 : 0);
        delivered += length - keep;
        std::memmove(text_data, text_data + length - keep, keep);
        length = keep + reader_.read_chars(text_data + keep, BLOCK);
        const bool ended = reader_.END_F != 0;
        size_t before = keep > 0 ? static_cast<unsigned char>(text_data[keep - 1]) : 0;
        for (size_t pos = keep; pos < length; ++pos) {
            if (collecting.empty()) {
                // Passes over the characters that end no pair of a key.
                while (pos < length && !ends_pair(before, text_data[pos]))
                    before = static_cast<unsigned char>(text_data[pos++]);
                if (pos == length) break;
            }
            const char c = text_data[pos];
            before = static_cast<unsigned char>(c);
            if (!collecting.empty()) {
                if (c == '\n' || c == '\r') {
                    end_lines();
                } else {
                    for (size_t i : collecting)
                        if (found[i].rest.size() + 1 < VALUE_SIZE) found[i].rest += c;
                }
            }
            std::vector<size_t>& candidates = ending_in[static_cast<unsigned char>(c)];
            for (size_t n = 0; n < candidates.size();) {
                const size_t i = candidates[n];
                const std::string& k = found[i].key;
                // Compared from the end: most candidates part at once.
                bool match = delivered + pos + 1 >= k.size();
                for (size_t j = 1; match && j < k.size(); ++j)
                    match = text_data[pos - j] == k[k.size() - 1 - j];
                if (!match) {
                    ++n;
                    continue;
                }
                candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(n));
                start(i, ended && pos + 1 == length);
                retired = true;
            }
        }
        if (retired) mark_pairs();
        retired = false;
        if (ended) end_lines();  // the lines being read end with the input
    }
    // Keys not found by the end of the input stay at 0. The reader goes back
    // to the top only when a get needs it.
    rewind_pending_ = true;
    prefetched_ = std::move(found);
}

void PARA_SETUP::kill() {
    prefetched_.clear();
    rewind_pending_ = false;
    reader_.kill();
}

}  // namespace MOL
