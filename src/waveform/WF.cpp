/*
 * Implements copying, naming, file lookup and reporting for waveform records. A record owns its C
 * strings, which are changed through replace_text, strasgn and string_delete; copies run through
 * copy_common and WF::copy, and destruction through kill and release_common. File lookup tries the
 * exact name first and then a match without regard to case, either by walking the folder or from a
 * Folder_Names filled beforehand. The report and dump methods write to the FILE they are given,
 * while log and print act only when the record has a report_file.
 */
#include "waveform/WF.h"

#include <cctype>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "files/Utilities.h"
#include "log/Debug_Dump.h"
#include "waveform/WF_Text.h"

namespace MOL {
namespace Waveform {

// ------------------------------------------------------------------ marker

void WFU_Marker::report(FILE* f) const {
    if (!f) return;
    std::fprintf(f, "\t\tStart:    %8X\n", start);
    std::fprintf(f, "\t\tWidth:    %8X\n", width);
    std::fprintf(f, "\t\tEnabled:  %s\n", flag_text(enabled));
    std::fprintf(f, "\t\tPolarity: %s\n", flag_text(polarity));
}

// ------------------------------------------------------------------ WFU

WFU::WFU(const WFU& other) {
    // The member initializers have already set the three text pointers to null, so replace_text
    // never sees an uninitialised pointer here.
    copy_common(other);
}

WFU& WFU::operator=(const WFU& other) {
    if (this != &other) copy_common(other);
    return *this;
}

WFU::~WFU() {
    release_common();
}

// Fields are copied one by one, so a field added to WFU must be added here too or copies lose it.
// The texts go through replace_text because each record deletes its own strings; copying the bare
// pointers would free them twice.
void WFU::copy_common(const WFU& other) {
    if (this == &other) return;
    code = other.code;
    replace_text(&name, other.name);
    replace_text(&filename, other.filename);
    replace_text(&dir, other.dir);
    memory_depth = other.memory_depth;
    data_length = other.data_length;
    data_length_offset = other.data_length_offset;
    delay = other.delay;
    marker1 = other.marker1;
    marker2 = other.marker2;
    for (int i = 0; i < 3; ++i) markers[i] = other.markers[i];
    // Only the pointer is taken: both records then write to the same FILE, and release_common does
    // not close it.
    report_file = other.report_file;
}

void WFU::release_common() {
    string_delete(&name);
    string_delete(&filename);
    string_delete(&dir);
}

void WFU::set_filename(const char* p) {
    if (!p) return;
    // Taking a copy first lets p point into this record's own filename or dir, which are replaced
    // below.
    const std::string text(p);
    const std::string file = path_name(text);
    // Equal lengths mean path_name cut nothing off. "ramp.wf" stays 7 characters long and changes
    // filename alone; "waves/ramp.wf" shrinks from 13 to 7, so dir is replaced as well.
    if (file.size() == text.size()) {  // no folder: the record's stays
        replace_text(&filename, text.c_str());
        return;
    }
    replace_text(&dir, path_folder(text).c_str());  // "/" for a file under the root
    replace_text(&filename, file.c_str());
}

void WFU::set_name(const char* text) {
    string_delete(&name);
    strasgn(&name, text);
}

void WFU::delete_file() const {
    if (filename) std::remove(file_in("").c_str());
}

namespace {
bool same_name_ignoring_case(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // The cast matters: std::tolower is undefined for negative values, which a plain char
        // above 0x7F may have.
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}
}  // namespace

std::string WFU::file_in(const std::string& folder) const {
    std::string exact = path_join(folder, text_or_empty(filename));
    std::error_code ec;
    // The error_code overloads keep an unreadable or absent folder from throwing; such a folder
    // ends with the exact path being returned.
    if (!filename || std::filesystem::exists(exact, ec)) return exact;
    // Library entries carry names folded to lower case; on a case-sensitive
    // file system find the file whose name matches without regard to case.
    std::filesystem::path where(folder.empty() ? std::string(".") : folder);
    // On a failure to open or advance, ec is set and the loop stops. When several names differ
    // only in case, the first one the directory yields wins, and that order is unspecified.
    for (std::filesystem::directory_iterator it(where, ec), end; !ec && it != end;
         it.increment(ec)) {
        std::string disk = it->path().filename().string();
        if (same_name_ignoring_case(disk, filename)) return path_join(folder, disk);
    }
    return exact;
}

namespace {
// What same_name_ignoring_case compares: names match when their keys do.
std::string case_key(const std::string& name) {
    std::string key = name;
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return key;
}
}  // namespace

void Folder_Names::reserve(size_t n) {
    existing_.reserve(n);
    first_by_case_.reserve(n);
}

void Folder_Names::add(const std::string& name, bool exists) {
    if (exists) existing_.insert(name);
    // Entered even when exists is false, because the folder walk in file_in also accepts a listed
    // name without testing it; a dangling link is such a name.
    first_by_case_.emplace(case_key(name), name);  // the first in the listing stays
}

std::string Folder_Names::find(const std::string& filename) const {
    // An exact name wins over an earlier one differing in case. With "Ramp.wf" and "RAMP.WF" added
    // in that order and both existing, "RAMP.WF" finds itself and "ramp.wf" finds "Ramp.wf". An
    // unknown name comes back unchanged.
    if (existing_.count(filename)) return filename;
    const auto it = first_by_case_.find(case_key(filename));
    return it != first_by_case_.end() ? it->second : filename;
}

std::string WFU::file_in(const std::string& folder, const Folder_Names& names) const {
    if (!filename) return path_join(folder, "");
    return path_join(folder, names.find(filename));
}

void WFU::ini(const char* folder, const char* file) {
    replace_text(&dir, folder);
    replace_text(&filename, file);
}

std::string WFU::path() const {
    return path_join(native_path(text_or_empty(dir)), text_or_empty(filename));
}

// ------------------------------------------------------------------ WF

WF::WF() {
    // Sizes the parameter arrays as well as the counts; analyze_file never grows them, so it can
    // read only as many parameters as they hold.
    ini(8, 8);
}

// The base is default-constructed on purpose, since copy brings over the common part itself
// through copy_common.
WF::WF(const WF& other) : WFU() {
    copy(other);
}

WF& WF::operator=(const WF& other) {
    copy(other);
    return *this;
}

WF::~WF() {
    // ~WFU runs release_common again after this, which relies on string_delete leaving the
    // pointers null.
    kill();
}

void WF::ini(uint32_t count_u, uint32_t count_d) {
    n_u = count_u;
    n_d = count_d;
    para_u.assign(count_u, 1u);
    para_d.assign(count_d, 1.0);
}

void WF::copy(const WF& other) {
    if (this == &other) return;
    copy_common(other);
    // The parameter copy is bounded to MAX_PARA entries of each kind.
    size_t nu = other.para_u.size() < MAX_PARA ? other.para_u.size() : MAX_PARA;
    size_t nd = other.para_d.size() < MAX_PARA ? other.para_d.size() : MAX_PARA;
    para_u.assign(other.para_u.begin(), other.para_u.begin() + static_cast<long>(nu));
    para_d.assign(other.para_d.begin(), other.para_d.begin() + static_cast<long>(nd));
    // The count must not exceed the entries copied. A source with 12 entries and n_u 10 gives 8
    // entries and n_u 8; one with 8 entries and n_u 3 keeps all 8 and n_u 3.
    n_u = other.n_u < nu ? other.n_u : static_cast<uint32_t>(nu);
    n_d = other.n_d < nd ? other.n_d : static_cast<uint32_t>(nd);
    replace_text(&user_filename, other.user_filename);
    chirp1 = other.chirp1;
    chirp2 = other.chirp2;
    chirp3 = other.chirp3;
    RESET_T1 = other.RESET_T1;
    RESET_T2 = other.RESET_T2;
    RESET_T3 = other.RESET_T3;
    ch = other.ch;
}

void WF::kill() {
    release_common();
    string_delete(&user_filename);
}

void WF::log(std::string& out, const char* format, ...) const {
    // Without a report file the formatting is skipped altogether, and out stays as it was.
    if (!report_file) return;
    va_list ap;
    va_start(ap, format);
    append_vprintf(out, format, ap);
    va_end(ap);
}

void WF::report(FILE* f) const {
    if (!f) return;
    // Only the low 32 bits of the address are printed, so on a 64-bit build this identifies the
    // record but is not its full address.
    std::fprintf(f, "\tthis:        %d\n", static_cast<int32_t>(reinterpret_cast<uintptr_t>(this)));
    std::fprintf(f, "\tcode:        %d\n", static_cast<int32_t>(code));
    std::fprintf(f, "\tcahnnel:     %c\n", 'A' + ch);
    std::fprintf(f, "\tdir:         %s\n", text_or_empty(dir));
    std::fprintf(f, "\tname:        %s\n", text_or_empty(name));
    std::fprintf(f, "\tdelay:       %d\n", static_cast<int32_t>(delay));
    std::fprintf(f, "\tdatalength:  %d\n", static_cast<int32_t>(data_length));
    std::fprintf(f, "\tuser-defined filename: %s\n", text_or_empty(user_filename));
    for (int i = 0; i < 3; ++i) {
        std::fprintf(f, "\tMarker %d:\n", i);
        markers[i].report(f);
    }
    // Both limits are needed: n_u and para_u are public and can be changed separately.
    for (uint32_t i = 0; i < n_u && i < para_u.size(); ++i)
        std::fprintf(f, "\tpara_u[%d]: %2x\n", static_cast<int32_t>(i), para_u[i]);
    for (uint32_t i = 0; i < n_d && i < para_d.size(); ++i)
        std::fprintf(f, "\tpara_d[%d]: %12.5E\n", static_cast<int32_t>(i), para_d[i]);
}

void WF::print() const {
    if (report_file) std::fprintf(report_file, "File_name= %s\n", text_or_empty(filename));
}

void WF::debugdump(FILE* f) const {
    if (!f) return;
    char label[32];
    debugdump_title(f, "WF");
    debugdump_content(f, "n_u", n_u);
    debugdump_push_level();
    // Each pushed level must be popped before the next field of the record is dumped. The longest
    // label, with a ten-digit index, takes 18 characters and fits the buffer.
    for (uint32_t i = 0; i < n_u && i < para_u.size(); ++i) {
        bounded_printf(label, sizeof label, "para_u[%u]", i);
        debugdump_content(f, label, para_u[i]);
    }
    debugdump_pop_level();
    debugdump_content(f, "n_d", n_d);
    debugdump_push_level();
    for (uint32_t i = 0; i < n_d && i < para_d.size(); ++i) {
        bounded_printf(label, sizeof label, "para_d[%u]", i);
        debugdump_content(f, label, para_d[i]);
    }
    debugdump_pop_level();
    debugdump_content(f, "user_filename", text_or_empty(user_filename));
    debugdump_content(f, "chirp1", chirp1);
    debugdump_content(f, "chirp2", chirp2);
    debugdump_content(f, "chirp3", chirp3);
    debugdump_content(f, "RESET_T1", RESET_T1);
    debugdump_content(f, "RESET_T2", RESET_T2);
    debugdump_content(f, "RESET_T3", RESET_T3);
    debugdump_content(f, "ch", ch);
    debugdump_end(f, "WF");
}

}  // namespace Waveform
}  // namespace MOL
