// Identity record of one module as the host knows it: model name, module id
// and build numbers, the serial number the object is bound to and the
// sampling clock.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace MOL {

class Module_0 {
  public:
    static constexpr double DEFAULT_CLOCK = 2000000000.0;

    void assign_module_name(const char* name);
    const char* get_module_name() const { return module_name.c_str(); }
    void debugdump(FILE* f) const;

    std::string module_name = "Unknown";
    uint32_t module_id = 0;
    uint32_t module_id_sub = 0;
    uint32_t module_build = 0;
    uint32_t module_build_sub = 0;
    uint32_t sn = 0;
    double module_clock = DEFAULT_CLOCK;
    // Shown only in the debug dump; nothing sets them.
    double version_app = 0.0;
    uint32_t version_asic = 0;
};

}  // namespace MOL
