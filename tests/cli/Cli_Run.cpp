#include "Cli_Run.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "support/Test_Support.h"

namespace zevra_test {

namespace {
std::string slurp(const std::string& path) {
    return file_exists(path) ? read_file(path) : std::string();
}
}  // namespace

Cli_Run zevra(const std::string& args, const Cli_Env& env) {
    // The helper files live beside the scratch directory, so a test can check
    // that the program wrote nothing into it.
    namespace fs = std::filesystem;
    const std::string cwd = fs::current_path().string();
    const std::string side = cwd + ".run";
    fs::create_directories(side);
    write_file(side + "/stdin.txt", env.input);
    // A write past the file-size limit fails with EFBIG; SIGXFSZ is ignored
    // so that the program sees the failure instead of being killed by it.
    const std::string limit =
        env.file_blocks ? "trap '' XFSZ; ulimit -f " + std::to_string(env.file_blocks) + "; " : "";
    const std::string cmd = limit + "XDG_STATE_HOME='" + cwd + "/state' ZEVRA_SIM='" + env.bus +
                            "' " + env.extra + " " + ZEVRA_BINARY_DIR "/zevra " + args + " < '" +
                            side + "/stdin.txt' > '" + side + "/out.txt' " +
                            (env.merged ? std::string("2>&1") : "2> '" + side + "/err.txt'");
    Cli_Run r;
    const int status = std::system(cmd.c_str());
    r.rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = slurp(side + "/out.txt");
    r.err = slurp(side + "/err.txt");
    std::error_code ec;
    fs::remove_all(side, ec);
    return r;
}

std::vector<std::string> folder_entries(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

}  // namespace zevra_test
