// The fast paths of the reader against the walk: the same operations on the
// same bytes must leave both in the same state after every step and return
// the same results, on random inputs and on the inputs that stress the
// machinery (comments, nested blocks up to and past the nesting limit, CR/LF
// runs, inputs ending inside a token, refills falling anywhere).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "files/Fast_Paths.h"
#include "files/TP.h"
#include "support/Reader_Inputs.h"
#include "support/Test_Support.h"

using namespace MOL;
using zevra_test::read_file;
using zevra_test::Scratch_Dir;
using zevra_test::write_file;

namespace {

struct Config {
    uint32_t options;
    bool lower;
    char comment;
};

const Config CONFIGS[] = {
    {TP_BLK | TP_EOL, false, ';'},  // text readers
    {TP_BLK | TP_EOL, true, ';'},   // .uda import pass
    {TP_EOL, false, ';'},
    {TP_BLK, false, ';'},
    {0, false, ';'},
    {TP_NOCMT, false, ';'},  // binary readers
    {TP_NOCMT | TP_EOL, false, '%'},
    {TP_BLK | TP_EOL, false, 0},
};

// Short inputs refill after every few bytes; long ones at the buffer sizes
// the readers use.
const int32_t SHORT_BUFFERS[] = {1, 2, 3, 7, 64, 16384};
const int32_t LONG_BUFFERS[] = {256, 1024, 16384};

void state(std::string& t, const TP& r) {
    char line[96];
    std::snprintf(line, sizeof line, "|c%02X n%02X rc%02X rn%02X i%d k%d e%d\n",
                  static_cast<unsigned char>(r.current), static_cast<unsigned char>(r.next),
                  static_cast<unsigned char>(r.raw_current), static_cast<unsigned char>(r.raw_next),
                  r.indx, r.count, r.END_F);
    t += line;
}

// Runs a script of operations chosen by seed on the file and records every
// result and the reader's state after each step.
std::string run(const std::string& file, const Config& c, int32_t buffer, unsigned seed,
                bool fast) {
    MOL::set_fast_paths(fast);
    std::mt19937 rng(seed);
    std::string t;
    TP r(file.c_str(), TP_R, c.options, buffer, c.comment, '{', '}');
    if (c.lower) r.case_word |= TP_LOWER;
    state(t, r);
    const char* stop_sets[] = {"\r\n", "=\n\r", " \t", ";", "{}", "", "0123456789"};
    const std::string texts[] = {"=", "ab", "\n", "key", "}", "xyz;", "a\nb"};
    int after_end = 0;
    for (int step = 0; step < 200000 && after_end < 6; ++step) {
        if (r.END_F) ++after_end;
        char buf[64];
        const unsigned op = rng() % 17;
        switch (op) {
            case 0:
            case 1:
            case 2:
            case 3:
            case 4:
            case 5:
                t += std::to_string(r.getcc());
                break;
            case 6: {
                const size_t cap = 1 + rng() % sizeof buf;
                r.getstrz(buf, cap, stop_sets[rng() % 7]);
                t += "s" + std::string(buf);
                break;
            }
            case 7:
                r.skip_tab();
                t += "t";
                break;
            case 8:
                r.skip_white();
                t += "w";
                break;
            case 9:
                r.trash();
                t += "h";
                break;
            case 10: {
                char v[40];
                std::snprintf(v, sizeof v, "!%.17g", !r);
                t += v;
                break;
            }
            case 11: {
                const size_t cap = 1 + rng() % sizeof buf;
                r.read_line(buf, cap);
                t += "l" + std::string(buf);
                break;
            }
            case 12:
                t += "k" + std::to_string(r.seek_text(texts[rng() % 7].c_str()));
                break;
            case 13: {
                TP out("copy.out", TP_W, TP_NOCMT, 16);
                t += "u" + std::to_string(r.copy_until(texts[rng() % 7].c_str(), out));
                out.close();
                t += "[" + read_file("copy.out") + "]";
                break;
            }
            case 14:
                if (rng() % 8 == 0) {
                    r.rewind();
                    t += "r";
                }
                break;
            case 15: {
                const size_t n = r.read_chars(buf, rng() % sizeof buf);
                t += "b" + std::string(buf, n);
                break;
            }
            case 16: {
                const size_t cap = rng() % sizeof buf;
                r.take_line(cap ? buf : nullptr, cap);
                t += "n" + std::string(cap ? buf : "");
                break;
            }
            default:
                t += std::to_string(r.getcc());
                break;
        }
        state(t, r);
    }
    r.kill();
    MOL::set_fast_paths(true);
    return t;
}

// The first line where two traces part, for the failure message.
std::string first_difference(const std::string& a, const std::string& b) {
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    const size_t nl = a.rfind('\n', i);
    const size_t from = nl == std::string::npos ? 0 : nl + 1;
    return "fast: " + a.substr(from, 160) + "\nwalk: " + b.substr(from, 160);
}

void compare_on(const std::string& what, const std::string& bytes, unsigned seed) {
    Scratch_Dir dir;
    write_file("in.txt", bytes);
    const bool long_input = bytes.size() > 2000;
    for (const Config& c : CONFIGS) {
        for (int32_t size :
             long_input
                 ? std::vector<int32_t>(std::begin(LONG_BUFFERS), std::end(LONG_BUFFERS))
                 : std::vector<int32_t>(std::begin(SHORT_BUFFERS), std::end(SHORT_BUFFERS))) {
            const std::string fast = run("in.txt", c, size, seed, true);
            const std::string walk = run("in.txt", c, size, seed, false);
            ASSERT_EQ(fast == walk, true)
                << what << ", options " << c.options << (c.lower ? " lower" : "") << ", buffer "
                << size << "\n"
                << first_difference(fast, walk);
        }
    }
}

TEST(TP_Fast_Path, MatchesTheWalkOnEdgeInputs) {
    for (const zevra_test::Reader_Input& in : zevra_test::edge_inputs())
        compare_on(in.what, in.bytes, 7);
}

TEST(TP_Fast_Path, MatchesTheWalkOnRandomInputs) {
    for (unsigned seed = 1; seed <= 24; ++seed)
        compare_on("random input " + std::to_string(seed),
                   zevra_test::random_text(seed, 50 + seed * 37), seed);
}

// Line by line as the .uda import and the other line readers read: the
// line and the reader's state after each take_line, with the fast paths on
// and off, over files that stress every way a line can end, with every
// refill size from 1 to 40 bytes (a refill then falls at every place of a
// line) and the common ones, in the configurations of the readers and in
// ones whose comment character clashes with a letter, the block character
// or a line end.
std::string take_lines(const std::string& bytes, const Config& c, int32_t buffer, size_t cap,
                       bool fast) {
    MOL::Fast_Paths_Scope scope(fast);
    TP r(bytes, c.options, buffer, c.comment, '{', '}');
    if (c.lower) r.case_word |= TP_LOWER;
    std::string t;
    state(t, r);
    std::vector<char> buf(cap + 1, '\x5A');
    for (int lines = 0; !r.END_F && lines < 100000; ++lines) {
        r.take_line(buf.data(), cap);
        // Past the terminator within the capacity nothing may be written.
        const size_t n = cap ? std::strlen(buf.data()) : 0;
        t += "n" + std::string(buf.data(), n) + "#" + std::to_string(n);
        for (size_t k = n + 1; k < buf.size(); ++k)
            if (buf[k] != '\x5A') t += "!wrote past the line";
        state(t, r);
        std::fill(buf.begin(), buf.end(), '\x5A');
    }
    r.kill();
    return t;
}

TEST(TP_Fast_Path, TakeLineMatchesTheWalkOnTrickyFiles) {
    const Config line_configs[] = {
        {TP_BLK | TP_EOL, true, ';'},   // .uda import pass
        {TP_BLK | TP_EOL, false, ';'},  // the other text readers
        {TP_EOL, false, ';'},
        {TP_BLK | TP_EOL, false, 0},
        {TP_NOCMT | TP_EOL, false, '%'},
        {TP_BLK, false, ';'},           // no line-end folding: the walk's
        {TP_BLK | TP_EOL, false, '{'},  // comment and block alike
        {TP_BLK | TP_EOL, true, 'A'},   // a comment that folding hides
        {TP_BLK | TP_EOL, true, 'a'},   // ... and one it makes of A
        {TP_BLK | TP_EOL, false, '\n'},
        {TP_BLK | TP_EOL, false, '\0'},
    };
    std::vector<zevra_test::Reader_Input> inputs = zevra_test::line_inputs();
    // Each again twice over and with lines after it, so that what it holds
    // also comes up with a few dozen bytes after it in the buffer.
    const std::string after = "\n" + std::string(40, 'p') + "\n";
    for (size_t i = 0, n = inputs.size(); i < n; ++i)
        inputs.push_back(
            {inputs[i].what + ", twice and more", inputs[i].bytes + inputs[i].bytes + after});
    for (const auto& in : zevra_test::edge_inputs()) inputs.push_back(in);
    for (const auto& in : inputs) {
        std::vector<int32_t> sizes = {256, 1024, 16384};
        if (in.bytes.size() < 4000)
            for (int32_t size = 1; size <= 40; ++size) sizes.push_back(size);
        for (const Config& c : line_configs) {
            for (int32_t size : sizes) {
                for (size_t cap : {size_t{128}, size_t{5}, size_t{1}, size_t{0}}) {
                    if (cap != 128 && size > 40) continue;
                    const std::string fast = take_lines(in.bytes, c, size, cap, true);
                    const std::string walk = take_lines(in.bytes, c, size, cap, false);
                    ASSERT_EQ(fast == walk, true)
                        << in.what << ", options " << c.options << (c.lower ? " lower" : "")
                        << ", comment " << static_cast<int>(c.comment) << ", buffer " << size
                        << ", line buffer " << cap << "\n"
                        << first_difference(fast, walk);
                }
            }
        }
    }
}

// Text laid out as readers meet it: lines of a few fields with a comment on
// most, a block now and then, CR LF and empty lines, upper and lower case,
// and a comment opening a block.
std::string line_text(unsigned seed, size_t n) {
    std::mt19937 rng(seed);
    static const char* const TAILS[] = {"\n", "\r\n", "\n\n", "\r\n\r\n", "\r"};
    std::string s;
    while (s.size() < n) {
        const unsigned r = rng();
        if (r % 16 == 0) s += "{ block " + std::to_string(r % 1000) + " }";
        s += "Key" + std::to_string(r % 97) + "=" + std::string(r % 7, 'V') + " 0x1F\t";
        if (r % 3 != 0) s += "; comment [" + std::to_string(r % 100000) + "]";
        if (r % 29 == 0) s += " {open";
        s += TAILS[(r >> 8) % 5];
    }
    return s;
}

// Pure reading (what most readers do) over inputs long enough to refill many
// times, with the refill size at the typical buffer sizes: character by
// character, and in blocks of read_chars from one character to more than a
// refill holds.
TEST(TP_Fast_Path, DrainMatchesTheWalkAcrossManyRefills) {
    Scratch_Dir dir;
    std::vector<std::string> inputs;
    for (unsigned seed = 100; seed < 104; ++seed)
        inputs.push_back(zevra_test::random_text(seed, 70000));
    for (unsigned seed = 200; seed < 202; ++seed) inputs.push_back(line_text(seed, 70000));
    for (size_t in = 0; in < inputs.size(); ++in) {
        write_file("in.txt", inputs[in]);
        for (const Config& c : CONFIGS) {
            for (int32_t size : {256, 1024, 16384}) {
                // 0: getcc; then read_chars in blocks of that many characters.
                for (size_t block : {size_t{0}, size_t{13}, size_t{65536}}) {
                    std::string out[2];
                    for (int fast = 0; fast < 2; ++fast) {
                        MOL::set_fast_paths(fast != 0);
                        TP r("in.txt", TP_R, c.options, size, c.comment, '{', '}');
                        if (c.lower) r.case_word |= TP_LOWER;
                        std::vector<char> buf(block);
                        while (!r.END_F) {
                            if (block == 0)
                                out[fast] += static_cast<char>(r.getcc());
                            else
                                out[fast].append(buf.data(), r.read_chars(buf.data(), block));
                            state(out[fast], r);
                        }
                        r.kill();
                    }
                    MOL::set_fast_paths(true);
                    ASSERT_EQ(out[1] == out[0], true)
                        << "input " << in << ", options " << c.options << (c.lower ? " lower" : "")
                        << ", buffer " << size << ", block " << block << "\n"
                        << first_difference(out[1], out[0]);
                }
            }
        }
    }
}

}  // namespace
