// DDS phase reset of the chirp families: one endpoint-1 command.
#pragma once

#include <cstdint>
#include <cstdio>
#include "usb/EP1_Commands.h"

namespace USB {
class UIDC2;
}

namespace MOL {

class DDS {
  public:
    static constexpr uint32_t PHASE_RESET_COMMAND = USB::ep1_byte("DDS phase reset");

    explicit DDS(USB::UIDC2& usb) : usb_(usb) {}

    // Stores bit 0 of on and sends 6A, bit, 00 (the second argument carries
    // no meaning and is sent as 0).
    void phase_reset(uint32_t on);
    void debugdump(FILE* f) const;

    uint32_t phase_reset_bit = 0;

  private:
    USB::UIDC2& usb_;
};

}  // namespace MOL
