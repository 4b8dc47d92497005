// Common_API: log controls, the debug dump, bus attention and reconnect.
#include "api/Common_API.h"
#include "api/detail/Common_API_Helpers.h"
#include "interpreter/MOL_Common_Parser.h"
#include "log/Debug_Dump.h"
#include "signature/SIGNATURE_MANAGER.h"
#include "waveform/WF_Manager.h"

namespace MOL {

using namespace Common_API_Helpers;

void Common_API::set_log_file_name(const std::string& name) {
    on_device([&](auto& d) {
        char buf[128];
        d.log.set_name(cut(buf, name));
    });
}
void Common_API::set_log_on(bool on) {
    on_device([&](auto& d) {
        if (on)
            d.log.log_on();
        else
            d.log.log_off();
    });
}
std::string Common_API::get_log_prefix() const {
    return device ? device->log_prefix : std::string();
}
bool Common_API::get_logs_in_use_elsewhere() const {
    return device && device->logs_in_use_elsewhere;
}
void Common_API::function_log_note(const std::string& text) {
    on_device([&](auto& d) { d.log.log_report(text.c_str(), "%s\n"); });
}
void Common_API::set_Comment(const std::string& text) {
    on_device([&](auto& d) {
        char buf[128];
        d.log.log_report(cut(buf, text));
    });
}

// This object's fields carry no title of their own: they stand at the level
// the dump starts at, followed by the interpreter's, the library manager's and
// the signature manager's sections.
void Common_API::debugdump(FILE* f) {
    if (!f) return;
    debugdump_content(f, "op", op);
    debugdump_content(f, "waveform_ext", waveform_ext.c_str());
    debugdump_content(f, "ini_file_name", ini_file_name.c_str());
    debugdump_content(f, "API_VERSION", API_VERSION);
    debugdump_content(f, "API_SUBVERSION", API_SUBVERSION);
    debugdump_content(f, "API_AUX", API_AUX);
    debugdump_content(f, "API_DESCRIPTION", API_DESCRIPTION.c_str());
    on_device([&](auto& d) { d.debugdump(f); });
    if (manager) manager->debugdump(f);
    if (sgn_manager) sgn_manager->debugdump(f);
}

// Kept as spelled: the error line names "DebugDump.dat" while the file
// written is "Debug_Dump.dat" (the log line and the file name are fixed
// texts of the system).
void Common_API::debugdump_to_file() {
    on_device([&](auto& d) {
        d.log.log_report("Debug Dump!!\n");
        const std::string path = path_join(d.env.program_folder, "Debug_Dump.dat");
        FILE* f = std::fopen(path.c_str(), "w");
        if (!f) {
            d.log.log_report("Error in Opening DebugDump.dat!!\n");
            return;
        }
        debugdump(f);
        std::fclose(f);
    });
}

void Common_API::module_attention() {
    on_device([](auto& d) { d.fpga.fpga_bus_attention(); });
}

void Common_API::USB_Reconnect() {
    on_device([&](auto& d) {
        d.usb.reconnect();
        Talk2 = d.usb.get_usb_message();
    });
}

}  // namespace MOL
