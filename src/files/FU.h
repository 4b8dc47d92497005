// FU: collects the files of one directory that match a pattern, sorted by
// name. The process's working directory is never changed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace MOL {

struct FU_ENTRY {
    std::string name;       // folded to lower case
    std::string disk_name;  // the name as it is on disk
    std::string folder;     // absolute path of the directory holding the file
    int64_t time = 0;       // last-write time, seconds since the epoch (0 without times)
    bool exists = true;     // false for a link to nothing (one listing only)
};

// A name the one listing saw in the folder, of any type, and whether it
// names something that exists (a link: its target).
struct FU_NAME {
    std::string name;
    bool exists;
};

class FU {
  public:
    FU();
    void set_ext(const char* ext);
    // Fills the list with the matching files of dir (directories excluded).
    // Returns false with last_error "No such directory %s" and the list left
    // as it was when dir cannot be entered; returns false with an empty list
    // ("Error in GETDIR: %s" printed) when its absolute path cannot be read.
    bool find_cell(const char* dir);
    void sort();
    void kill();

    int32_t count() const { return static_cast<int32_t>(entries.size()); }
    std::vector<FU_ENTRY> entries;
    FILE* log = nullptr;  // set by the owner; receives the report lines
    int32_t pass = 0;
    std::string base_path = "c:\\";
    std::string pattern = "*.DEV";
    std::string folder_buffer;
    std::string last_error;  // text of the last missing-directory error
    // Whether the entries carry their last-write times (an owner that never
    // reads them saves a look-up per file).
    bool times = true;
    // With the fast paths: every name of the folder the last find_cell
    // listed, in the listing's order (names_listed: it did).
    std::vector<FU_NAME> names;
    bool names_listed = false;

  private:
    // Counting pass (out null): logs and counts the matching names. Collecting
    // pass: fills out with at most limit entries. -1 when the folder's
    // absolute path cannot be read.
    int walk(const std::string& dir, std::vector<FU_ENTRY>* out, size_t limit);
    // Both passes from one listing (the fast paths): the same entries and
    // log lines.
    int list_once(const std::string& dir, std::vector<FU_ENTRY>& out);
    // The canonical path of dir; false ("Error in GETDIR: %s" printed) when
    // it cannot be read.
    bool absolute_folder(const std::string& dir, std::string& folder);
};

// Case-insensitive match of name against a pattern in which '*' stands for
// any run of characters (and '?' for one).
bool fu_match(const char* pattern, const char* name);

}  // namespace MOL
