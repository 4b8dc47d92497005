/*
 * Gives each test its own working directory and whole-file, byte-exact reading and writing.
 */
#include "support/Test_Support.h"

#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace zevra_test {

namespace fs = std::filesystem;

Scratch_Dir::Scratch_Dir() {
    static std::atomic<int> serial{0};
    previous_ = fs::current_path().string();
    // The process id separates test programs running at once, the serial number separates objects
    // within one; remove_all clears leftovers under a reused id.
    fs::path p = fs::temp_directory_path() /
                 ("zevra_test_" + std::to_string(::getpid()) + "_" + std::to_string(serial++));
    fs::remove_all(p);
    fs::create_directories(p);
    path_ = p.string();
    fs::current_path(p);
}

Scratch_Dir::~Scratch_Dir() {
    std::error_code ec;
    // Leaves the directory before deleting it; the error_code overloads keep failures from
    // throwing out of the destructor.
    fs::current_path(previous_, ec);
    fs::remove_all(path_, ec);
}

std::string test_name_of(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return out;
}

// A file that cannot be opened reads as "", just like an empty one.
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

bool file_exists(const std::string& path) {
    return fs::exists(path);
}

}  // namespace zevra_test
