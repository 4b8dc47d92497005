// Environment shared by the hardware-model components: the system-utility
// record (program folder, local time) as it stood when the device was built.
#pragma once

#include <cstdio>

#include "files/JSYS.h"

namespace MOL {

class Common_ENV {
  public:
    // Refreshes the record's time and keeps a copy of its program folder.
    Common_ENV();

    void debugdump(FILE* f) const;

    JSYS sys;
    char program_folder[1024] = {0};
};

}  // namespace MOL
