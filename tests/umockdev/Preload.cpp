// The test program runs with umockdev's preload library, which lets the
// testbed's own process (and the programs it starts) see the emulated sysfs
// and /dev: started without it, the program starts itself again with it.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* PRELOAD = "libumockdev-preload.so.0";

__attribute__((constructor)) void run_with_preload() {
    const char* current = std::getenv("LD_PRELOAD");
    if (current && std::strstr(current, "libumockdev-preload")) return;
    FILE* f = std::fopen("/proc/self/cmdline", "rb");
    if (!f) return;
    std::string all;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) all.append(buf, n);
    std::fclose(f);
    std::vector<std::string> args;
    for (size_t at = 0; at < all.size();) {
        const size_t end = all.find('\0', at);
        args.push_back(all.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    if (args.empty()) return;
    const std::string preload =
        current && *current ? std::string(PRELOAD) + ":" + current : PRELOAD;
    setenv("LD_PRELOAD", preload.c_str(), 1);
    // A sanitizer runtime would otherwise insist on coming first.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string asan_options =
        (asan && *asan ? std::string(asan) + ":" : std::string()) + "verify_asan_link_order=0";
    setenv("ASAN_OPTIONS", asan_options.c_str(), 1);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    execv("/proc/self/exe", argv.data());
    // Not restarted: the tests report that the emulated sysfs is not seen.
}

}  // namespace
