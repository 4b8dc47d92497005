// Module ids assigned by the categorisation of each family's API class.
#pragma once

#include <cstdint>

namespace MOL {

enum MODULE_ID : uint32_t {
    AWG_KA = 0x1000,
    AWG_KB = 0x1400,
    AWG_KC = 0x1600,
    AWG_KD = 0x1700,
    AWG_KE = 0x1800,
    DWG_KA = 0x2100,
    DWG_KB_T = 0x2200,
    DWG_KC = 0x2300,
    DWG_KD = 0x2400,
    DSM_KA = 0x3001,
    SYN_KA = 0x3100,
    DSM_KC = 0x3200,
    DSM_KB = 0x3300,
    DSM_KB_4 = 0x3301,
    FHM_KA = 0x3600,
    DSM_KD = 0x3700,
    WM_KA = 0x4000,
    DST_KA = 0x5001,
};

}  // namespace MOL
