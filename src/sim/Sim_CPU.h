// Virtual module: the microcontroller's own commands. CPU ports (B5+p writes,
// BB+p reads), the module status word (14), the USB status (DC), the module
// message (E6 04), the USB purge (EF), the programmable-logic chip (50-55)
// and its JTAG lines (C8 0A-0D).
#pragma once

#include <cstdint>
#include <string>

namespace Sim {

struct Sim_CPU {
    uint8_t port[5] = {};                          // A..E
    uint16_t status_word = 0;                      // command 14: reply bytes 1 (low) and 2 (high),
                                                   // ORed with the run state (Sim_Run.h)
    uint16_t usb_status = 0;                       // DC: reply bytes 0 (low) and 1 (high)
    std::string message = "Zevra virtual module";  // E6 04, cut at 64 bytes
    uint32_t purges = 0;                           // EF
    // Programmable-logic chip: lines 50 rst, 51 pre, 52 rsel, 53 resel,
    // 54 sesel by command byte; the state byte (55, reply byte 1) carries
    // rsel in bit 2 and follows command 52.
    uint8_t gal_line[256] = {};
    uint8_t gal_state = 0;
    uint8_t jtag[4] = {};  // TMS, TCK, TDI, TDO (C8 0A..0D)
};

}  // namespace Sim
