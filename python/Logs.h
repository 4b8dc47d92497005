// Where the logs of a Python program go: by default the per-user state
// folder the zevra command uses ($XDG_STATE_HOME/zevra, ~/.local/state/zevra),
// or the folder zevra.log_folder chose; objects are built in that folder so
// that nothing lands in the working directory. And the forward of the
// library's log lines to Python's logging (logger "zevra", a child per log).
#pragma once

#include <memory>
#include <string>

#include "Binding.h"

#include "frontend/Cli_Steps.h"

namespace zevra_py {

// The folder objects are built in: the one chosen, else the default (made
// when missing). Raises zevra.Error when it cannot be made.
std::string construction_folder();

// A new library object, built inside the log folder (its first logs open there).
template <class A>
std::unique_ptr<A> made_in_log_folder() {
    const std::string folder = construction_folder();
    MOL::In_Folder here(folder);
    return std::make_unique<A>();
}

// zevra.log_folder, zevra.forward_logs, log_folder_set.
void add_logs(py::module_& m);

}  // namespace zevra_py
