#include "support/File_Capture.h"

#include <filesystem>

#include "support/Test_Support.h"

namespace zevra_test {

std::string written_by(const std::function<void(FILE*)>& write) {
    static int serial = 0;
    const std::string path =
        (std::filesystem::temp_directory_path() / ("zevra_capture_" + std::to_string(serial++) + ".txt")).string();
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return "";
    write(f);
    std::fclose(f);
    std::string text = read_file(path);
    std::filesystem::remove(path);
    return text;
}

}  // namespace zevra_test
