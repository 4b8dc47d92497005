// The device class of the SYN family, owned by the SYN API object: binding
// by serial number (product id 0x101) and the family command parser.
#pragma once

#include <cstdint>

#include "families/syn/SYN_Engine.h"

namespace MOL::SYN {

class SYN_CLR : public SYN_Engine {
  public:
    static constexpr uint32_t DEFAULT_PID = 0x101;

    SYN_CLR();
    ~SYN_CLR() override;

    void device_ini(uint32_t sn) override;
    void device_ini(uint32_t pid, uint32_t sn) override;

    // The family front function ("!freqa", "!freqb", "!phasea", "!phaseb",
    // hexadecimal codes), then the common interpreter in every case.
    void parser(const char* line);
};

}  // namespace MOL::SYN
