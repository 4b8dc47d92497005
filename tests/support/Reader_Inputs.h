// Inputs for comparing the readers' fast paths with the walk: edge cases of
// the character machinery and random text drawn from the characters that
// matter to it.
#pragma once

#include <string>
#include <vector>

namespace zevra_test {

struct Reader_Input {
    std::string what;
    std::string bytes;
};

// Comments, blocks nested up to and past the nesting limit, CR/LF runs,
// inputs that end inside a token, and special characters placed at the
// common refill sizes.
std::vector<Reader_Input> edge_inputs();

// n random bytes, weighted towards line ends, comment and block characters,
// blanks, digits, letters of both cases, '#', '=', NUL and 0xFF.
std::string random_text(unsigned seed, size_t n);

}  // namespace zevra_test
