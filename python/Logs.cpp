/*
 * Chooses the folder for the library's logs and passes log lines on to Python's logging. Both
 * settings sit in one process-wide state: the functions bound by add_logs write it,
 * construction_folder reads it whenever made_in_log_folder builds an object, and forward reads the
 * logger for each line. Until a folder is chosen, the default is asked of the library again each
 * time and not stored. A folder enters the state only after the library has accepted it, so a
 * failed change leaves the earlier choice in force.
 */
#include "Logs.h"

#include <zevra/Zevra_API.h>

#include "log/MY_LOG.h"

namespace zevra_py {

namespace {

struct Log_State {
    std::string chosen;  // "" until zevra.log_folder (or log_folder_set) chose one
    py::object logger;   // logging.getLogger("zevra") while forwarding
};

Log_State& state() {
    // Never freed: a static object's destructor would drop the logger reference at process exit,
    // when the interpreter may already be gone.
    static Log_State* s = new Log_State();  // lives as long as the interpreter
    return *s;
}

// A line of a library log, to the child logger of that log.
void forward(void*, const char* log, const char* line) {
    // The library can write lines while the interpreter lock is released, as during a download.
    py::gil_scoped_acquire gil;
    Log_State& s = state();
    if (!s.logger) return;
    try {
        // Passed as an argument to "%s", so percent signs in the line are not taken as formatting.
        s.logger.attr("getChild")(latin1(log)).attr("info")("%s", latin1(line));
    } catch (py::error_already_set& e) {
        // Reported and dropped, because a Python exception must not unwind through the library
        // code that is writing the line.
        e.discard_as_unraisable("zevra log forward");
    }
}

std::string choose(const std::string& requested) {
    std::string folder, why;
    if (!MOL::use_log_folder(requested, folder, why))
        raise_error(error_classes().error,
                    why + " (zevra.log_folder(path) chooses another folder for the logs)");
    return folder;
}

}  // namespace

std::string construction_folder() {
    Log_State& s = state();
    return s.chosen.empty() ? choose("") : s.chosen;
}

void add_logs(py::module_& m) {
    m.def(
        "log_folder",
        [](py::object path) -> py::object {
            auto lib = library();
            Log_State& s = state();
            if (path.is_none()) return latin1(construction_folder());
            const std::string wanted =
                latin1_bytes(py::module_::import("os").attr("fspath")(path), "path");
            // made and checked first, then every log of the process moves there
            const std::string folder = choose(wanted);
            std::string why;
            if (!MOL::log_folder_move(folder.c_str(), why))
                raise_error(error_classes().error, "log folder " + folder + ": " + why);
            s.chosen = folder;
            return latin1(folder);
        },
        py::arg("path") = py::none(),
        "With path: creates the folder (with its parents), moves every log this process has "
        "written into it and makes it the folder of the logs to come; raises zevra.Error when it "
        "cannot. Without: the log folder in use (by default $XDG_STATE_HOME/zevra or "
        "~/.local/state/zevra, the zevra command's). Returns the folder's absolute path.");
    m.def(
        "forward_logs",
        [](bool on) {
            auto lib = library();
            Log_State& s = state();
            if (on) {
                s.logger = py::module_::import("logging").attr("getLogger")("zevra");
                MOL::log_forward_set(&forward, nullptr);
            } else {
                // The callback goes before the logger, the reverse of switching on, so an
                // installed callback has a logger to use.
                MOL::log_forward_set(nullptr, nullptr);
                s.logger = py::object();
            }
        },
        py::arg("on") = true,
        "With True, every line the library writes to its logs also goes to Python's logging, at "
        "level INFO, to the child of logger \"zevra\" named after the log file "
        "(zevra.AWG_KE_SN007_API, zevra.usb_phy, ...); False stops it.");
    m.def(
        "log_folder_set",
        [](const std::string& folder) {
            auto lib = library();
            const bool refused = MOL::Zevra_API::log_folder_set(folder);
            if (!refused) state().chosen = folder;
            return refused;
        },
        py::arg("folder"),
        "The library's own setting (prefer log_folder): the log folder for logs opened afterwards; "
        "True when the folder cannot be used.");
}

}  // namespace zevra_py
