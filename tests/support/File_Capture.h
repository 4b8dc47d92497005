// What a writer that takes an open FILE* writes, as text (used to check
// report lines and debug dumps byte for byte).
#pragma once

#include <cstdio>
#include <functional>
#include <string>

namespace zevra_test {

// Runs write on a fresh temporary file and returns what it wrote.
std::string written_by(const std::function<void(FILE*)>& write);

}  // namespace zevra_test
