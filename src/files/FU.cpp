#include "files/FU.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include <dirent.h>
#include <sys/stat.h>

#include "files/Fast_Paths.h"

namespace MOL {

namespace fs = std::filesystem;

namespace {

char fold(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string folded(const std::string& s) {
    std::string out = s;
    for (char& c : out) c = fold(c);
    return out;
}

// Names compare byte by byte as unsigned values.
bool name_greater(const std::string& a, const std::string& b) {
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        if (x != y) return x > y;
    }
    // When one name is the beginning of the other, the longer is greater. Equal names return
    // false, so sort does not swap them.
    return a.size() > b.size();
}

// A file that cannot be queried gets time 0 and still stays in the list.
int64_t last_write_seconds(const fs::path& p) {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) return 0;
    return static_cast<int64_t>(st.st_mtime);
}

}  // namespace

bool fu_match(const char* pattern, const char* name) {
    if (!pattern || !name) return false;
    const char* star = nullptr;    // last '*' seen in the pattern
    const char* resume = nullptr;  // where the name picks up after that '*'
    while (*name) {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern == '?' || (*pattern && fold(*pattern) == fold(*name))) {
            ++pattern;
            ++name;
        } else if (star) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    return *pattern == 0;
}

FU::FU() = default;

void FU::set_ext(const char* ext) {
    pattern = std::string("*.") + (ext ? ext : "");
}

bool FU::absolute_folder(const std::string& dir, std::string& folder) {
    std::error_code ec;
    folder = fs::canonical(dir, ec).string();
    if (!ec) return true;
    std::printf("Error in GETDIR: %s", dir.c_str());
    std::fflush(stdout);
    last_error = "Error in GETDIR: " + dir;
    return false;
}

int FU::walk(const std::string& dir, std::vector<FU_ENTRY>* out, size_t limit) {
    std::string folder_text;
    if (!absolute_folder(dir, folder_text)) return -1;
    const fs::path folder(folder_text);
    std::error_code ec;
    if (out && log) {
        std::fprintf(log, "DIR: %s\n", folder_text.c_str());
        std::fflush(log);
    }
    int counted = 0;
    // An unreadable directory lists nothing.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::directory_entry& e = *it;
        std::error_code type_ec;
        if (e.is_directory(type_ec)) continue;  // subdirectories are not entered
        const std::string disk = e.path().filename().string();
        if (!fu_match(pattern.c_str(), disk.c_str())) continue;
        if (!out) {
            if (log) std::fprintf(log, "%s\n", disk.c_str());
            ++counted;
            continue;
        }
        if (out->size() >= limit) break;  // no more entries than were counted
        FU_ENTRY entry;
        entry.name = folded(disk);
        entry.disk_name = disk;
        entry.folder = folder_text;
        if (times) entry.time = last_write_seconds(e.path());
        out->push_back(std::move(entry));
    }
    if (!out && log) std::fflush(log);
    return out ? static_cast<int>(out->size()) : counted;
}

// Both passes from one listing, read with readdir: a name's type comes
// with it (a look-up only for a link or an unknown type), and the times
// are read relative to the open directory.
int FU::list_once(const std::string& dir, std::vector<FU_ENTRY>& out) {
    std::string folder_text;
    if (!absolute_folder(dir, folder_text)) return -1;
    // An unreadable directory lists nothing.
    if (DIR* d = ::opendir(folder_text.c_str())) {
        const int fd = ::dirfd(d);
        while (const struct dirent* de = ::readdir(d)) {
            const char* disk = de->d_name;
            if (std::strcmp(disk, ".") == 0 || std::strcmp(disk, "..") == 0) continue;
            struct stat st {};
            bool have_stat = false;
            bool is_dir = de->d_type == DT_DIR;
            if (de->d_type == DT_LNK || de->d_type == DT_UNKNOWN) {
                have_stat = ::fstatat(fd, disk, &st, 0) == 0;
                is_dir = have_stat && S_ISDIR(st.st_mode);
            }
            const bool exists = have_stat || (de->d_type != DT_LNK && de->d_type != DT_UNKNOWN);
            names.push_back(FU_NAME{disk, exists});
            if (is_dir) continue;  // subdirectories are not entered
            if (!fu_match(pattern.c_str(), disk)) continue;
            FU_ENTRY entry;
            entry.exists = exists;
            entry.disk_name = disk;
            entry.name = folded(entry.disk_name);
            entry.folder = folder_text;
            if (times && (have_stat || ::fstatat(fd, disk, &st, 0) == 0))
                entry.time = static_cast<int64_t>(st.st_mtime);
            out.push_back(std::move(entry));
        }
        ::closedir(d);
    }
    // The counting pass's lines, then the collecting pass's.
    if (log) {
        for (const FU_ENTRY& e : out) std::fprintf(log, "%s\n", e.disk_name.c_str());
        std::fflush(log);
        std::fprintf(log, "DIR: %s\n", folder_text.c_str());
        std::fflush(log);
    }
    return static_cast<int>(out.size());
}

bool FU::find_cell(const char* dir) {
    const std::string d = dir ? dir : "";
    std::error_code ec;
    if (d.empty() || !fs::is_directory(d, ec)) {
        last_error = "No such directory " + d;
        return false;  // the list stays as it was
    }
    base_path = d;
    std::vector<FU_ENTRY> found;
    int listed = 0;
    names.clear();
    names_listed = false;
    if (fast_paths()) {
        pass = 1;
        listed = list_once(base_path, found);
        names_listed = listed >= 0;
    } else {
        pass = 0;
        const int counted = walk(base_path, nullptr, 0);
        pass = 1;
        listed = counted < 0 ? counted : walk(base_path, &found, static_cast<size_t>(counted));
    }
    if (listed < 0) {
        entries.clear();
        return false;
    }
    entries = std::move(found);
    sort();
    return true;
}

void FU::sort() {
    if (fast_paths()) {
        // The same order in n log n while the folded names are distinct;
        // names that fold alike (files differing in case) leave their order
        // to the exchange sort below.
        std::vector<size_t> order(entries.size());
        for (size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::sort(order.begin(), order.end(), [this](size_t a, size_t b) {
            return name_greater(entries[b].name, entries[a].name);
        });
        bool ties = false;
        for (size_t i = 1; i < order.size() && !ties; ++i)
            ties = entries[order[i - 1]].name == entries[order[i]].name;
        if (!ties) {
            std::vector<FU_ENTRY> sorted;
            sorted.reserve(entries.size());
            for (size_t i : order) sorted.push_back(std::move(entries[i]));
            entries = std::move(sorted);
            return;
        }
    }
    // Exchange sort: each position in turn takes the smallest of the names
    // after it, swapping whole entries whenever its name is the greater.
    for (size_t i = 0; i + 1 < entries.size(); ++i)
        for (size_t k = i + 1; k < entries.size(); ++k)
            if (name_greater(entries[i].name, entries[k].name)) std::swap(entries[i], entries[k]);
}

void FU::kill() {
    entries.clear();
}

}  // namespace MOL
