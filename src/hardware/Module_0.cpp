#include "hardware/Module_0.h"

#include "log/Debug_Dump.h"

namespace MOL {

void Module_0::assign_module_name(const char* name) {
    module_name = name ? name : "";
}

// A null file makes this a no-op.
void Module_0::debugdump(FILE* f) const {
    if (!f) return;
    debugdump_title(f, "Module_0");
    debugdump_content(f, "version_app", version_app);
    debugdump_content(f, "version_asic", version_asic);
    debugdump_content(f, "module_name", module_name.c_str());
    debugdump_content(f, "module_id", module_id);
    debugdump_content(f, "module_id_sub", module_id_sub);
    debugdump_content(f, "module_build", module_build);
    debugdump_content(f, "module_build_sub", module_build_sub);
    debugdump_content(f, "module_clock", module_clock);
    debugdump_end(f, "Module_0");
}

}  // namespace MOL
