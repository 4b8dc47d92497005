// The virtual module's USB controller: RAM loads (0xA0 internal RAM and the
// CPU control register 0xE600, 0xA3 external memory through the loader),
// re-enumeration after a load, and the boot memory (EEPROM, 0xA9).
//
// Every virtual module's controller answers 0xA0, as the chip itself does.
// Releasing the CPU (0xE600 := 0) after internal RAM was written while it was
// held starts the loaded code: the module leaves the bus and comes back as
// its next stage:
//   unprogrammed FX2 with a target  -> the loader (0xA3 and 0xA9 answered)
//   unprogrammed FX2 without one    -> gone (never comes back)
//   the loader                      -> the target module
//   a programmed module             -> the loader, whose target is the module
//                                      itself (a firmware aux code of 255,
//                                      "needs re-numeration", becomes 0)
// The loader reports the target's vendor id, product id and serial number,
// device name "Buffer_Downloader".
//
// An FX2 entry names its target after '>': "FX2:7>AWG_KE" in ZEVRA_SIM or
// through Sim::configure from code (Identity::after_load; the same as the
// key "after=AWG_KE"), which a programmed module may
// carry too (it then reloads into that model instead of itself). The boot
// memory of every programmed stage answers 0xA9 (write, and read back); it is
// kept across re-enumerations.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/Virtual_Module.h"

namespace Sim {

struct FX2_State {
    enum class Stage { bare, loader, running };
    static constexpr uint32_t MEMORY = 0x10000;
    static constexpr uint32_t BOOT_MEMORY = 0x10000;

    Stage stage = Stage::running;
    bool cpu_held = false;
    bool code_loaded = false;     // internal RAM written while held
    std::vector<uint8_t> memory;  // 64 KiB: internal RAM and external memory
    std::vector<uint8_t> boot;    // boot memory (EEPROM), 0xFF when erased
    uint32_t boot_written = 0;    // one past the highest byte written
    Identity target;              // what the module becomes after the loader
    bool has_target = false;
    uint32_t loads = 0;  // CPU releases that started loaded code
};

// The module's controller state (created on first use).
FX2_State& fx2(Virtual_Module& m);
// Its boot memory, for handlers that read it back another way (debug reads).
std::vector<uint8_t>& boot_memory(Virtual_Module& m);

}  // namespace Sim
