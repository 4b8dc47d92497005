// The waveform library behind its gate, the current record's names, user
// data into the selected channel, the INI directories and the debug dump.
#include <gtest/gtest.h>

#include "AWG_API_Fixture.h"
#include "support/Core_Fixture.h"
#include "waveform/WF.h"
#include "waveform/WF_Manager.h"
#include "families/awg/AWG_Group_API.h"
#include "log/Debug_Dump.h"
#include "support/File_Capture.h"

using namespace MOL;
using namespace zevra_test;

namespace {

// Exercises the waveform library of an AWG object, the loading of user data, the INI file and the
// debug dump, mostly through files written to a scratch folder and logs read back afterwards.
// Library members answer with placeholders until ini_WF_manager has created the manager. From then
// on update_wf copies a list entry into the current record, and the set, save and delete members
// work from there. The dump tests compare text layout as well as content. The group test at the
// end stands outside the fixture and handles the simulator itself.
bool contains_text(const std::string& text, const std::vector<std::string>& parts) {
    for (const std::string& p : parts)
        if (text.find(p) == std::string::npos) return false;
    return true;
}

// Writes the definition through WF's own save_file, so the tests read the format that the library
// produces. Call it before ini_WF_manager if the entry is to be in the first list.
void write_definition(const std::string& folder, const char* file, const char* name, uint32_t code,
                      uint32_t depth) {
    Waveform::WF w;
    w.ini(folder.c_str(), file);
    w.code = code;
    w.set_name(name);
    w.memory_depth = depth;
    w.save_file();
}

TEST_F(AWG_API_Fixture, LibraryMembersWaitForTheManager) {
    bind("AWG_KE:7", 7);
    write_definition(dir.path(), "a.wfa", "First", 1, 0x400);
    EXPECT_EQ(api->get_N(), 0);
    EXPECT_EQ(api->get_WF_number(), 0);
    EXPECT_EQ(api->get_File_Directory(), " ");
    // Without the manager the index is irrelevant: 0, 3 and -1 give the same placeholders. Note
    // the two kinds, a message from the get_WF_ members and a single blank from get_name and
    // get_filename.
    for (int32_t i : {0, 3, -1}) {
        EXPECT_EQ(api->get_WF_name(i), "NULL--WF_manager not exist");
        EXPECT_EQ(api->get_WF_filename(i), "NULL--WF_manager not exist");
        EXPECT_EQ(api->get_WF_directory(i), "NULL--WF_manager not exist");
        EXPECT_EQ(api->get_name(i), " ");
        EXPECT_EQ(api->get_filename(i), " ");
    }
    // Neither call creates the manager as a side effect; both leave the list empty.
    api->manager_refresh();
    api->update_wf(0);
    EXPECT_EQ(api->get_N(), 0);
    EXPECT_EQ(api->get_manager(), nullptr);

    // The record's own setters work without the manager; the gated ones don't.
    api->wf_set_name("Direct");
    EXPECT_STREQ(api->test_device().wave.wf->name, "Direct");
    api->set_WF_name("Gated");
    EXPECT_STREQ(api->test_device().wave.wf->name, "Direct");
}

TEST_F(AWG_API_Fixture, ManagerLoadsEntryZeroIntoTheCurrentRecord) {
    write_definition(dir.path(), "only.wfa", "Only One", 1, 0x400);
    bind("AWG_KE:7", 7);
    api->ini_WF_manager();
    ASSERT_NE(api->get_manager(), nullptr);
    // Creating the manager sets bit 0 of op; other bits are not checked here.
    EXPECT_EQ(api->op & 1u, 1u);
    // Entry 0 is the manager's default record; the files follow it.
    ASSERT_EQ(api->get_N(), 2);
    EXPECT_EQ(api->get_WF_name(0), "Default");
    EXPECT_EQ(api->get_WF_name(1), "Only One");
    // No update_wf call has been made yet, so creating the manager has itself copied entry 0 into
    // the record, name and marker values included.
    EXPECT_EQ(api->current_n, 0);
    EXPECT_STREQ(api->test_device().wave.wf->name, "Default");
    EXPECT_EQ(api->get_marker1(), 0u);
    EXPECT_EQ(api->get_marker2(), 8u);
    api->update_wf(1);
    const Waveform::WF& r = *api->test_device().wave.wf;
    EXPECT_STREQ(r.name, "Only One");
    EXPECT_EQ(r.memory_depth, 0x400u);
    EXPECT_EQ(api->current_n, 1);
    // The i=0 line comes from creating the manager, the i=1 line from the explicit call above.
    EXPECT_TRUE(contains_text(command_log(), {"update_wf, i=0\n", "update_wf, i=1\n"}));
    // Indexes past the list read as empty and copy nothing.
    api->set_WF_name("Renamed");
    EXPECT_EQ(api->get_WF_name(5), "");
    // The record was renamed just before, so a copy from any entry would overwrite "Renamed" and
    // show up. The current index must stay at 1 too.
    api->update_wf(5);
    EXPECT_STREQ(api->test_device().wave.wf->name, "Renamed");
    EXPECT_EQ(api->current_n, 1);
}

// The library folds file names to lower case; saving and deleting an entry
// act on the file the walk found, whatever the case of its name.
TEST_F(AWG_API_Fixture, SaveAndDeleteReachTheFileFoundWithAnotherCase) {
    write_definition(dir.path(), "UPPER.WFA", "Upper", 1, 0x400);
    bind("AWG_KE:7", 7);
    api->ini_WF_manager();
    ASSERT_EQ(api->get_N(), 2);
    ASSERT_EQ(api->get_WF_filename(1), "upper.wfa");
    api->update_wf(1);
    api->set_WF_name("Saved again");
    api->save_WF();
    // rfind with position 0 tests for a prefix, so the name has to be the first line of the file.
    EXPECT_EQ(read_file("UPPER.WFA").rfind("NAME=Saved again\n", 0), 0u);
    // On a case-sensitive file system, saving under the folded name would leave a second file
    // beside the original.
    EXPECT_FALSE(file_exists("upper.wfa"));
    api->delete_WF(1);
    EXPECT_FALSE(file_exists("UPPER.WFA"));
}

TEST_F(AWG_API_Fixture, UserDataGoesToTheSelectedChannel) {
    bind("AWG_KE:7", 7);
    write_file("in.udas", std::string("\xFF\x1F\x34\x82", 4));
    write_file("in.uda", "#type=5\n#hex=1\n7FF 1\n001 0\n002 1\n");
    api->set_channel_select(1);
    // The file holds four bytes and the call returns 2, so an entry of this format takes two
    // bytes.
    EXPECT_EQ(api->user_define_stream_file("in.udas"), 2u);
    EXPECT_EQ(api->test_device().common.user_data.user_size(1), 2u);
    EXPECT_EQ(api->test_device().common.user_data.user_size(0), 0u);
    api->set_channel_select(0);
    // The two lines starting with # are settings and do not count; the three data lines give 3.
    // Channel 1 keeps the two entries it received earlier.
    EXPECT_EQ(api->user_define_file("in.uda", 2e9), 3u);
    EXPECT_EQ(api->test_device().common.user_data.user_size(0), 3u);
    EXPECT_EQ(api->test_device().common.user_data.user_size(1), 2u);
    const uint32_t data[] = {1, 2, 3, 4};
    const uint32_t control[] = {1, 0, 1, 0};
    api->set_channel_select(1);
    api->user_define_bulk(data, control, 4);
    // Channel 1 held two entries before the bulk call and now holds 4, not 6: new data replaces
    // the old.
    EXPECT_EQ(api->test_device().common.user_data.user_size(1), 4u);
    EXPECT_TRUE(api->test_device().common.user_data.user_has_markers(1));
    EXPECT_EQ(api->user_define_file("missing.uda", 2e9), 0u);
}

TEST_F(AWG_API_Fixture, IniFileSetsTheDirectories) {
    write_file("awg_win.ini", "File_Directory=lib_dir\nDump_Directory=dumps\n");
    write_definition(dir.path(), "a.wfa", "A", 1, 16);
    bind("AWG_KE:7", 7);
    api->ini_WF_manager();
    // The manager has to exist by now, because get_File_Directory returns just a blank without it
    // and the directory could not be read back.
    api->Ini();
    EXPECT_EQ(api->get_Dump_Directory(), "dumps");
    EXPECT_NE(api->get_File_Directory().find("lib_dir"), std::string::npos);
    EXPECT_NE(function_log().find("INI-->> File_Directory: lib_dir\n"), std::string::npos);
    EXPECT_NE(function_log().find("INI-->> Dump_Directory: dumps\n"), std::string::npos);
}

TEST_F(AWG_API_Fixture, MissingIniKeysLogEmptyValuesAndChangeNothing) {
    bind("AWG_KE:7", 7);
    const std::string before = api->get_Dump_Directory();
    api->Ini();  // no awg_win.ini here
    EXPECT_EQ(api->get_Dump_Directory(), before);
    EXPECT_NE(function_log().find("INI-->> File_Directory: \nINI-->> Dump_Directory: \n"),
              std::string::npos);
}

TEST_F(AWG_API_Fixture, DebugDumpGoesToTheProgramFolder) {
    bind("AWG_KE:7", 7);
    // Without an argument the dump opens a file of its own, Debug_Dump.dat, and notes the fact in
    // the function log. The overload further down writes to a file that the caller opens and
    // closes.
    api->debugdump();
    const std::string dump = read_file("Debug_Dump.dat");
    EXPECT_NE(dump.find("API_DESCRIPTION"), std::string::npos);
    EXPECT_NE(dump.find("ini_file_name"), std::string::npos);
    EXPECT_NE(function_log().find("Debug Dump!!\n"), std::string::npos);

    // Into an open file: this object's fields, the interpreter, the library
    // manager once it exists, the signature manager.
    api->ini_WF_manager();
    FILE* f = std::fopen("open_dump.dat", "w");
    ASSERT_NE(f, nullptr);
    api->debugdump(f);
    std::fclose(f);
    EXPECT_TRUE(contains_in_order(
        read_file("open_dump.dat"),
        {"op", "waveform_ext", "ini_file_name", "API_VERSION", "API_SUBVERSION", "API_AUX",
         "API_DESCRIPTION", "MOL_Common_Parser", "WF_Manager", "SIGNATURE_MANAGER"}));
}

// The API object's own fields open the dump at the starting level, with no
// title of their own; each section after them opens and closes at that level.
TEST_F(AWG_API_Fixture, DebugDumpFieldsStandUntitledAtTheStartingLevel) {
    bind("AWG_KE:7", 7);
    api->ini_WF_manager();
    // The level is shared state outside the API object, so it is checked before and after the
    // dump: a section that failed to restore it would shift the layout of later dumps.
    ASSERT_EQ(debugdump_level(), 0u);
    const std::string dump = written_by([&](FILE* f) { api->debugdump(f); });
    EXPECT_EQ(debugdump_level(), 0u);
    EXPECT_EQ(dump.find("Common_API"), std::string::npos);

    char op_line[96];
    // Rebuilds the expected line: a tab, the name right-aligned in 32 columns, then the value in
    // hex and in decimal. Position 0 in the check below also proves that no title precedes it.
    std::snprintf(op_line, sizeof op_line, "\t%32s %8x (%10d)\n", "op", api->op,
                  static_cast<int>(api->op));
    EXPECT_EQ(dump.rfind(op_line, 0), 0u) << dump.substr(0, 200);
    char version_line[96];
    // The leading line feed ties the match to the start of a line, so exactly one tab of
    // indentation is accepted.
    std::snprintf(version_line, sizeof version_line, "\n\t%32s %8x (%10d)\n", "API_VERSION", 1u, 1);
    EXPECT_NE(dump.find(version_line), std::string::npos);
    for (const char* section : {"MOL_Common_Parser", "WF_Manager", "SIGNATURE_MANAGER"})
        EXPECT_NE(dump.find(std::string("\n") + section + "::\n"), std::string::npos) << section;
    for (const char* end : {"MOL_Common_Parser", "WF_Manager"})
        EXPECT_NE(dump.find(std::string("\nEnd of ") + end + "\n\n"), std::string::npos) << end;
    // The last section's end closes the dump at the starting level.
    ASSERT_GE(dump.size(), 3u);
    ASSERT_EQ(dump.substr(dump.size() - 2), "\n\n");
    // The dump ends in two line feeds, at size-2 and size-1. Searching back from size-3 skips both
    // and finds the one before the last line, and adding 1 gives where that line starts. If there
    // is none, npos + 1 wraps to 0, the start of the dump.
    const size_t last_line = dump.rfind('\n', dump.size() - 3) + 1;
    EXPECT_EQ(dump.compare(last_line, 7, "End of "), 0) << dump.substr(last_line);
}

TEST(AWG_Group, EmptyBusAndScanOrder) {
    Scratch_Dir dir;
    Sim::reset();
    ASSERT_TRUE(Sim::configure("DSM_KA:1"));
    {
        // A bus with only a DSM module gives an empty group, and an index past its end reads as
        // serial number 0. The inner block destroys this group before the bus is configured again.
        AWG::AWG_Group_API none;
        EXPECT_EQ(none.get_number(), 0u);
        EXPECT_EQ(none.get_sn(0), 0u);
    }
    Sim::reset();
    ASSERT_TRUE(Sim::configure("AWG_KE:7,DSM_KA:1,AWG_KA:3"));
    AWG::AWG_Group_API group;
    ASSERT_EQ(group.get_number(), 2u);
    // The order is that of the bus entries and not of the numbers: 7 comes before 3, and the DSM
    // module between them takes no index.
    EXPECT_EQ(group.get_sn(0), 7u);
    EXPECT_EQ(group.get_sn(1), 3u);
    EXPECT_EQ(group.get_sn(2), 0u);
    group.Dispose();
    // The second Dispose must be harmless, and the group is empty afterwards.
    group.Dispose();
    EXPECT_EQ(group.get_number(), 0u);
    Sim::reset();
}

}  // namespace
