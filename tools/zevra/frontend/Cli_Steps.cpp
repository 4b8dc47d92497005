/*
 * Gives the command-line front-ends their common steps: loading a definition file, preparing the
 * log folder, changing directory for a while and showing download progress. Most steps return
 * false with a reason in why and leave the printing to the caller. For progress, Download_Meter
 * registers a Progress_Bar as a USB trace writer, so the transfers themselves move the bar;
 * finish() or the destructor takes it off again.
 */
#include "frontend/Cli_Steps.h"

#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "families/awg/AWG_API.h"
#include "api/MODULE_STATUS.h"
#include "api/Zevra_API.h"
#include "frontend/Progress_Bar.h"
#include "files/Utilities.h"
#include "hardware/SRAM_PORT.h"
#include "usb/USB_Pcapng.h"

namespace MOL {

bool load_definition(AWG::AWG_API& api, const std::string& path, std::string& why) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
        why = "no such file: " + path;
        return false;
    }
    std::string folder = path_folder(path);
    if (folder.empty()) folder = ".";
    // A bare file name has no folder part and stands for the working directory; the path is made
    // absolute so the library gets a full folder name.
    folder = fs::absolute(folder, ec).lexically_normal().string();
    const std::string name = path_name(path);
    if (!api.get_manager()) api.ini_WF_manager();
    // The folder has to be set before the refresh, which rebuilds the list searched below.
    api.set_File_Directory(folder);
    api.manager_refresh();
    for (int32_t i = 0; i < api.get_N(); ++i) {
        if (strcasecmp(api.get_WF_filename(i).c_str(), name.c_str()) != 0) continue;
        // The same file name can be listed from another folder. equivalent() compares the
        // directories themselves, not their spelling, so a path through a symbolic link still
        // matches.
        if (fs::equivalent(api.get_WF_directory(i), folder, ec)) {
            api.update_wf(i);
            return true;
        }
    }
    why = "the waveform library does not list " + path;
    return false;
}

bool readable_file(const std::string& path, std::string& why) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status st = fs::status(path, ec);
    if (!fs::exists(st)) {
        why = "no such file";
        return false;
    }
    if (fs::is_directory(st)) {
        why = "is a directory";
        return false;
    }
    // Refused before fopen, because opening a named pipe for reading would wait until a writer
    // appears.
    if (!fs::is_regular_file(st)) {
        why = "is not a regular file";
        return false;
    }
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        why = std::string("cannot be read: ") + std::strerror(errno);
        return false;
    }
    std::fclose(f);
    return true;
}

std::string default_log_folder() {
    // A variable that is set but empty counts as unset. With only HOME=/home/u, the result is
    // /home/u/.local/state/zevra.
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && *state) return path_join(state, "zevra");
    const char* home = std::getenv("HOME");
    return path_join(path_join(home && *home ? home : ".", ".local/state"), "zevra");
}

bool use_log_folder(const std::string& requested, std::string& folder, std::string& why) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // Each step runs only if the ones before it succeeded, so ec keeps the first error. The folder
    // is stored even on failure, because the message names it.
    fs::path p = fs::absolute(requested.empty() ? default_log_folder() : requested, ec);
    if (!ec) p = p.lexically_normal();
    if (!ec) fs::create_directories(p, ec);
    if (!ec && !fs::is_directory(p, ec)) ec = std::make_error_code(std::errc::not_a_directory);
    folder = p.string();
    // Normalizing "." leaves a slash at the end, as in /data/; it is dropped here, but the root
    // "/" is kept.
    if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    if (ec) {
        why = "log folder " + folder + ": " + ec.message();
        return false;
    }
    // Creating a file in a directory takes both write and search permission. log_folder_set
    // returns true on failure and is called only once the access test has passed.
    if (access(folder.c_str(), W_OK | X_OK) != 0 || Zevra_API::log_folder_set(folder)) {
        why = "log folder " + folder + ": cannot write there";
        return false;
    }
    return true;
}

In_Folder::In_Folder(const std::string& folder) {
    if (folder.empty()) return;
    std::error_code ec;
    // A relative ZEVRA_TRACE names a file in the working directory the user
    // gave: fixed before the directory changes.
    static bool trace_fixed = false;
    const char* trace = std::getenv("ZEVRA_TRACE");
    // The flag is static, so a second object, made when the directory has already changed, does
    // not resolve the relative name again from the wrong place.
    if (!trace_fixed && trace && *trace) {
        trace_fixed = true;
        USB::trace_set_file(std::filesystem::absolute(trace, ec).string().c_str());
    }
    // back_ is cleared if either step fails, which tells the destructor that there is nothing to
    // undo. The working directory belongs to the whole process, so other threads see the change
    // too.
    back_ = std::filesystem::current_path(ec).string();
    if (ec || chdir(folder.c_str()) != 0) back_.clear();
}

In_Folder::~In_Folder() {
    if (!back_.empty() && chdir(back_.c_str()) != 0) { /* the folder has gone: nothing to restore */
    }
}

bool convert_trace(const std::string& in, const std::string& out, std::string& why) {
    return USB::trace_convert_text_to_pcapng(in, out, why);
}

void note_shared_logs(const std::string& cmd, const Common_API& api, const std::string& folder) {
    if (!api.get_logs_in_use_elsewhere()) return;
    const std::string mine = api.get_log_prefix();
    // Cuts the prefix at its last "_pid": "awg_7_pid812" gives "awg_7".
    const std::string theirs = mine.substr(0, mine.rfind("_pid"));
    std::fprintf(stderr,
                 "%s: the logs %s_* in %s are in use by another process; this one writes %s_*\n",
                 cmd.c_str(), theirs.c_str(), folder.c_str(), mine.c_str());
}

std::string status_text(uint32_t status) {
    std::string out;
    for (const Module_Status_Entry& b : MODULE_STATUS_BITS)
        if (status & b.bit) out += (out.empty() ? "" : " ") + std::string(b.name);
    // The dash also appears when the only bits set are ones the table does not list.
    return out.empty() ? "-" : out;
}

Download_Meter::Download_Meter(std::function<unsigned()> progress, FILE* out)
    : bar_(std::make_shared<Progress_Bar>(std::move(progress), out)) {
    USB::trace_add_writer(bar_);
    watching_ = true;
}

Download_Meter::~Download_Meter() {
    if (watching_) USB::trace_remove_writer(bar_.get());
}

void Download_Meter::finish(unsigned p) {
    // The bar is removed from the trace before its final line, so no later transfer draws over it.
    // Clearing watching_ stops the destructor from removing it a second time.
    if (watching_) USB::trace_remove_writer(bar_.get());
    watching_ = false;
    bar_->finish(p);
}

uint64_t Download_Meter::words() const {
    return bar_->words();
}
uint64_t Download_Meter::packets() const {
    return bar_->packets();
}

void Progress_Bar::transfer(const USB::Trace_Transfer& t) {
    if (t.endpoint != 0x02) return;
    // Packets that went out whole; each carries its payload length in bytes
    // 1-2, three bytes a word.
    if (t.complete() && t.data && t.requested >= SRAM_PORT::HEADER_SIZE) {
        ++packets_;
        // The length is stored low byte first: bytes 0x2C and 0x01 make 300, which is 100 words.
        words_ += (t.data[1] | (t.data[2] << 8)) / 3u;
    }
    draw(progress_());
}

Progress_Bar::Progress_Bar(std::function<unsigned()> progress, FILE* out, unsigned width,
                           Frames frames)
    : progress_(std::move(progress)),
      out_(out),
      width_(width),
      terminal_(frames == Frames::Terminal ||
                (frames == Frames::Auto && out != nullptr && isatty(fileno(out)))) {}

void Progress_Bar::draw(unsigned p) {
    if (p > 100) p = 100;
    // A percentage already shown is skipped, so many small transfers do not cause a redraw each.
    if (static_cast<int>(p) == last_ || !out_) return;
    last_ = static_cast<int>(p);
    if (!terminal_) return;  // a file or a pipe gets the final line only
    ++drawn_;
    // The division rounds down, so the bar is full only at 100: a width of 40 at 37 percent gives
    // 14 marks.
    const unsigned full = p * width_ / 100;
    std::fprintf(out_, "\r  [%s%s] %3u%%", std::string(full, '#').c_str(),
                 std::string(width_ - full, ' ').c_str(), p);
    std::fflush(out_);
}

void Progress_Bar::finish(unsigned p) {
    if (!out_) return;
    if (terminal_) {
        draw(p);
        // Printed even when draw() skipped a repeated percentage, so the next output starts on its
        // own line.
        std::fprintf(out_, "\n");
        return;
    }
    if (p > 100) p = 100;
    ++drawn_;
    const unsigned full = p * width_ / 100;
    std::fprintf(out_, "  [%s%s] %3u%%\n", std::string(full, '#').c_str(),
                 std::string(width_ - full, ' ').c_str(), p);
}

}  // namespace MOL
