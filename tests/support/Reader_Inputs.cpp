/*
 * Builds the texts on which two ways of reading the same input are compared. Two functions return
 * fixed tables of named inputs, starting from literal cases and then appending generated ones
 * whose lengths are computed so that a chosen character lands on a chosen offset. The third draws
 * text from a seeded generator. Nothing is shared between calls, so the same call gives the same
 * bytes each time and a failing input can be rebuilt from its name or its seed.
 */
#include "support/Reader_Inputs.h"

#include <cstdio>
#include <random>

namespace zevra_test {

namespace {

// The closing braces come after the line end because the ';' starts a comment that would otherwise
// swallow them. nest(2) gives "a{{x;y", then "z}}b", then "c".
std::string nest(int levels) {
    return "a" + std::string(static_cast<size_t>(levels), '{') + "x;y\nz" +
           std::string(static_cast<size_t>(levels), '}') + "b\nc";
}

}  // namespace

std::vector<Reader_Input> edge_inputs() {
    // An entry with embedded NULs passes its length explicitly, since a string built from a bare
    // literal would end at the first NUL. Here the 12 also takes in the literal's own terminator,
    // so that input ends in two NULs.
    std::vector<Reader_Input> in = {
        {"empty", ""},
        {"one character", "a"},
        {"only a comment character", ";"},
        {"only a block open", "{"},
        {"only a close", "}"},
        {"only CR", "\r"},
        {"only line ends", "\r\n\r\n\n\r"},
        {"comment to the end", "a;xyz"},
        {"comment at the start", ";first\r\nsecond"},
        {"comments on consecutive lines", "a\n;c\n;d\r\n;e\nb"},
        {"comment after a line end run", "a\r\n\r\n;c\r\nb"},
        {"comment character inside a comment", "a;b;c\nd"},
        {"block at the start", "{x}y"},
        {"unclosed block", "a{xyz\nq"},
        {"consecutive blocks", "a{x}{y}{z}b"},
        {"comment hides a close", "a{x;}\n}b"},
        {"open inside a comment", "a;x{\n}b\nc"},
        {"block right after a comment", "a;c\n{x}b"},
        {"comment right after a block", "a{x};c\nb"},
        {"line ends around a block", "a\r\n{x}\r\n\r\nb"},
        {"trailing CR", "a\r"},
        {"trailing CR LF", "a\r\n"},
        {"ends inside a number", "x = -12.5e"},
        {"ends inside a key", "type=3\nhe"},
        {"ends with a sign", "1 -"},
        {"tabs after commas", "a,\tb \t c,\t\td"},
        {"NUL and 0xFF", std::string("a\0;\xff{\0}\xff\r\n\0", 12)},
        {"upper case", "TYPE=5\n#HEX=1\nABC;DEF\nXyZ"},
        {"long line", std::string(300, 'q') + "\n" + std::string(200, '7') + ";c\n"},
        {"close without open", "a}b}c"},
    };
    for (int levels : {2, 255, 256, 257, 300})
        in.push_back({"blocks nested " + std::to_string(levels), nest(levels)});
    // Special characters right before, at and after the refill sizes.
    const std::string specials[] = {";c\r\nx", "\r\n\r\nx", "{x}y", "\r;c\n{y}\rz", "12.5e3 x"};
    // The special text starts at offset size - back. With size 256 and back 1, "\r\n\r\nx" has its
    // CR at offset 255, the last byte of the first 256, and its LF at 256, the first byte of the
    // next.
    for (size_t size : {256u, 1024u, 16384u}) {
        for (size_t back = 0; back <= 3; ++back) {
            for (const std::string& s : specials) {
                std::string bytes(size - back, 'a');
                bytes += s;
                bytes += std::string(5, 'b');
                in.push_back(
                    {"special at " + std::to_string(size) + "-" + std::to_string(back), bytes});
            }
        }
        // Exactly size bytes long, so the end of the input and the boundary coincide.
        in.push_back({"ends at " + std::to_string(size), std::string(size - 2, 'a') + "\r\n"});
        // For 256 the ';' is at offset 252 and the 40 comment bytes fill 253 to 292, so the
        // boundary falls inside the comment.
        in.push_back({"comment across " + std::to_string(size),
                      std::string(size - 4, 'a') + ";" + std::string(40, 'c') + "\nz"});
    }
    return in;
}

std::vector<Reader_Input> line_inputs() {
    // As in the other table, the lengths given with NUL entries must be recounted when their text
    // changes.
    std::vector<Reader_Input> in = {
        {"sample lines", "7FF 1\t; [     0]\n800 0\t; [     1]\n"},
        {"no line end at the end", "7FF 1\n800 0"},
        {"last line a comment", "7FF 1\n; the end"},
        {"last line a comment and its line end", "7FF 1\n; the end\n"},
        {"comment-only lines between", "1\n; a\n;b\r\n\n;c\n2\n"},
        {"comment-only lines after CR", "1\r;c\r;d\r2\r"},
        {"CR alone", "1\r2\r3"},
        {"LF CR", "1\n\r2\n\r"},
        {"CR LF runs", "1\r\n\r\n\r\n2\r\n"},
        {"blank lines", "\n\n1\n\n\n2\n\n"},
        {"separators only", "1\n \t,\n2\n"},
        {"NUL in a line", std::string("1\0 2\n3 4\n", 9)},
        {"NUL as a line", std::string("1\n\0\n2\n", 6)},
        {"NUL after a comment", std::string("1;\0\n\0;\n2", 8)},
        {"0xFF bytes", "\xff\xfe 1\n\xff;\xff\n"},
        {"long lines", std::string(127, 'a') + "\n" + std::string(128, 'b') + "\n" +
                           std::string(1000, 'c') + ";" + std::string(1000, 'd') + "\nz\n"},
        {"line longer than a refill", std::string(20000, '7') + "\n1\n"},
        {"comment longer than a refill", "1;" + std::string(20000, 'c') + "\n2\n"},
        {"comment holding a block open", "1 ;x{y\n}2\n3\n"},
        {"comment-only line holding a block open", "1\n;x{\n}2\n3\n"},
        {"block in a line", "1{x}2\n3\n"},
        {"block across lines", "1{x\ny}2\n3\n"},
        {"block at a line start", "1\n{x}2\n3\n"},
        {"block after a line end run", "1\r\n\r\n{x}2\n3\n"},
        {"block after a comment-only line", "1\n;c\n{x}2\n3\n"},
        {"block holding a comment", "1{x;}\n}2\n3\n"},
        {"comment character in a comment", "1;a;b\n2\n"},
        {"comment right before the line end", "1;\n2;\r\n3"},
        {"close brace alone", "1}\n}2\n"},
        {"upper and lower case", "#TYPE=5\nABC DEF;GHI\nxYz\n"},
        {"header and samples", "#type=5\n#hex=1\n;c\n7ff 1\t; [ 0]\n"},
        {"only comments", ";a\n;b\n"},
        {"comment without a line end", "1\n;c"},
        {"one line and its line end", "1\n"},
    };
    // Lines of 17 bytes (the example generator's), and of 1 to 4 bytes with
    // a comment-only line now and then: with the small refill sizes the
    // comparisons use, a refill falls at every place of a line.
    std::string regular, short_lines;
    for (int i = 0; i < 120; ++i) {
        char line[32];
        // The masks and the padded index hold each line at 17 bytes: i = 1 gives "025 1", a tab,
        // "; [     1]" and LF. As 17 is odd, a refill size that is a power of two drifts through
        // all positions of a line.
        std::snprintf(line, sizeof line, "%03X %01X\t; [%6d]\n", (i * 37) & 0xFFF, i & 7, i);
        regular += line;
        short_lines += std::string(static_cast<size_t>(1 + i % 4), static_cast<char>('0' + i % 10));
        // A multiple of 5 takes the first branch even when it is also a multiple of 3. The next
        // round starts with a digit, so the lone CR never merges with a following LF. For example,
        // i = 3 adds "3333" and CR, and i = 4 adds "4" and LF.
        short_lines += i % 5 == 0 ? "\r\n;c\n" : (i % 3 == 0 ? "\r" : "\n");
    }
    // Every byte but the line ends, the comment and the block characters,
    // sixteen a line: each one delivered as it is, folded or not.
    std::string bytes;
    for (int c = 1; c < 256; ++c) {
        // The closing brace stays in, as no block is open before it.
        if (c == '\r' || c == '\n' || c == ';' || c == '{') continue;
        bytes += static_cast<char>(c);
        // Sixteen bytes and their LF make 17, so the remainder is 16 again after each further
        // sixteen. The 251 bytes kept give 15 full lines and a last one of 11, which gets its LF
        // below.
        if (bytes.size() % 17 == 16) bytes += '\n';
    }
    in.push_back({"every byte", bytes + "\n"});
    in.push_back({"regular lines", regular});
    in.push_back({"short lines", short_lines});
    return in;
}

std::string random_text(unsigned seed, size_t n) {
    static const char ALPHABET[] =
        "\r\n\r\n\n;;{{}}  \t\t,,##==0123456789..+-eExXabcdefABCDEF"
        "ghijklmnopqrstuvwxyzGHIJKLMNOPQRSTUVWXYZ%";
    std::mt19937 rng(seed);
    std::string s;
    s.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        // About one character in 200 is NUL and one in 200 is 0xFF; the others take a second draw
        // from ALPHABET, where repeating a character raises its odds. Adding or reordering draws
        // changes the text of every seed. The size less one keeps the literal's terminator out.
        const unsigned r = rng() % 200;
        if (r == 0)
            s += '\0';
        else if (r == 1)
            s += '\xff';
        else
            s += ALPHABET[rng() % (sizeof ALPHABET - 1)];
    }
    return s;
}

}  // namespace zevra_test
