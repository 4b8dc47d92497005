// One libFuzzer target per reader: ZEVRA_FEEDER names the feeder (see
// tests/support/Input_Feeders.h). A broken property aborts so that the
// fuzzer keeps the input; crashes and overruns are caught by the sanitizers.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "files/Time_Source.h"
#include "log/Output_Check.h"
#include "support/Input_Feeders.h"

namespace {

zevra_test::Feeder feeder = nullptr;
std::string scratch;

void remove_scratch() {
    std::error_code ec;
    if (!scratch.empty()) std::filesystem::remove_all(scratch, ec);
}

// The logs go nowhere: a binding opens about ten of them and writes some
// hundred lines, which would otherwise be most of a run. They are formatted
// and checked as ever; only the bytes are dropped, without a system call.
ssize_t drop(void*, const char*, size_t n) {
    return static_cast<ssize_t>(n);
}

FILE* open_output(const std::string& path, const char* mode, const char* what) {
    if (std::strcmp(what, "log") != 0) return std::fopen(path.c_str(), mode);
    cookie_io_functions_t io{};
    io.write = drop;
    return fopencookie(nullptr, "w", io);
}

// The target works in a folder of its own, so relative paths on the command
// line (corpus folders, inputs, the dictionary, the artifact prefix) are made
// absolute first.
std::string absolute(const std::string& path, const std::string& cwd) {
    if (path.empty() || path[0] == '/') return path;
    return cwd + "/" + path;
}

void make_paths_absolute(int argc, char** argv) {
    char here[4096];
    if (getcwd(here, sizeof here) == nullptr) return;
    const std::string cwd = here;
    const char* const path_flags[] = {
        "-artifact_prefix=", "-dict=", "-exact_artifact_path=", "-seed_inputs="};
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::string fixed;
        if (arg[0] != '-') {
            fixed = absolute(arg, cwd);
        } else {
            for (const char* flag : path_flags) {
                const std::string f = flag;
                if (arg.compare(0, f.size(), f) == 0)
                    fixed = f + absolute(arg.substr(f.size()), cwd);
            }
        }
        if (!fixed.empty() && fixed != arg)
            argv[i] = strdup(fixed.c_str());  // lives as long as the process
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    make_paths_absolute(*argc, *argv);
    // Every file the readers and the logs create lands in a private folder
    // (under $TMPDIR, else in memory under /dev/shm, else /tmp), removed at
    // exit: the feeders write every input to a file, which on a disk costs
    // more than many a reader takes to read it. Virtual time keeps the
    // library's waits from really sleeping.
    const char* tmp = std::getenv("TMPDIR");
    std::string base = tmp && *tmp ? tmp : "";
    if (base.empty()) base = access("/dev/shm", W_OK | X_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string dir = base + "/zevra_fuzz_XXXXXX";
    if (mkdtemp(dir.data()) == nullptr || chdir(dir.c_str()) != 0) std::abort();
    scratch = dir;
    std::atexit(remove_scratch);
    std::fprintf(stderr, "zevra fuzz: scratch folder %s (removed at exit)\n", scratch.c_str());
    MOL::Time_Source::instance().set_virtual(true);
    MOL::output_set_opener(open_output);
    feeder = zevra_test::find_feeder(ZEVRA_FEEDER);
    if (feeder == nullptr) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string fault = feeder(data, size);
    if (!fault.empty()) {
        std::fprintf(stderr, "property broken: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
