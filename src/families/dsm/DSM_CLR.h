// The device class of the DSM family, owned by the DSM API object: binding
// (product id 0x101 by default) with the family set-up, and the front
// function of the family's command lines.
#pragma once

#include <cstdint>

#include "families/dsm/DSM_Parser.h"

namespace MOL::DSM {

class DSM_CLR : public DSM_Parser {
  public:
    static constexpr uint32_t DEFAULT_PID = 0x101;

    DSM_CLR();
    ~DSM_CLR() override;

    void device_ini(uint32_t sn) override;
    // Opens the module, records its serial number, then the family set-up:
    // ASIC clock divider 2, ASIC register 2 = 0, DDS phase reset off.
    void device_ini(uint32_t pid, uint32_t sn) override;

    // Clears the message centre, the USB report and the progress, runs the
    // family parser, then sends the USB report to the message centre.
    void parser(const char* line);
};

}  // namespace MOL::DSM
