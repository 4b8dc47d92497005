// Definition files, record reports and the waveform library walk.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "files/Utilities.h"
#include "log/MY_LOG.h"
#include "support/Test_Support.h"
#include "waveform/WF.h"
#include "waveform/WF_Manager.h"

namespace zevra_test {
namespace {

using MOL::Waveform::WF;
using MOL::Waveform::WF_Manager;

// A record whose log lines land in a file of the scratch directory.
struct Logged_Record {
    // Opens the log for writing, so an older file at that path is emptied, and hands the same
    // handle to the record. The record only borrows it; this struct closes it.
    explicit Logged_Record(const std::string& log_path) : path(log_path) {
        log = std::fopen(path.c_str(), "w");
        wf.report_file = log;
    }
    ~Logged_Record() { close(); }
    // Closes before reading, because lines still in the stdio buffer would otherwise be absent
    // from the file. After the first call the record has no report file, so take the text once all
    // logging is done.
    std::string text() {
        close();
        return read_file(path);
    }
    // Can run twice, as it does when text() is followed by the destructor: the null handle skips
    // the second fclose. Clearing report_file keeps the record from writing to a closed handle.
    void close() {
        if (log) std::fclose(log);
        log = nullptr;
        wf.report_file = nullptr;
    }
    std::string path;
    FILE* log = nullptr;
    WF wf;
};

// A file holding just NAME sends every other key down its missing-key path, so both the default
// values and the warnings that announce them are checked.
TEST(Definition_File_Test, NameOnlyFileTakesEveryDefault) {
    Scratch_Dir dir;
    write_file(dir.file("t.wf"), "NAME=Test\n");
    Logged_Record r(dir.file("analyze.log"));
    r.wf.ini(dir.path().c_str(), "t.wf");
    r.wf.chirp2 = 0x1234;  // defaults of the file, not of the record, apply
    r.wf.analyze();
    const WF& w = r.wf;
    // The missing code is stored as -1 in an unsigned field, which is why the log fragment below
    // reads "Waveform code: -1".
    EXPECT_EQ(w.code, 0xFFFFFFFFu);
    EXPECT_STREQ(w.name, "Test");
    EXPECT_EQ(w.data_length, 16u);
    EXPECT_EQ(w.memory_depth, 16u);
    EXPECT_EQ(w.delay, 16u);
    EXPECT_EQ(w.marker1, 0u);
    EXPECT_EQ(w.marker2, 8u);
    for (const auto& m : w.markers) {
        EXPECT_EQ(m.start, 0u);
        EXPECT_EQ(m.width, 0u);
        EXPECT_EQ(m.enabled, 1);
        EXPECT_EQ(m.polarity, 1);
    }
    EXPECT_EQ(w.chirp1, 0x1000000u);
    EXPECT_EQ(w.chirp2, 0x10000000u);
    EXPECT_EQ(w.chirp3, 0x1000000u);
    EXPECT_EQ(w.RESET_T1, 0u);
    EXPECT_EQ(w.RESET_T2, 5u);
    EXPECT_EQ(w.RESET_T3, 3u);
    EXPECT_EQ(w.user_filename, nullptr);
    // Asserted rather than expected, so a wrong count ends the test before the loop relies on
    // eight parameters of each kind.
    ASSERT_EQ(w.n_u, 8u);
    ASSERT_EQ(w.n_d, 8u);
    for (uint32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(w.para_u[i], 1u);
        EXPECT_EQ(w.para_d[i], 1.0);
    }
    const std::string log = r.text();
    // Each fragment is searched for separately. Line order is therefore checked inside a fragment
    // that spans several lines, but not between one fragment and the next.
    const char* lines[] = {
        "Error: No WAVEFORM_CODE Specified!!\nWaveform code: -1\nWaveform name: Test\n",
        "Warning: No DATALENGTH Specified, Default (0x10) is used!!\nDATALENGTH=00000010\n",
        "Warning: No MEMORYDEPTH Specified, Default (0x10) is used!!\n",
        "Warning: No DELAY Specified, Default (0x10) is used!!\n",
        "Warning: No MARKER1 Specified, Default (0) is used!!\n",
        "Warning: No MARKER2 Specified, Default (8) is used!!\nMARKER2=00000008\n",
        "Warning: No MARKER[2].start Specified, Default (0) is used!!\nMARKER[2].start=00000000\n",
        "Warning: No MARKER[1].width Specified, Default (0) is used!!\n",
        "Warning: No MARKER[0].enabled Specified, Default (true) is "
        "used!!\nMARKER[0].enabled=true\n",
        "Warning: No MARKER[2].polarity Specified, Default (true) is used!!\n",
        "Warning: No Chirp1 Specified, Default (0x1000000) is used!!\n",
        "Warning: No Chirp2 Specified, Default (0x10000000) is used!!\nCHIRP2=10000000\n",
        "Warning: No Chirp3 Specified, Default (0x1000000) is used!!\n",
        "Warning: No RESET_T1 Specified, Default (0) is used!!\n",
        "Warning: No RESET_T2 Specified, Default (5) is used!!\n",
        "Warning: No RESET_T3 Specified, Default (3) is used!!\nRESET_T3=00000003\n",
        "No user_filename specified\npara_n_u: 8\nWarning: No unsigned parameter 0 "
        "Specified!!\npara_u[ 0]: 1\n",
        "Warning: No unsigned parameter 7 Specified!!\n",
        "para_n_d: 8\nWarning: No double parameter 0 Specified!!\npara_d[ 0]:  1.000000000E+00\n",
        "Warning: No double parameter 7 Specified!!\n",
    };
    for (const char* l : lines) EXPECT_NE(log.find(l), std::string::npos) << l;
    EXPECT_EQ(log.find("Error: No NAME Specified!!"), std::string::npos);
}

// Fills one record with values that differ from the defaults, saves it, reads the file into a
// second record and compares the two. The saved text is then checked too, since a writer and a
// reader that changed together would still agree with each other.
TEST(Definition_File_Test, SavedRecordReadsBackEveryField) {
    Scratch_Dir dir;
    WF out;
    out.ini(dir.path().c_str(), "r.wfa");
    // A user code is needed here: with a code such as 1, save_file leaves USER_FILENAME out and
    // the name could not come back.
    out.code = 256;
    out.set_name("Round Trip");
    out.data_length = 0x12345;
    out.memory_depth = 0x4000;
    out.delay = 7;
    out.marker1 = 0x11;
    out.marker2 = 0x22;
    for (uint32_t i = 0; i < 3; ++i) {
        // Members are start, width, enabled, polarity. For i = 1 this gives 0x101, 0x21, 0, 1. The
        // two flags are opposite in every marker, so swapping them on the way out or in would
        // show.
        out.markers[i] = {0x100 * i + 1, 0x20 + i, static_cast<uint8_t>(i != 1),
                          static_cast<uint8_t>(i == 1)};
    }
    MOL::strasgn(&out.user_filename, "ch_a.uda");
    for (uint32_t i = 0; i < 8; ++i) {
        // The top bit is set in each value, for example 0xA0007777 for i = 7, so a conversion
        // limited to the signed 32-bit range would fail.
        out.para_u[i] = 0xA0000000u + i * 0x1111;
        // Runs from about -1.2E-03 for i = 0 to about -9.9E+04 for i = 7, which covers the sign
        // and both negative and positive exponents.
        out.para_d[i] = (i + 1) * -1.234567891234e-3 * std::pow(10.0, i);
    }
    out.chirp1 = 0xDEADBEEF;
    out.chirp2 = 1;
    out.chirp3 = 0x7FFFFFFF;
    out.RESET_T1 = 9;
    out.RESET_T2 = 10;
    out.RESET_T3 = 11;
    // Used here for its file and handle alone; its own record stays idle while the handle is lent
    // to the record being saved.
    Logged_Record save_log(dir.file("save.log"));
    out.report_file = save_log.log;
    out.save_file();
    // Must come before save_log.text(), which closes the handle that this record borrowed.
    out.report_file = nullptr;
    EXPECT_NE(save_log.text().find("Save File " + dir.path() + "/r.wfa\n"), std::string::npos);

    WF in;
    in.ini(dir.path().c_str(), "r.wfa");
    in.analyze();
    EXPECT_EQ(in.code, out.code);
    EXPECT_STREQ(in.name, "Round Trip");
    EXPECT_EQ(in.data_length, out.data_length);
    EXPECT_EQ(in.memory_depth, out.memory_depth);
    EXPECT_EQ(in.delay, out.delay);
    EXPECT_EQ(in.marker1, out.marker1);
    EXPECT_EQ(in.marker2, out.marker2);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(in.markers[i].start, out.markers[i].start) << i;
        EXPECT_EQ(in.markers[i].width, out.markers[i].width) << i;
        EXPECT_EQ(in.markers[i].enabled, out.markers[i].enabled) << i;
        EXPECT_EQ(in.markers[i].polarity, out.markers[i].polarity) << i;
    }
    EXPECT_STREQ(in.user_filename, "ch_a.uda");
    for (uint32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(in.para_u[i], out.para_u[i]) << i;
        // The file keeps ten significant digits, so -1.234567891234E-03 comes back as
        // -1.234567891E-03. Rounding costs at most 5e-10 of the value, within the 1e-9 allowed.
        // The hexadecimal fields lose nothing and are compared exactly.
        EXPECT_NEAR(in.para_d[i], out.para_d[i], std::fabs(out.para_d[i]) * 1e-9) << i;
    }
    EXPECT_EQ(in.chirp1, out.chirp1);
    EXPECT_EQ(in.chirp2, out.chirp2);
    EXPECT_EQ(in.chirp3, out.chirp3);
    EXPECT_EQ(in.RESET_T1, out.RESET_T1);
    EXPECT_EQ(in.RESET_T2, out.RESET_T2);
    EXPECT_EQ(in.RESET_T3, out.RESET_T3);

    // The file's lines, byte for byte, for the fixed-format keys.
    const std::string text = read_file(dir.file("r.wfa"));
    // rfind with position 0 can match only at the start, so this checks that the file begins with
    // these lines. Data length 0x12345 is padded to eight hexadecimal digits.
    EXPECT_EQ(text.rfind("NAME=Round Trip\nWAVEFORM_CODE=256\nDATALENGTH=00012345\n", 0), 0u);
    EXPECT_NE(
        text.find(
            "MARKER[1].start=101\nMARKER[1].width=21\nMARKER[1].enabled=0\nMARKER[1].polarity=1\n"),
        std::string::npos);
    EXPECT_NE(text.find("USER_FILENAME=ch_a.uda\nPARA_N_U=8\nPARA_U0=A0000000\n"),
              std::string::npos);
    EXPECT_NE(text.find("PARA_D0=-1.234567891E-03\n"), std::string::npos);
    EXPECT_NE(text.find("RESET_T3=0000000B\n"), std::string::npos);
}

// Code 1 must leave the key out, while 256 and 257 must write it. Codes between 1 and 256 are not
// covered.
TEST(Definition_File_Test, UserFileNameIsWrittenOnlyForUserCodes) {
    Scratch_Dir dir;
    for (uint32_t code : {1u, 256u, 257u}) {
        WF w;
        w.ini(dir.path().c_str(), "u.wf");
        w.code = code;
        MOL::strasgn(&w.user_filename, "x.uda");
        w.save_file();
        bool written =
            read_file(dir.file("u.wf")).find("USER_FILENAME=x.uda\n") != std::string::npos;
        EXPECT_EQ(written, code != 1) << code;
    }
}

// Covers a count below the array size, a count above it and one that is not a number. With
// PARA_N_U=3, PARA_U2=12 is read as 0x12 while PARA_U5 is ignored; with 12 the count is cut to 8,
// so PARA_U5 is read as 0x15.
TEST(Definition_File_Test, CountsAndFlagsAsRead) {
    Scratch_Dir dir;
    struct Case {
        const char* text;
        uint32_t n_u;
        uint32_t u2, u5;
        // Expected flag after reading: 7 in the file becomes 1, so any nonzero number is not kept
        // as it stands.
        uint8_t enabled1;
    } cases[] = {
        {"PARA_N_U=3\nPARA_U0=10\nPARA_U1=11\nPARA_U2=12\nPARA_U5=15\nMARKER[1].enabled=0\n", 3,
         0x12, 0x99, 0},
        {"PARA_N_U=12\nPARA_U2=12\nPARA_U5=15\nMARKER[1].enabled=7\n", 8, 0x12, 0x15, 1},
        {"PARA_N_U=x\nMARKER[1].enabled=on\n", 0, 0x99, 0x99,
         0},  // decimals that do not convert count as 0
    };
    for (const Case& c : cases) {
        write_file(dir.file("c.wf"), c.text);
        WF w;
        // A marker value that differs from 1, the default for a missing parameter. Finding 0x99
        // afterwards proves the slot was not touched at all, neither read nor defaulted.
        for (auto& u : w.para_u) u = 0x99;
        w.ini(dir.path().c_str(), "c.wf");
        w.analyze();
        EXPECT_EQ(w.n_u, c.n_u) << c.text;
        EXPECT_EQ(w.para_u[2], c.u2) << c.text;
        EXPECT_EQ(w.para_u[5], c.u5) << c.text;
        EXPECT_EQ(w.markers[1].enabled, c.enabled1) << c.text;
        EXPECT_EQ(w.para_u.size(), 8u);
    }
    // A hexadecimal value that does not convert leaves the field as it was.
    write_file(dir.file("c.wf"), "DATALENGTH=zz\nCHIRP1=\n");
    WF w;
    // Neither preset equals the default of its key (0x10 and 0x1000000), so the checks tell a key
    // that is present but unreadable from a key that is absent, which would take the default.
    w.data_length = 0x77;
    w.chirp1 = 0x55;
    w.ini(dir.path().c_str(), "c.wf");
    w.analyze();
    EXPECT_EQ(w.data_length, 0x77u);
    EXPECT_EQ(w.chirp1, 0x55u);
}

// The key search matches text anywhere, not just at the start of a line, so the order of keys
// matters. Files from save_file put NAME first and therefore read back their own name.
TEST(Definition_File_Test, NameLookupFindsTheFirstOccurrence) {
    Scratch_Dir dir;
    write_file(dir.file("n.wf"), "WAVEFORM_CODE=257\nUSER_FILENAME=data.uda\nNAME=Late\n");
    WF w;
    w.ini(dir.path().c_str(), "n.wf");
    w.analyze();
    EXPECT_STREQ(w.name, "data.uda");  // "NAME" inside USER_FILENAME= comes first
    EXPECT_STREQ(w.user_filename, "data.uda");
    EXPECT_EQ(w.code, 257u);
}

TEST(Definition_File_Test, UnreadableFileLeavesTheRecordAlone) {
    Scratch_Dir dir;
    Logged_Record r(dir.file("a.log"));
    r.wf.ini(dir.path().c_str(), "missing.wf");
    // Had analyze gone on to apply its defaults, the missing code would have turned this into
    // 0xFFFFFFFF.
    r.wf.code = 5;
    r.wf.analyze();
    EXPECT_EQ(r.wf.code, 5u);
    EXPECT_NE(r.text().find("Error in open file: " + dir.path() + "/missing.wf\n"),
              std::string::npos);
    // Writing into a folder that does not exist reports on the report file only.
    Logged_Record s(dir.file("s.log"));
    s.wf.ini((dir.path() + "/no/such").c_str(), "x.wf");
    s.wf.save_file();
    // Compares the whole log, so a failed save must not also write the "Save File" line that a
    // successful one leaves.
    EXPECT_EQ(s.text(), "Error in open file: " + dir.path() + "/no/such/x.wf\n");
}

// Both slash kinds count as separators. A path without one changes the file name and keeps the
// earlier folder, here "keep".
TEST(Definition_File_Test, SetFilenameSplitsAtTheLastSeparator) {
    struct Case {
        const char* path;
        const char* dir;
        const char* file;
    } cases[] = {{"C:\\lib\\sine.wfa", "C:\\lib", "sine.wfa"},
                 {"sine.wfa", "keep", "sine.wfa"},
                 {"\\sine.wfa", "\\", "sine.wfa"},  // the root, not no folder
                 {"/sine.wfa", "/", "sine.wfa"},
                 {"/data/lib/b.wf", "/data/lib", "b.wf"}};
    for (const Case& c : cases) {
        WF w;
        w.ini("keep", "old");
        w.set_filename(c.path);
        EXPECT_STREQ(w.dir, c.dir) << c.path;
        EXPECT_STREQ(w.filename, c.file) << c.path;
    }
    WF w;
    w.ini("keep", "old");
    // A null path is ignored and the earlier name stays.
    w.set_filename(nullptr);
    EXPECT_STREQ(w.filename, "old");
}

TEST(Definition_File_Test, ReportAndMarkerReport) {
    Scratch_Dir dir;
    WF w;
    w.set_name("R");
    w.ch = 1;
    // Sets the counts of unsigned and double parameters to 2 and 1. The report lists only that
    // many, which is why para_u[2] must not appear below.
    w.ini(2, 1);
    w.para_u[1] = 0xAB;
    w.para_d[0] = 2.5;
    w.markers[2] = {0x30, 0x40, 0, 1};
    FILE* f = std::fopen(dir.file("r.txt").c_str(), "w");
    w.report(f);
    // Closed by the caller, since report only writes to the stream it is given; the text is
    // complete on disk after this.
    std::fclose(f);
    const std::string text = read_file(dir.file("r.txt"));
    EXPECT_NE(text.find("\tcode:        0\n\tcahnnel:     B\n"), std::string::npos);
    EXPECT_NE(text.find("\tname:        R\n"), std::string::npos);
    EXPECT_NE(text.find("\tMarker 2:\n\t\tStart:          30\n\t\tWidth:          40\n"
                        "\t\tEnabled:  false\n\t\tPolarity: true\n"),
              std::string::npos);
    EXPECT_NE(text.find("\tpara_u[1]: ab\n\tpara_d[0]:  2.50000E+00\n"), std::string::npos);
    EXPECT_EQ(text.find("para_u[2]"), std::string::npos);
}

// Asks for 12 unsigned parameters where the array holds 8, and the copy must end up with a count
// of 8. Renaming the source after the copy shows that the two records do not share the name's
// storage.
TEST(Definition_File_Test, CopyIsDeepAndBounded) {
    WF a;
    a.set_name("A");
    a.ini(12, 3);
    a.para_u[7] = 77;
    WF b;
    b.copy(a);
    a.set_name("changed");
    EXPECT_STREQ(b.name, "A");
    EXPECT_EQ(b.para_u.size(), 8u);
    EXPECT_EQ(b.n_u, 8u);
    EXPECT_EQ(b.para_u[7], 77u);
    EXPECT_EQ(b.n_d, 3u);
}

TEST(WF_Manager_Test, WalkListsTheProgramFolderAndReportsTheMissingExtraDirectory) {
    Scratch_Dir dir;
    std::filesystem::create_directory(dir.file("prog"));
    write_file(dir.file("prog/b.wf"), "NAME=Bee\nWAVEFORM_CODE=1\n");
    write_file(dir.file("prog/A.WF"), "NAME=Ay\nWAVEFORM_CODE=101\n");
    write_file(dir.file("prog/c.wfa"), "NAME=Other family\n");
    // Set before the manager is built so that its log lands in the scratch directory. The setting
    // outlives the manager, hence the return to "." afterwards.
    MOL::log_folder_store(dir.path().c_str());
    {
        WF_Manager m("AWG");
        m.set_program_folder(dir.file("prog").c_str());
        m.walk("wf");
        // The default entry plus A.WF and b.wf. The extension is matched without regard to case
        // but in full, so c.wfa is not taken for "wf".
        ASSERT_EQ(m.N, 3);
        ASSERT_EQ(m.entries.size(), 3u);
        EXPECT_STREQ(m.entries[0].name, "Default");
        // Entries carry the file name folded to lower case, and a.wf comes ahead of b.wf.
        EXPECT_STREQ(m.entries[1].filename, "a.wf");
        EXPECT_STREQ(m.entries[1].name, "Ay");
        EXPECT_EQ(m.entries[1].code, 101u);
        EXPECT_STREQ(m.entries[1].dir, dir.file("prog").c_str());
        EXPECT_STREQ(m.entries[2].name, "Bee");
        m.report();
        m.flush();
        // The scratch directory is the current one during the test, and the walk through another
        // folder must leave it so.
        EXPECT_EQ(std::filesystem::current_path().string(), dir.path());
        // The lower-case entry name finds A.WF again when it is saved.
        m.entries[1].set_name("Ay again");
        m.entries[1].save_file();
        EXPECT_EQ(read_file(dir.file("prog/A.WF")).rfind("NAME=Ay again\n", 0), 0u);
        // On a file system that tells case apart, writing to the folded name directly would have
        // created this second file beside A.WF.
        EXPECT_FALSE(file_exists(dir.file("prog/a.wf")));
    }
    MOL::log_folder_store(".");
    // Read after the manager's block has ended, because the "Save File" line is logged later than
    // the explicit flush. That line shows the name found on disk, A.WF, not the folded one.
    const std::string log = read_file(dir.file("AWG_WF_Manager.log"));
    EXPECT_EQ(log.rfind("Waveform Manager Initialization done.\n", 0), 0u);
    // The default entry is not counted here, though it is part of N.
    EXPECT_NE(log.find("2 Waveforms found in Program Folder\n"), std::string::npos);
    EXPECT_NE(log.find("Looking for the Extra directory: .\\__WF\n"), std::string::npos);
    EXPECT_NE(log.find("There is no user-defined directory .\\__WF\n"), std::string::npos);
    EXPECT_NE(log.find(" 0  ---                     a.wf "), std::string::npos);
    EXPECT_NE(log.find("File_name= Default\nFile_name= a.wf\nFile_name= b.wf\n"),
              std::string::npos);
    EXPECT_NE(log.find("Save File " + dir.path() + "/prog/A.WF\n"), std::string::npos);
}

// No extra directory is set, so the built-in .\__WF applies. It must be found under the program
// folder, with the backslash taken as a separator, and its entries follow those of the program
// folder.
TEST(WF_Manager_Test, ExtraDirectoryWithBackslashesIsFound) {
    Scratch_Dir dir;
    std::filesystem::create_directories(dir.file("prog/__WF"));
    write_file(dir.file("prog/z.wf2"), "NAME=Zed\n");
    write_file(dir.file("prog/__WF/e.wf2"), "NAME=Extra\n");
    MOL::log_folder_store(dir.path().c_str());
    WF_Manager m("DSM2");
    m.set_program_folder(dir.file("prog").c_str());
    m.walk("wf2");
    MOL::log_folder_store(".");
    ASSERT_EQ(m.N, 3);
    EXPECT_STREQ(m.entries[1].name, "Zed");
    EXPECT_STREQ(m.entries[2].name, "Extra");
    // The default record of other extensions.
    const WF& d = m.entries[0];
    EXPECT_EQ(d.code, 2u);
    EXPECT_EQ(d.data_length, 0x4000u);
    EXPECT_EQ(d.memory_depth, 0x4000u);
    EXPECT_EQ(d.markers[2].start, 0x300u);
    EXPECT_EQ(d.markers[2].width, 0x400u);
    EXPECT_EQ(d.para_u[1], 64u);
    EXPECT_STREQ(d.dir, ".//");
    // Drops the default entry as well, so the manager is left with no entry at index 0.
    m.kill();
    EXPECT_EQ(m.N, 0);
    EXPECT_TRUE(m.entries.empty());
}

TEST(WF_Manager_Test, DefaultEntryOfTheWfExtension) {
    Scratch_Dir dir;
    MOL::log_folder_store(dir.path().c_str());
    WF_Manager m("DSM");
    MOL::log_folder_store(".");
    // Must be set before ini_default, which picks its values by extension: "wf" gives code 0 and
    // length 0x100, while "wf2" in the test above gives code 2 and length 0x4000.
    m.extension = "wf";
    m.ini_default();
    const WF& d = m.entries[0];
    EXPECT_EQ(d.code, 0u);
    EXPECT_EQ(d.data_length, 0x100u);
    EXPECT_EQ(d.memory_depth, 16u);
    EXPECT_EQ(d.markers[1].width, 16u);
    EXPECT_EQ(d.markers[1].polarity, 1);
    EXPECT_EQ(d.marker2, 16u);
    EXPECT_EQ(d.chirp2, 0x10000000u);
    EXPECT_EQ(d.chirp3, 0x100000u);
    EXPECT_EQ(d.para_u[1], 1u);
}

// A name that matches no file exactly deletes the file whose name differs
// only in case; an exact match wins over it, and a different name is left.
TEST(Definition_File_Test, DeleteFileFindsTheNameWithoutRegardToCase) {
    struct Case {
        const char* label;
        std::vector<const char*> on_disk;
        const char* filename;
        // Names expected to remain, listed in sorted order because they are compared with a sorted
        // directory listing.
        std::vector<const char*> left;
    } cases[] = {
        {"upper case on disk", {"A.WF", "b.wf"}, "a.wf", {"b.wf"}},
        {"mixed case on disk", {"Sine.Wfa"}, "sine.wfa", {}},
        {"exact name first", {"a.wf", "A.WF"}, "a.wf", {"A.WF"}},
        {"no match", {"ab.wf"}, "a.wf", {"ab.wf"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new directory for each case, so files left by one case cannot count in the next.
        Scratch_Dir dir;
        for (const char* name : c.on_disk) write_file(dir.file(name), "NAME=x\n");
        WF w;
        // The folder given here does not exist and plays no part: the file is looked up in the
        // current directory, which is the scratch one.
        w.ini("elsewhere", c.filename);
        w.delete_file();
        std::vector<std::string> left;
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            left.push_back(e.path().filename().string());
        // directory_iterator gives no fixed order, so the names are sorted before the comparison.
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, std::vector<std::string>(c.left.begin(), c.left.end()));
    }
}

}  // namespace
}  // namespace zevra_test

namespace zevra_test {
namespace {

// The manager's own record gets one parameter of each kind while the default entry keeps eight.
// The differing counts tell the two nested WF sections apart in the dump.
TEST(Definition_File_Test, DebugDumpNestsTheParameters) {
    Scratch_Dir dir;
    MOL::log_folder_store(dir.path().c_str());
    WF_Manager m("DUMP");
    MOL::log_folder_store(".");
    m.ini(1, 1);
    // Appears in the dump in hexadecimal and decimal, 2a and 42.
    m.para_u[0] = 0x2A;
    m.extension = "wfa";
    m.ini_default();
    FILE* f = std::fopen(dir.file("dump.txt").c_str(), "w");
    m.debugdump(f);
    std::fclose(f);
    const std::string text = read_file(dir.file("dump.txt"));
    EXPECT_EQ(text.rfind("WF_Manager::\n\t\t                  file_directory .\\__WF\n", 0), 0u)
        << text;
    // The n_d line directly after para_u[0] shows that the dump stops at n_u parameters rather
    // than listing all eight slots.
    EXPECT_NE(
        text.find(
            "\t// *wf_real\n\tWF::\n\t\t\t                             n_u        1 (         1)\n"
            "\t\t\t\t                       para_u[0]       2a (        42)\n"
            "\t\t\t                             n_d        1 (         1)\n"),
        std::string::npos)
        << text;
    EXPECT_NE(
        text.find(
            "\t// *wf:\n\tWF::\n\t\t\t                             n_u        8 (         8)\n"),
        std::string::npos);
    EXPECT_NE(text.find("\tEnd of WF\n\nEnd of WF_Manager\n\n"), std::string::npos);
}

// Two files share one name, and the record's folder points at the one in sub. The file in the
// current directory is the one deleted, so a caller has to be in the right directory first.
TEST(Definition_File_Test, DeleteFileUsesTheFileNameAlone) {
    Scratch_Dir dir;
    std::filesystem::create_directory(dir.file("sub"));
    write_file(dir.file("d.wf"), "NAME=here\n");
    write_file(dir.file("sub/d.wf"), "NAME=there\n");
    WF w;
    w.ini(dir.file("sub").c_str(), "d.wf");
    w.delete_file();
    EXPECT_FALSE(file_exists(dir.file("d.wf")));
    EXPECT_TRUE(file_exists(dir.file("sub/d.wf")));
}

}  // namespace
}  // namespace zevra_test
