#include "api/Zevra_API.h"

#include <unistd.h>

#include <climits>

#include "files/Utilities.h"
#include "log/MY_LOG.h"
#include "log/Output_Check.h"
#include "usb/USB_Trace.h"

namespace MOL {

bool Zevra_API::log_folder_set(const std::string& folder) {
    return log_folder_set(folder.c_str());
}

bool Zevra_API::log_folder_set(const char* folder) {
    if (folder == nullptr) return true;
    char wanted[1024];
    bounded_copy(wanted, folder);
    char here[PATH_MAX];
    if (getcwd(here, sizeof here) == nullptr) return true;
    if (chdir(wanted) != 0) return true;
    // Going back can only fail if the old folder vanished meanwhile; the
    // check has still answered, so the result stands.
    if (chdir(here) != 0) { /* nothing more to restore */
    }
    log_folder_store(wanted);
    return false;
}

// The trace holds its lines back (usb/Trace_Buffer.h): handed on first, so
// that a failure in them is counted before the answer.
std::string Zevra_API::output_error() {
    USB::trace_flush();
    return MOL::output_error();
}

uint32_t Zevra_API::output_error_count() {
    USB::trace_flush();
    return MOL::output_error_count();
}

void Zevra_API::output_errors_clear() {
    MOL::output_errors_clear();
}

}  // namespace MOL
