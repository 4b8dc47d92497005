// The device class of the DSM2 family, owned by the DSM2 API object: binding
// by serial number (product id 0x101) and the family command parser.
#pragma once

#include <cstdint>

#include "families/dsm2/DSM2_Engine.h"

namespace MOL::DSM2 {

class DSM2_CLR : public DSM2_Engine {
  public:
    static constexpr uint32_t DEFAULT_PID = 0x101;

    DSM2_CLR();
    ~DSM2_CLR() override;

    void device_ini(uint32_t sn) override;
    void device_ini(uint32_t pid, uint32_t sn) override;

    // The family front function: the "!" keywords of the family, then the
    // common interpreter in every case.
    void parser(const char* line);
};

}  // namespace MOL::DSM2
