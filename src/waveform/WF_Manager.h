// The waveform library: the definition files of one module family found in
// the program folder and in an extra directory, each read into a WF record,
// kept as a numbered list whose entry 0 is a built-in default.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "waveform/WF.h"

namespace MOL {
namespace Waveform {

class WF_Manager : public WF {
  public:
    // Opens the log "<base>_WF_Manager.log" in the log folder.
    explicit WF_Manager(const char* base_name);
    ~WF_Manager();
    WF_Manager(const WF_Manager&) = delete;
    WF_Manager& operator=(const WF_Manager&) = delete;

    void ini(const char* base_name);
    using WF::ini;
    // Rebuilds the list from the program folder and the extra directory.
    void walk(const char* ext);
    void ini_default();
    void kill();
    void set_file_directory(const char* folder);
    void set_program_folder(const char* folder);
    void report();
    void flush();
    void debugdump(FILE* f) const;

    std::string extension;
    int32_t N = 0;
    FILE* log = nullptr;
    std::vector<WF> entries;
    std::string file_directory = ".\\__WF";
    std::string program_folder;  // empty: none set
    static uint32_t sn;          // one for the whole system; always 0
};

}  // namespace Waveform
}  // namespace MOL
