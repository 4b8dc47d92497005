#include "files/PARA_SETUP.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "files/Fast_Paths.h"
#include "files/Utilities.h"

namespace MOL {

namespace {

constexpr size_t PAIR_WORDS = 65536 / 64;

// Marks in table the pairs of characters that end key (a one-character key:
// any character before it).
void mark_pairs(std::vector<uint64_t>& table, const std::string& key) {
    auto mark = [&table](size_t pair) { table[pair >> 6] |= uint64_t{1} << (pair & 63); };
    const size_t last = static_cast<unsigned char>(key.back());
    if (key.size() >= 2)
        mark(size_t{static_cast<unsigned char>(key[key.size() - 2])} << 8 | last);
    else
        for (size_t before = 0; before < 256; ++before) mark(before << 8 | last);
}

}  // namespace

PARA_KEYS::PARA_KEYS(const std::vector<std::string>& keys)
    : first_(257, 0), pair_ends_(PAIR_WORDS, 0) {
    for (const std::string& k : keys)
        if (std::find(keys_.begin(), keys_.end(), k) == keys_.end()) keys_.push_back(k);
    for (const std::string& k : keys_) longest_ = std::max(longest_, k.size());
    // Counted by last character, then placed.
    for (const std::string& k : keys_)
        if (!k.empty()) ++first_[static_cast<unsigned char>(k.back()) + 1];
    for (size_t c = 1; c < first_.size(); ++c) first_[c] += first_[c - 1];
    ending_.resize(first_.back());
    std::vector<uint32_t> at(first_.begin(), first_.end() - 1);
    for (size_t i = 0; i < keys_.size(); ++i) {
        if (keys_[i].empty()) continue;
        const std::string& k = keys_[i];
        ending_[at[static_cast<unsigned char>(k.back())]++] =
            Ending{static_cast<uint32_t>(i),
                   k.size() >= 2 ? static_cast<unsigned char>(k[k.size() - 2]) : -1};
        mark_pairs(pair_ends_, keys_[i]);
    }
}

size_t PARA_KEYS::index_of(const char* key) const {
    if (!key) return NONE;
    for (size_t i = 0; i < keys_.size(); ++i)
        if (keys_[i] == key) return i;
    return NONE;
}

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
    if (!prefetched_.empty()) {
        const size_t i = keys_->index_of(key);
        if (i != PARA_KEYS::NONE)
            return prefetched_[i].found ? answer(prefetched_[i].rest.c_str(), value, cap) : 0;
    }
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

int PARA_SETUP::get(size_t i, char* value, size_t cap) {
    if (!keys_ || i >= keys_->size() || !reader_.is_open()) return 0;
    if (i < prefetched_.size())
        return prefetched_[i].found ? answer(prefetched_[i].rest.c_str(), value, cap) : 0;
    return get(keys_->key(i).c_str(), value, cap);
}

void PARA_SETUP::prefetch(const std::vector<std::string>& keys) {
    // The keys are made first: the list of an earlier prefetch may be the
    // one in use.
    std::unique_ptr<PARA_KEYS> made(new PARA_KEYS(keys));
    prefetch(*made);
    own_keys_ = std::move(made);
}

void PARA_SETUP::prefetch(const PARA_KEYS& keys) {
    prefetched_.clear();
    keys_ = &keys;
    to_top();
    if (!fast_paths() || !reader_.is_open() || !(reader_.OP_INDX & TP_EOL)) return;
    std::vector<Found> found(keys.size());
    search(keys, found);
    // Keys not found by the end of the input stay at 0. The reader goes back
    // to the top only when a get needs it.
    rewind_pending_ = true;
    prefetched_ = std::move(found);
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
void PARA_SETUP::search(const PARA_KEYS& keys, std::vector<Found>& found) {
    // Found keys still reading their line, each from its place in the block.
    struct Line {
        uint32_t key;
        size_t from;
    };
    std::vector<Line> collecting;
    size_t unresolved = found.size();
    auto start = [&](size_t i, bool at_end, size_t from) {
        found[i].searching = 0;
        if (at_end) {
            --unresolved;  // the key ends with the input: not found
        } else {
            found[i].found = 1;
            collecting.push_back(Line{static_cast<uint32_t>(i), from});
        }
    };
    for (size_t i = 0; i < found.size(); ++i)
        if (keys.key(i).empty()) start(i, reader_.END_F != 0, 0);

    constexpr size_t BLOCK = 65536;
    const size_t longest = keys.longest_;
    // Left uninitialised: only the characters read are looked at.
    std::unique_ptr<char[]> text_buffer(new char[std::max<size_t>(longest, 1) - 1 + BLOCK]);
    char* const text_data = text_buffer.get();
    // The lines being read take the text up to to.
    auto take = [&](size_t to) {
        for (Line& l : collecting) {
            std::string& rest = found[l.key].rest;
            if (to > l.from && rest.size() + 1 < VALUE_SIZE)
                rest.append(text_data + l.from,
                            std::min(to - l.from, VALUE_SIZE - 1 - rest.size()));
            l.from = to;
        }
    };
    auto end_lines = [&] {
        unresolved -= collecting.size();
        collecting.clear();
    };

    // The pairs of characters that end a key still searched, as a bit
    // table: most characters of a text end none and are passed over at once.
    // The list's table serves until a block has found keys and more blocks
    // follow; then a table of the keys still searched is made.
    std::vector<uint64_t> own_pairs;
    const uint64_t* pairs = keys.pair_ends_.data();
    auto ends_pair = [&pairs](size_t before, char c) {
        const size_t pair = before << 8 | static_cast<unsigned char>(c);
        return ((pairs[pair >> 6] >> (pair & 63)) & 1) != 0;
    };
    auto line_end = [](char c) { return c == '\n' || c == '\r'; };
    size_t length = 0;     // characters in text
    size_t delivered = 0;  // characters read before text_data[0]
    bool retired = false;  // a key was found in this block
    while (unresolved > 0 && !reader_.END_F) {
        const size_t keep = std::min(length, longest > 0 ? longest - 1 : 0);
        delivered += length - keep;
        std::memmove(text_data, text_data + length - keep, keep);
        for (Line& l : collecting) l.from = keep;
        length = keep + reader_.read_chars(text_data + keep, BLOCK);
        const bool ended = reader_.END_F != 0;
        size_t before = keep > 0 ? static_cast<unsigned char>(text_data[keep - 1]) : 0;
        for (size_t pos = keep; pos < length; ++pos) {
            // Passes over the characters that end no pair of a key (and,
            // while lines are read, no line).
            if (collecting.empty()) {
                while (pos < length && !ends_pair(before, text_data[pos]))
                    before = static_cast<unsigned char>(text_data[pos++]);
            } else {
                while (pos < length && !ends_pair(before, text_data[pos]) &&
                       !line_end(text_data[pos]))
                    before = static_cast<unsigned char>(text_data[pos++]);
            }
            if (pos == length) break;
            const char c = text_data[pos];
            const size_t before_c = before;  // text_data[pos - 1] where there is one
            before = static_cast<unsigned char>(c);
            if (!collecting.empty() && line_end(c)) {
                take(pos);
                end_lines();
            }
            const size_t u = static_cast<unsigned char>(c);
            for (uint32_t n = keys.first_[u]; n < keys.first_[u + 1]; ++n) {
                const PARA_KEYS::Ending& e = keys.ending_[n];
                // Compared from the end: most candidates part at once.
                if (e.before >= 0 && e.before != static_cast<int32_t>(before_c)) continue;
                const uint32_t i = e.key;
                if (!found[i].searching) continue;
                const std::string& k = keys.key(i);
                bool match = delivered + pos + 1 >= k.size();
                for (size_t j = 2; match && j < k.size(); ++j)
                    match = text_data[pos - j] == k[k.size() - 1 - j];
                if (!match) continue;
                start(i, ended && pos + 1 == length, pos + 1);
                retired = true;
            }
        }
        take(length);
        if (retired && !ended) {
            own_pairs.assign(PAIR_WORDS, 0);
            for (size_t i = 0; i < found.size(); ++i)
                if (found[i].searching && !keys.key(i).empty()) mark_pairs(own_pairs, keys.key(i));
            pairs = own_pairs.data();
        }
        retired = false;
        if (ended) end_lines();  // the lines being read end with the input
    }
}

void PARA_SETUP::kill() {
    prefetched_.clear();
    rewind_pending_ = false;
    reader_.kill();
}

}  // namespace MOL
