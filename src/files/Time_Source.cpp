#include "files/Time_Source.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace MOL {

Time_Source& Time_Source::instance() {
    static Time_Source t;
    return t;
}

uint64_t Time_Source::now_ms() const {
    if (virtual_) return virtual_now_;
    using namespace std::chrono;
    return static_cast<uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void Time_Source::set_virtual(bool on) {
    const char* real = std::getenv("ZEVRA_SIM_REALTIME");
    if (on && real && std::strcmp(real, "1") == 0) on = false;
    virtual_ = on;
}

void Time_Source::sleep_ms(uint64_t ms) {
    waited_ += ms;
    if (virtual_) {
        virtual_now_ += ms;
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void my_delay(uint32_t ms) { Time_Source::instance().sleep_ms(ms); }
void my_sleep(uint32_t ms) { Time_Source::instance().sleep_ms(ms); }

}  // namespace MOL
