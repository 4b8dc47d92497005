// Shared helpers of the test programs.
#pragma once

#include <string>

namespace zevra_test {

// A fresh, empty directory that becomes the working directory for the life of
// the object; the previous working directory is restored afterwards.
class Scratch_Dir {
  public:
    Scratch_Dir();
    ~Scratch_Dir();
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
    std::string previous_;
};

std::string read_file(const std::string& path);
// text with every character but letters and digits made '_': a name for a
// parameterised test (as the name generators of INSTANTIATE_TEST_SUITE_P give).
std::string test_name_of(const std::string& text);
void write_file(const std::string& path, const std::string& bytes);
bool file_exists(const std::string& path);

}  // namespace zevra_test
