#include "support/File_Capture.h"

#include <unistd.h>

#include <filesystem>
#include <vector>

#include "support/Test_Support.h"

namespace zevra_test {

std::string written_by(const std::function<void(FILE*)>& write) {
    // mkstemp makes the name unique across the test programs that run at
    // the same time, and across the threads of one.
    const std::string pattern =
        (std::filesystem::temp_directory_path() / "zevra_capture_XXXXXX").string();
    std::vector<char> path(pattern.begin(), pattern.end());
    path.push_back('\0');
    const int fd = ::mkstemp(path.data());
    if (fd < 0) return "";
    FILE* f = ::fdopen(fd, "w");
    if (!f) {
        ::close(fd);
        std::filesystem::remove(path.data());
        return "";
    }
    write(f);
    std::fclose(f);
    std::string text = read_file(path.data());
    std::filesystem::remove(path.data());
    return text;
}

}  // namespace zevra_test
