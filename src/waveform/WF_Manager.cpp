#include "waveform/WF_Manager.h"

#include <filesystem>
#include <system_error>

#include "files/FU.h"
#include "files/Fast_Paths.h"
#include "files/MODULE_CODES.h"
#include "files/Utilities.h"
#include "log/Debug_Dump.h"
#include "log/MY_LOG.h"
#include "log/Output_Check.h"

namespace MOL {
namespace Waveform {

uint32_t WF_Manager::sn = 0;

namespace {

std::string working_directory() {
    std::error_code ec;
    // With ec a failure gives an empty path instead of an exception.
    std::string cwd = std::filesystem::current_path(ec).string();
    if (cwd.size() > 1023) cwd.resize(1023);
    return cwd;
}

}  // namespace

WF_Manager::WF_Manager(const char* base_name) {
    ini(base_name);
}

WF_Manager::~WF_Manager() {
    kill();
    if (log) output_close(log);
    log = nullptr;
}

void WF_Manager::ini(const char* base_name) {
    char name[1024];
    bounded_printf(name, sizeof name, "%s_WF_Manager.log", base_name ? base_name : "");
    if (log) output_close(log);
    log = MY_LOG_fopen(name);
    file_directory = ".\\__WF";
    program_folder.clear();
    if (log) {
        std::fprintf(log, "Waveform Manager Initialization done.\n");
        output_flush(log);
    }
    N = 0;
    entries.clear();
    extension.clear();
}

void WF_Manager::set_file_directory(const char* folder) {
    file_directory = folder ? folder : "";
}

void WF_Manager::set_program_folder(const char* folder) {
    program_folder = folder ? folder : "";
}

// Leaves the log, file_directory and extension alone. A later walk works again but starts from the
// working directory, since program_folder is now empty.
void WF_Manager::kill() {
    entries.clear();
    program_folder.clear();
    N = 0;
}

void WF_Manager::flush() {
    if (log) output_flush(log);
}

// The directories are listed without changing the working directory: the
// program folder is resolved to an absolute path and a relative extra
// directory is taken relative to it, which is where the listing would have
// looked after stepping into the program folder.
void WF_Manager::walk(const char* ext) {
    FILE* const f = log;
    auto say = [f](const char* format, auto... args) {
        if (f) std::fprintf(f, format, args...);
    };
    extension = ext ? ext : "";
    const std::string remembered = working_directory();
    const std::string folder = program_folder.empty() ? remembered : program_folder;
    say("Program Folder: %s\n", folder.c_str());
    say("Current Folder: %s\n", remembered.c_str());
    flush();

    FU program;
    std::error_code ec;
    program.folder_buffer =
        std::filesystem::absolute(native_path(folder), ec).lexically_normal().string();
    if (program.folder_buffer.size() > 1023) program.folder_buffer.resize(1023);
    say("FU::CWD= %s\n", program.folder_buffer.c_str());
    program.log = f;
    program.times = false;  // the records keep no file times
    program.set_ext(extension.c_str());
    if (program.find_cell(program.folder_buffer.c_str())) {
        say("%d Waveforms found in Program Folder\n", program.count());
    } else {
        say("Exception -- %s\n", program.last_error.c_str());
        program.entries.clear();
    }

    FU extra;
    extra.log = f;
    extra.times = false;
    say("Looking for the Extra directory: %s\n", file_directory.c_str());
    extra.set_ext(extension.c_str());
    // The default ".\__WF" is a Windows path: backslashes count as separators.
    std::string extra_dir = native_path(file_directory);
    if (!extra_dir.empty() && !is_path_sep(extra_dir[0]))
        extra_dir = path_join(program.folder_buffer, extra_dir);
    if (extra.find_cell(extra_dir.c_str())) {
        extra.sort();
        say("%d Waveforms found in user-defined directory\n", extra.count());
    } else {
        say("Exception -- %s\n", extra.last_error.c_str());
        say("There is no user-defined directory %s\n", file_directory.c_str());
        extra.entries.clear();
    }

    N = program.count() + extra.count() + 1;
    entries.assign(static_cast<size_t>(N), WF());
    ini_default();
    int32_t k = 0;
    // The fast paths collect the lines of many files and write them in
    // pieces of about 64 KiB: the log receives the same bytes with fewer
    // writes and without a flush per file.
    const bool fast = fast_paths();
    constexpr size_t PIECE = 65536;
    std::string lines;
    if (f && fast) lines.reserve(PIECE + 8192);
    auto write_lines = [f, &lines] {
        if (f && !lines.empty()) output_write(f, lines.data(), lines.size());
        lines.clear();
    };
    for (const FU* lister : {&program, &extra}) {
        // The folder's names as the listing saw them, made when a file
        // needs them: the file of an entry is then found as analyze finds
        // it, without looking in the folder again for every file.
        Folder_Names names;
        bool names_made = false;
        auto file_of = [&](WF& entry, const FU_ENTRY& e) {
            // A name listed in lower case that names a file is the file.
            if (e.disk_name == e.name && e.exists) return path_join(native_path(e.folder), e.name);
            if (!lister->names_listed) return entry.read_path();
            if (!names_made) {
                names.reserve(lister->names.size());
                for (const FU_NAME& n : lister->names) names.add(n.name, n.exists);
                names_made = true;
            }
            return entry.file_in(native_path(e.folder), names);
        };
        for (const FU_ENTRY& e : lister->entries) {
            if (f) {
                append_printf(lines, "%2d  --- %24s ", k, e.name.c_str());
                append_printf(lines, "%64s\n", e.folder.c_str());
            }
            if (!fast) {
                write_lines();
                flush();
            }
            WF& entry = entries[static_cast<size_t>(k) + 1];
            entry.WFU::ini(e.folder.c_str(), e.name.c_str());
            entry.report_file = f;
            if (fast)
                entry.analyze_file(file_of(entry, e), &lines);
            else
                entry.analyze();
            if (lines.size() >= PIECE) write_lines();
            ++k;
        }
    }
    write_lines();
    flush();
}

void WF_Manager::ini_default() {
    if (entries.empty()) {
        entries.assign(1, WF());
        if (N < 1) N = 1;
    }
    WF& d = entries[0];
    d = WF();
    d.report_file = log;
    d.set_name("Default");
    d.WFU::ini(".//", "Default");
    for (auto& m : d.markers) {
        m.enabled = 1;
        m.polarity = 1;
    }
    if (extension == "wf") {
        d.code = 0;
        d.data_length = 0x100;
        for (auto& m : d.markers) {
            m.start = 0;
            m.width = 16;
        }
        d.marker1 = 0;
        d.marker2 = 16;
        d.chirp1 = 0x100000;
        d.chirp2 = 0x10000000;
        d.chirp3 = 0x100000;
    } else {
        static constexpr uint32_t STARTS[3] = {0, 0x100, 0x300};
        static constexpr uint32_t WIDTHS[3] = {0x100, 0x200, 0x400};
        d.code = AWG::SIN_AB;
        d.data_length = 0x4000;
        d.memory_depth = 0x4000;
        for (int i = 0; i < 3; ++i) {
            d.markers[i].start = STARTS[i];
            d.markers[i].width = WIDTHS[i];
        }
        d.marker1 = 16;
        d.marker2 = 64;
        if (d.para_u.size() >= 2) {
            d.para_u[0] = 1;
            d.para_u[1] = 64;
        }
    }
}

void WF_Manager::report() {
    for (int32_t i = 0; i < N && static_cast<size_t>(i) < entries.size(); ++i)
        entries[static_cast<size_t>(i)].print();
}

void WF_Manager::debugdump(FILE* f) const {
    if (!f) return;
    debugdump_title(f, "WF_Manager");
    debugdump_content(f, "file_directory", file_directory.c_str());
    debugdump_content(f, "program_folder", program_folder.c_str());
    debugdump_content(f, "sn", sn);
    debugdump_comments(f, "*wf_real");
    // The qualifier is needed: a plain debugdump(f) would call this method again without end.
    WF::debugdump(f);
    debugdump_comments(f, "*wf:");
    // Of the table just the default entry is dumped; report goes through the rest.
    if (!entries.empty()) entries[0].debugdump(f);
    debugdump_end(f, "WF_Manager");
}

}  // namespace Waveform
}  // namespace MOL
