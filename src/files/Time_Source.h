// The one time source of the library. Every wait (my_delay, the status-poll
// sleeps, the firmware-load polls) goes through it. Under the virtual module
// time is virtual: waits advance a counter at once, so nothing sleeps for
// real (ZEVRA_SIM_REALTIME=1 makes waits real again; ZEVRA_VIRTUAL_TIME=1
// makes them virtual on any backend).
#pragma once

#include <cstdint>

namespace MOL {

class Time_Source {
  public:
    static Time_Source& instance();

    // Milliseconds since an arbitrary origin (virtual or real).
    uint64_t now_ms() const;
    void sleep_ms(uint64_t ms);
    void set_virtual(bool on);
    bool is_virtual() const { return virtual_; }
    // Total milliseconds waited since start (both modes); tests read it.
    uint64_t waited_ms() const { return waited_; }

  private:
    Time_Source() = default;
    bool virtual_ = false;
    uint64_t virtual_now_ = 0;
    uint64_t waited_ = 0;
};

// Busy wait of ms milliseconds on the system tick (virtual under the sim).
void my_delay(uint32_t ms);
// Sleep of ms milliseconds (status polls, trigger spacing, firmware polls).
void my_sleep(uint32_t ms);

}  // namespace MOL
