// The reStructuredText pieces of the generated guide pages (zevra
// --guide-reference and zevra_guide_gen).
#pragma once

#include <sstream>
#include <string>

namespace zevra_cli {

// A title over its underline of the same length, and a blank line.
inline std::string rst_title(const std::string& title, char underline) {
    return title + "\n" + std::string(title.size(), underline) + "\n\n";
}

// Every line of text after pad; blank lines stay empty.
inline std::string rst_indented(const std::string& text, const char* pad) {
    std::string out;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) out += line.empty() ? "\n" : pad + line + "\n";
    return out;
}

}  // namespace zevra_cli
