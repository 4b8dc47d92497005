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

// Files read line by line as the text readers read them: every way a line
// can end (LF, CR alone, CR LF, LF CR, runs of them, the end of the input),
// comment-only and blank lines, comments holding block characters, blocks
// within and across lines, NUL and 0xFF bytes, lines longer than a line
// buffer and than a refill, upper case, and runs of lines laid so that a
// refill falls at every place of a line.
std::vector<Reader_Input> line_inputs();

// n random bytes, weighted towards line ends, comment and block characters,
// blanks, digits, letters of both cases, '#', '=', NUL and 0xFF.
std::string random_text(unsigned seed, size_t n);

}  // namespace zevra_test
