// Common_API: the waveform library (the manager a family's ini_WF_manager
// creates) and the current record's name, file name and saving. Until the
// manager exists (bit 0 of op), the library members do nothing or return
// their stated default.
#include "api/Common_API.h"
#include "api/detail/Common_API_Helpers.h"
#include "interpreter/MOL_Common_Parser.h"
#include "log/Output_Check.h"
#include "waveform/WF.h"
#include "waveform/WF_Manager.h"

namespace MOL {

using namespace Common_API_Helpers;

namespace {

constexpr const char* NO_MANAGER = "NULL--WF_manager not exist";

}  // namespace

void Common_API::create_manager() {
    on_device([&](auto& d) {
        char base[256];
        bounded_printf(base, sizeof base, "%s_SN%03d", get_module_name(),
                       static_cast<int>(d.usb.di.sn));
        // The set of logs binding chose (its own when another process holds
        // the module's).
        if (d.logs_in_use_elsewhere) bounded_copy(base, d.log_prefix.c_str());
        manager.reset(new Waveform::WF_Manager(base));
        op |= 1u;
        manager_refresh();
        update_wf(0);
    });
}

Waveform::WF* Common_API::entry(int32_t i) {
    // library() is tested before manager is dereferenced. With 3 entries, 0 to 2 pass while -1 and
    // 3 give null, so callers need only a null test.
    if (!library() || i < 0 || static_cast<size_t>(i) >= manager->entries.size()) return nullptr;
    // Points into the manager's own list, so do not keep it across manager_refresh, which rebuilds
    // that list.
    return &manager->entries[static_cast<size_t>(i)];
}

int16_t Common_API::get_N() {
    return library() ? static_cast<int16_t>(manager->N) : 0;
}
int32_t Common_API::get_WF_number() {
    return library() ? manager->N : 0;
}
std::string Common_API::get_File_Directory() {
    return library() ? manager->file_directory : " ";
}
void Common_API::set_File_Directory(const std::string& dir) {
    if (!library()) return;
    char buf[1024];
    manager->set_file_directory(cut(buf, dir));
}
void Common_API::manager_refresh() {
    if (!library()) return;
    on_device([&](auto& d) {
        manager->kill();
        manager->set_program_folder(d.env.program_folder);
        manager->walk(waveform_ext.c_str());
        manager->report();
        manager->flush();
    });
}
void Common_API::analyze_WF(int32_t i) {
    if (Waveform::WF* e = entry(i)) e->analyze();
}
void Common_API::delete_WF(int32_t i) {
    if (Waveform::WF* e = entry(i)) e->delete_file();
}

// Entry texts: " " for a missing entry or text; the get_WF_ forms answer
// NO_MANAGER without a manager and "" for a missing entry or text.
std::string Common_API::get_name(int32_t i) {
    const Waveform::WF* e = entry(i);
    return e && e->name ? e->name : " ";
}
std::string Common_API::get_filename(int32_t i) {
    const Waveform::WF* e = entry(i);
    return e && e->filename ? e->filename : " ";
}
std::string Common_API::get_WF_name(int32_t i) {
    if (!library()) return NO_MANAGER;
    const Waveform::WF* e = entry(i);
    return e && e->name ? e->name : "";
}
std::string Common_API::get_WF_filename(int32_t i) {
    if (!library()) return NO_MANAGER;
    const Waveform::WF* e = entry(i);
    return e && e->filename ? e->filename : "";
}
std::string Common_API::get_WF_directory(int32_t i) {
    if (!library()) return NO_MANAGER;
    const Waveform::WF* e = entry(i);
    return e && e->dir ? e->dir : "";
}
void Common_API::update_wf(int32_t i) {
    Waveform::WF* e = entry(i);
    if (!e || !record()) return;
    record()->copy(*e);
    if (device->command_log) {
        std::fprintf(device->command_log, "update_wf, i=%d\n", static_cast<int>(i));
        output_flush(device->command_log);
    }
    current_n = i;
}
void Common_API::save_WF() {
    if (!library() || !record()) return;
    record()->report_file = device->log.writable();
    record()->save_file();
}
void Common_API::set_WF_name(const std::string& name) {
    if (library()) wf_set_name(name);
}
void Common_API::set_WF_filename(const std::string& name) {
    if (library()) wf_set_filename(name);
}
void Common_API::wf_set_name(const std::string& name) {
    if (!record()) return;
    char buf[1024];
    record()->set_name(cut(buf, name));
}
void Common_API::wf_set_filename(const std::string& name) {
    if (!record()) return;
    char buf[1024];
    record()->set_filename(cut(buf, name));
}
void Common_API::wf_save() {
    if (record()) record()->save_file();
}

}  // namespace MOL
