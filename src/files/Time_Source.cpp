#include "files/Time_Source.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace MOL {

namespace {
// ZEVRA_VIRTUAL_TIME=1: waits are virtual whatever serves the bus (the
// emulated-usbfs tests run the libusb path with it).
bool forced_virtual() {
    const char* v = std::getenv("ZEVRA_VIRTUAL_TIME");
    return v && std::strcmp(v, "1") == 0;
}
}  // namespace

Time_Source& Time_Source::instance() {
    static Time_Source t;
    // Runs on the first call only; a later change to the environment is noticed in set_virtual.
    static const bool forced = [] {
        if (forced_virtual()) t.virtual_ = true;
        return true;
    }();
    (void)forced;
    return t;
}

uint64_t Time_Source::now_ms() const {
    // The modes count from different origins, so readings taken across a switch can't be
    // subtracted.
    if (virtual_) return virtual_now_;
    using namespace std::chrono;
    return static_cast<uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void Time_Source::set_virtual(bool on) {
    const char* real = std::getenv("ZEVRA_SIM_REALTIME");
    if (on && real && std::strcmp(real, "1") == 0) on = false;
    // Tested last, so forcing wins over both a false argument and ZEVRA_SIM_REALTIME=1.
    virtual_ = on || forced_virtual();
}

void Time_Source::sleep_ms(uint64_t ms) {
    waited_ += ms;
    if (virtual_) {
        virtual_now_ += ms;
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void my_delay(uint32_t ms) {
    Time_Source::instance().sleep_ms(ms);
}
void my_sleep(uint32_t ms) {
    Time_Source::instance().sleep_ms(ms);
}

}  // namespace MOL
