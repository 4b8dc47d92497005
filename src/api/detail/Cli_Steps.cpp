/*
 * Carries out the steps that front-end commands have in common. Loading a definition goes through
 * the waveform library of the API object: its directory is pointed at the file's folder, the list
 * is refreshed, and the matching entry becomes the current waveform. The status function turns set
 * bits into words. The progress bar remembers the last percentage drawn, so repeated calls with
 * the same value write nothing.
 */
#include "api/detail/Cli_Steps.h"

#include <strings.h>

#include <filesystem>

#include "api/AWG_API.h"
#include "api/MODULE_STATUS.h"
#include "files/Utilities.h"

namespace MOL {

bool load_definition(AWG::AWG_API& api, const std::string& path, std::string& why) {
    namespace fs = std::filesystem;
    // Passing an error_code makes the filesystem calls report failure through their result instead
    // of throwing.
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        why = "no such file: " + path;
        return false;
    }
    std::string folder = path_folder(path);
    // A bare file name has no folder part, so the current directory is used.
    if (folder.empty()) folder = ".";
    folder = fs::absolute(folder, ec).lexically_normal().string();
    const std::string name = path_name(path);
    if (!api.get_manager()) api.ini_WF_manager();
    // The directory must be set before the refresh, because the loop below reads the refreshed
    // list.
    api.set_File_Directory(folder);
    api.manager_refresh();
    for (int32_t i = 0; i < api.get_N(); ++i) {
        // Names are compared without regard to case, and the folder check then confirms that the
        // entry lies in the same directory, however its path is spelled.
        if (strcasecmp(api.get_WF_filename(i).c_str(), name.c_str()) != 0) continue;
        if (fs::equivalent(api.get_WF_directory(i), folder, ec)) {
            api.update_wf(i);
            return true;
        }
    }
    why = "the waveform library does not list " + path;
    return false;
}

std::string status_text(uint32_t status) {
    struct Bit {
        uint32_t bit;
        const char* name;
    };
    static constexpr Bit BITS[] = {
        {ARMED, "ARMED"},   {BURST_MODE, "BURST_MODE"},       {AUTO_SGN, "AUTO_SGN"},
        {AUTO_TRIG, "AUTO_TRIG"}, {SLAVE, "SLAVE"},            {WITH_GUARD_PAGE, "WITH_GUARD_PAGE"},
        {INF_LOOP, "INF_LOOP"}, {CLOCK_FREQ_CHANGE, "CLOCK_FREQ_CHANGE"},
    };
    std::string out;
    for (const Bit& b : BITS)
        if (status & b.bit) out += (out.empty() ? "" : " ") + std::string(b.name);
    return out.empty() ? "-" : out;
}

void Progress_Bar::draw(unsigned p) {
    // The cap keeps full at or below width_, so the unsigned subtraction for the blanks cannot
    // wrap. At width 40, 42% gives 16 marks and 24 blanks.
    if (p > 100) p = 100;
    if (static_cast<int>(p) == last_ || !out_) return;
    last_ = static_cast<int>(p);
    ++drawn_;
    const unsigned full = p * width_ / 100;
    std::fprintf(out_, "\r  [%s%s] %3u%%", std::string(full, '#').c_str(), std::string(width_ - full, ' ').c_str(), p);
    std::fflush(out_);
}

void Progress_Bar::finish(unsigned p) {
    draw(p);
    if (out_) std::fprintf(out_, "\n");
}

}  // namespace MOL
