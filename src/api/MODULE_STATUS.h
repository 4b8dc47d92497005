// Bits of the module status word (the internal property module_status and
// the public status getter of the API classes).
#pragma once

#include <cstdint>

namespace MOL {

enum MODULE_STATUS : uint32_t {
    ARMED = 1,
    BURST_MODE = 2,
    AUTO_SGN = 4,
    AUTO_TRIG = 8,
    SLAVE = 16,
    WITH_GUARD_PAGE = 32,
    INF_LOOP = 64,
    CLOCK_FREQ_CHANGE = 128,
};

}  // namespace MOL
