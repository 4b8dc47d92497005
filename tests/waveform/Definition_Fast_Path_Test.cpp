// Definition files and the library walk read with the readers' fast paths
// give the same records and the same log lines as with the walk.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "files/Fast_Paths.h"
#include "files/TP.h"
#include "log/Output_Check.h"
#include "support/Reader_Inputs.h"
#include "support/Test_Support.h"
#include "waveform/WF.h"
#include "waveform/WF_Manager.h"

namespace zevra_test {
namespace {

using MOL::TP;
using MOL::Waveform::WF;
using MOL::Waveform::WF_Manager;

// A definition file as save_file writes it, then damaged: lines dropped,
// duplicated or moved, comments, blocks and CR LF line ends added.
std::string definition_text(unsigned seed) {
    Scratch_Dir dir;
    std::mt19937 rng(seed);
    WF w;
    w.ini(dir.path().c_str(), "src.wfa");
    w.set_name(("wave" + std::to_string(seed)).c_str());
    w.code = rng() % 2 ? 256 : rng() % 300;
    w.data_length = rng();
    w.delay = rng() % 1000;
    w.chirp2 = rng();
    w.markers[1].enabled = rng() % 2;
    w.markers[2].width = rng() % 5000;
    w.n_u = rng() % 12;
    w.n_d = rng() % 12;
    for (auto& u : w.para_u) u = rng();
    for (auto& d : w.para_d) d = (rng() % 100000) / 7.0;
    w.save_file();
    std::string text = read_file(dir.file("src.wfa"));

    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    std::string out;
    for (const std::string& l : lines) {
        switch (rng() % 12) {
            case 0:
                break;  // dropped
            case 1:
                out += "; " + l + "\n";
                break;  // commented out
            case 2:
                out += "{" + l + "}\n";
                break;  // in a block
            case 3:
                out += l + "\r\n\r\n";
                break;  // CR LF, empty line
            case 4:
                out += l + " ; note {x\n}\n";
                break;  // comment opening a block
            case 5:
                out += l + "\n" + l + "1\n";
                break;  // repeated
            case 6:
                out = l + "\n" + out;
                break;  // moved to the top
            default:
                out += l + "\n";
                break;
        }
    }
    if (rng() % 3 == 0) out += "NAME";  // a key that ends the file
    return out;
}

// What analyze leaves: the log lines and the record as save_file writes it.
std::string analyze_result(const std::string& folder, const std::string& file) {
    const std::string log_path = folder + "/analyze.log";
    FILE* log = std::fopen(log_path.c_str(), "w");
    WF w;
    w.report_file = log;
    w.ini(folder.c_str(), file.c_str());
    w.analyze();
    std::fclose(log);
    w.report_file = nullptr;
    w.ini(folder.c_str(), "saved.out");
    w.save_file();
    return read_file(log_path) + "----\n" + read_file(folder + "/saved.out");
}

TEST(Definition_Fast_Path, AnalyzeMatchesTheWalk) {
    std::vector<std::string> texts;
    for (unsigned seed = 1; seed <= 60; ++seed) texts.push_back(definition_text(seed));
    texts.push_back("");
    texts.push_back("NAME=Test\n");
    texts.push_back("USER_FILENAME=user.uda\nNAME=late\nWAVEFORM_CODE=256\n");
    texts.push_back(random_text(9, 5000));
    for (size_t n = 0; n < texts.size(); ++n) {
        Scratch_Dir dir;
        write_file("def.wfa", texts[n]);
        MOL::set_fast_paths(false);
        const std::string walk = analyze_result(dir.path(), "def.wfa");
        MOL::set_fast_paths(true);
        const std::string fast = analyze_result(dir.path(), "def.wfa");
        EXPECT_EQ(fast, walk) << "definition " << n << ":\n" << texts[n];
    }
}

// The library walk over a program folder and an extra directory: same
// entries and the same log, byte for byte, with the fast paths on and off.
// The folders hold a large file unrelated to any waveform, names in upper
// and mixed case, two names that differ only in case (each entry reads the
// file its folded name finds), a link to nothing and a directory whose names
// differ from a file's only in case, a file that reads nothing, a
// subdirectory that matches the pattern and a file of another extension.
TEST(Definition_Fast_Path, LibraryWalkMatchesTheWalk) {
    Scratch_Dir dir;
    std::filesystem::create_directories(dir.file("prog/sub.wfa"));
    std::filesystem::create_directories(dir.file("prog/extra"));
    for (unsigned seed = 1; seed <= 6; ++seed)
        write_file("prog/w" + std::to_string(seed) + ".wfa", definition_text(seed));
    write_file("prog/big.wfa", random_text(3, 300000));
    write_file("prog/UPPER.WFA", definition_text(7));
    write_file("prog/Mixed_Case.wfa", definition_text(8));
    write_file("prog/twin.wfa", definition_text(9));
    write_file("prog/TWIN.wfa", definition_text(10));
    write_file("prog/empty.wfa", "");
    // A link to nothing beside a file of its name in another case, and a
    // directory that the name of a file finds first.
    write_file("prog/GHOST.wfa", definition_text(15));
    std::filesystem::create_symlink("nowhere", dir.file("prog/ghost.wfa"));
    std::filesystem::create_directories(dir.file("prog/dup.wfa"));
    write_file("prog/DUP.WFA", definition_text(16));
    write_file("prog/other.wf", definition_text(11));
    for (unsigned seed = 12; seed <= 14; ++seed)
        write_file("prog/extra/E" + std::to_string(seed) + ".wfa", definition_text(seed));
    std::string result[2];
    for (int fast = 0; fast < 2; ++fast) {
        MOL::set_fast_paths(fast != 0);
        {
            WF_Manager m("lib");
            m.set_file_directory("extra");
            m.set_program_folder(dir.file("prog").c_str());
            m.walk("wfa");
            m.report();
            m.flush();
            for (const WF& e : m.entries) {
                result[fast] += std::string(e.name ? e.name : "") + " " + std::to_string(e.code) +
                                " " + std::to_string(e.data_length) + " " +
                                std::to_string(e.para_u[0]) + " " + std::to_string(e.para_d[1]) +
                                "\n";
            }
        }
        result[fast] += read_file("lib_WF_Manager.log");
    }
    MOL::set_fast_paths(true);
    EXPECT_EQ(result[1], result[0]);
    EXPECT_NE(result[1].find("big.wfa"), std::string::npos);
    EXPECT_NE(result[1].find("mixed_case.wfa"), std::string::npos);
    EXPECT_NE(result[1].find("3 Waveforms found in user-defined directory"), std::string::npos);
    EXPECT_EQ(result[1].find("other.wf\n"), std::string::npos);
}

// A log that cannot take the walk's lines reports it through the checked
// writer, with the fast paths on and off.
TEST(Definition_Fast_Path, LibraryWalkReportsALostLog) {
    Scratch_Dir dir;
    for (int i = 0; i < 40; ++i) write_file("w" + std::to_string(i) + ".wfa", definition_text(1));
    for (int fast = 0; fast < 2; ++fast) {
        const MOL::Fast_Paths_Scope scope(fast != 0);
        MOL::output_errors_clear();
        MOL::output_set_opener([](const std::string&, const char* mode, const char*) {
            return std::fopen("/dev/full", mode);
        });
        {
            WF_Manager m("lib");
            m.set_file_directory("missing");
            m.set_program_folder(dir.path().c_str());
            m.walk("wfa");
            ASSERT_EQ(m.N, 41);
        }
        MOL::output_set_opener(nullptr);
        EXPECT_NE(MOL::output_error().find("cannot write the log"), std::string::npos)
            << "fast " << fast << ": " << MOL::output_error();
        EXPECT_NE(MOL::output_error().find("No space left on device"), std::string::npos);
        MOL::output_errors_clear();
    }
}

// Every file of the folder is read once by a walk: one without most keys and
// a large unrelated one to their ends, and nothing of either again.
TEST(Definition_Fast_Path, LibraryWalkReadsEachFileOnce) {
    const MOL::Fast_Paths_Scope fast(true);  // what the fast key search saves
    Scratch_Dir dir;
    const std::string files[][2] = {
        {"sine.wfa",
         "NAME=Sine\nWAVEFORM_CODE=2\nPARA_N_U=2\nPARA_U0=00000001\nPARA_U1=00000040\n"},
        {"short.wfa", "; nothing but a comment\r\n"},
        {"big.wfa", random_text(4, 100000)},
    };
    uint64_t total = 0;
    for (const auto& f : files) {
        write_file(f[0], f[1]);
        total += f[1].size();
    }
    const uint64_t before = TP::bytes_read();
    WF_Manager m("lib");
    m.set_file_directory("missing");
    m.set_program_folder(dir.path().c_str());
    m.walk("wfa");
    EXPECT_EQ(TP::bytes_read() - before, total);
    ASSERT_EQ(m.N, 4);
    EXPECT_STREQ(m.entries[3].name, "Sine");
    EXPECT_EQ(m.entries[3].para_u[1], 0x40u);
}

}  // namespace
}  // namespace zevra_test
