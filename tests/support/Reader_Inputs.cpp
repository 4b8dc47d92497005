#include "support/Reader_Inputs.h"

#include <random>

namespace zevra_test {

namespace {

std::string nest(int levels) {
    return "a" + std::string(static_cast<size_t>(levels), '{') + "x;y\nz" +
           std::string(static_cast<size_t>(levels), '}') + "b\nc";
}

}  // namespace

std::vector<Reader_Input> edge_inputs() {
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
        in.push_back({"ends at " + std::to_string(size), std::string(size - 2, 'a') + "\r\n"});
        in.push_back({"comment across " + std::to_string(size),
                      std::string(size - 4, 'a') + ";" + std::string(40, 'c') + "\nz"});
    }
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
