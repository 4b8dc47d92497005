// Waveform definition records: the marker window, the common part WFU and the
// full record WF (parameters, chirp words, reset timings, channel), with the
// definition-file reading and writing, the reports and the debug dump.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace MOL {
namespace Waveform {

// One marker window in sample indices.
struct WFU_Marker {
    uint32_t start = 0;
    uint32_t width = 8;
    uint8_t enabled = 1;
    uint8_t polarity = 0;

    void report(FILE* f) const;
};

// The names of one folder as a listing saw them (in its order, each with
// whether it names something that exists), so that a file of the folder is
// found as WFU::file_in finds it without looking in the folder again.
class Folder_Names {
  public:
    void reserve(size_t n);
    void add(const std::string& name, bool exists);
    // The name file_in joins to the folder for filename.
    std::string find(const std::string& filename) const;

  private:
    std::unordered_set<std::string> existing_;
    std::unordered_map<std::string, std::string> first_by_case_;  // by case_key
};

class WFU {
  public:
    WFU() = default;
    WFU(const WFU& other);
    WFU& operator=(const WFU& other);
    ~WFU();

    // Splits path at its last separator ('\\' or '/'): the folder becomes
    // dir, the rest filename. Without a separator only filename changes.
    void set_filename(const char* path);
    void set_name(const char* text);
    // Deletes the file named by filename alone (relative to the working
    // directory; dir is not used), or, when no file of that exact name
    // exists, the one whose name matches without regard to case.
    void delete_file() const;
    void ini(const char* folder, const char* file);

    // dir and filename joined; filename alone when there is no dir.
    std::string path() const;

    uint32_t code = 0;
    char* name = nullptr;
    char* filename = nullptr;
    char* dir = nullptr;
    uint32_t memory_depth = 16;
    uint32_t data_length = 16;
    uint32_t data_length_offset = 0x146;
    uint32_t delay = 0;
    uint32_t marker1 = 0;
    uint32_t marker2 = 10;
    WFU_Marker markers[3];
    FILE* report_file = nullptr;  // not owned

  protected:
    // filename in folder ("" the working directory): that exact file when it
    // exists, else the file there whose name matches without regard to case,
    // else the exact path.
    std::string file_in(const std::string& folder) const;
    // The same from the names a listing of folder saw.
    std::string file_in(const std::string& folder, const Folder_Names& names) const;
    void copy_common(const WFU& other);
    void release_common();
};

class WF : public WFU {
  public:
    static constexpr uint32_t MAX_PARA = 8;

    WF();
    WF(const WF& other);
    WF& operator=(const WF& other);
    ~WF();

    // Replaces the parameter arrays: n_u integer parameters, all 1, and n_d
    // floating parameters, all 1.0.
    void ini(uint32_t count_u, uint32_t count_d);
    using WFU::ini;

    // Reads the definition file (dir, filename) into the record; log lines go
    // to report_file when there is one.
    void analyze();
    // Writes the record to its definition file.
    void save_file();
    void report(FILE* f) const;
    void print() const;
    void copy(const WF& other);
    void kill();
    void debugdump(FILE* f) const;

    // Parameter access that reads 0 beyond the arrays.
    uint32_t u(uint32_t i) const { return i < para_u.size() ? para_u[i] : 0; }
    double d(uint32_t i) const { return i < para_d.size() ? para_d[i] : 0.0; }

    uint32_t n_u = 8;
    uint32_t n_d = 8;
    std::vector<uint32_t> para_u;
    std::vector<double> para_d;
    char* user_filename = nullptr;
    uint32_t chirp1 = 0x1000000;
    uint32_t chirp2 = 0x2000000;
    uint32_t chirp3 = 0x1000000;
    uint32_t RESET_T1 = 0;
    uint32_t RESET_T2 = 5;
    uint32_t RESET_T3 = 3;
    uint8_t ch = 0;

  private:
    // The path to open for reading: path(), or, when no file of that exact
    // name exists, the file in dir whose name matches without regard to case.
    std::string read_path() const;
    // analyze of the file at path (read_path, or the path the library walk
    // found the file under); with lines, the log lines are appended there
    // instead of written to the report file (which must be set for them to
    // be made).
    void analyze_file(const std::string& path, std::string* lines = nullptr);
    // Appends a log line to out when the record has a report file.
    void log(std::string& out, const char* format, ...) const __attribute__((format(printf, 3, 4)));
    friend class WF_Manager;
};

}  // namespace Waveform
}  // namespace MOL
