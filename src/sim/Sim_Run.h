// Virtual module: the run state the module status word (command 14) reports.
//
// The microcontroller's run-control commands start and stop playback: arm
// (15), restart (78), free run (7C) and slave (7A v) leave the module armed,
// slave with v != 0 also in slave mode; stop (79) clears both. Auto trigger
// (13 v) keeps its flag. The other status bits mirror the FPGA registers
// they stand for: burst mode (SFR 10 bit 2), infinite loop (SFR 10 bit 0),
// automatic trigger (SFR 17 bit 1, or the auto-trigger command), guard page
// (SFR 17 bit 2) and the automatic-signature flag (C8 14).
//
// Tests reach it with m.state<Sim::Sim_Run>().
#pragma once

#include <cstdint>

namespace Sim {

class Virtual_Module;

struct Sim_Run {
    bool armed = false;
    bool slave = false;
    bool trigger_auto = false;  // "automatic trigger"
    uint32_t triggers = 0;      // "trigger"
    uint32_t starts = 0;        // arm, restart, free run and slave commands
    uint32_t stops = 0;         // "stop"
};

// The status bits (MOL::MODULE_STATUS) of the run state and the FPGA
// registers.
uint16_t run_status(Virtual_Module& m);

}  // namespace Sim
