#include "files/PARA_SETUP.h"

#include <algorithm>
#include <cstring>

#include "files/Utilities.h"

namespace MOL {

PARA_SETUP::PARA_SETUP(const char* file) : reader_(file, TP_R, TP_BLK | TP_EOL, 16384, ';', '{', '}') {}

// The value is what follows the blanks, tabs and equals signs after the key.
int PARA_SETUP::answer(const char* rest, char* value, size_t cap) const {
    const char* p = rest;
    while (*p == ' ' || *p == '\t' || *p == '=') ++p;
    if (value && cap > 0) bounded_copy(value, cap, p);
    return 1;
}

int PARA_SETUP::get(const char* key, char* value, size_t cap) {
    // A file that could not be opened holds no key; rewinding it would only
    // repeat the open failure.
    if (!reader_.is_open() || !key) return 0;
    for (const Found& f : prefetched_)
        if (f.key == key) return f.found ? answer(f.rest.c_str(), value, cap) : 0;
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

// One pass over the stripped text. The last characters read are kept in a
// ring as long as the longest key; after each character, the keys that end
// in it and are not found yet are compared with the ring. A key found before
// the end of the input then collects the rest of its line (as getstrz with
// the stop set CR LF would, cut at VALUE_SIZE - 1 characters) while the
// search goes on: a key may occur inside another one's value.
void PARA_SETUP::prefetch(const std::vector<std::string>& keys) {
    prefetched_.clear();
    if (!TP::fast_paths() || !reader_.is_open()) return;
    std::vector<Found> found;
    for (const std::string& k : keys) {
        bool seen = false;
        for (const Found& f : found) seen = seen || f.key == k;
        if (!seen) found.push_back(Found{k, 0, {}});
    }
    size_t longest = 0;
    for (const Found& f : found) longest = std::max(longest, f.key.size());
    size_t ring_size = 1;
    while (ring_size < longest) ring_size <<= 1;
    std::string ring(ring_size, '\0');
    const size_t mask = ring_size - 1;

    // Keys by their last character; searching[i] while key i is not found.
    std::vector<std::vector<size_t>> ending_in(256);
    std::vector<size_t> collecting;  // found keys still reading their line
    size_t unresolved = found.size();
    auto start = [&](size_t i) {
        if (reader_.END_F) {
            found[i].found = 0;  // the key ends with the input
            --unresolved;
        } else {
            found[i].found = 1;
            collecting.push_back(i);
        }
    };
    std::vector<bool> searching(found.size(), true);
    for (size_t i = 0; i < found.size(); ++i) {
        if (found[i].key.empty()) {
            searching[i] = false;
            start(i);
        } else {
            ending_in[static_cast<unsigned char>(found[i].key.back())].push_back(i);
        }
    }
    auto end_lines = [&] {
        unresolved -= collecting.size();
        collecting.clear();
    };

    size_t read = 0;  // characters delivered
    for (;;) {
        if (!collecting.empty() && (reader_.next == '\r' || reader_.next == '\n')) end_lines();
        if (unresolved == 0 || reader_.END_F) break;
        reader_.getcc();
        const char c = reader_.current;
        ring[read & mask] = c;
        ++read;
        for (size_t i : collecting)
            if (found[i].rest.size() + 1 < VALUE_SIZE) found[i].rest += c;
        for (size_t i : ending_in[static_cast<unsigned char>(c)]) {
            if (!searching[i]) continue;
            const std::string& k = found[i].key;
            if (read < k.size()) continue;
            bool match = true;
            for (size_t j = 0; match && j < k.size(); ++j)
                match = ring[(read - k.size() + j) & mask] == k[j];
            if (!match) continue;
            searching[i] = false;
            start(i);
        }
    }
    // Keys not found by the end of the input stay at 0.
    reader_.rewind();
    prefetched_ = std::move(found);
}

void PARA_SETUP::kill() {
    prefetched_.clear();
    reader_.kill();
}

}  // namespace MOL
