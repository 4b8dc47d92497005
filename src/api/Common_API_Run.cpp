// Common_API: run control (arm, restart, stop, trigger, loop count, burst
// and auto trigger) and synchronisation (sync in/out, T1/T2, timing).
#include "api/Common_API.h"
#include "api/detail/Common_API_Helpers.h"
#include "interpreter/MOL_Common_Parser.h"
#include "signature/SIGNATURE.h"

namespace MOL {

using namespace Common_API_Helpers;

// ---------------------------------------------------------------- run control

void Common_API::restore_gal_signature() {
    // Looks up the signature record for the present clock in MHz and applies its rsel, ate and
    // ck2s settings. These are the three settings that stop changes on modules without an FPGA, so
    // this call is what brings them back.
    on_device([&](auto& d) {
        const uint16_t mhz = clock_mhz(get_Clock());
        const SIGNATURE& s = signature_for(mhz);
        set_gal_rsel(s.rsel != 0);
        set_ate(s.ate != 0);
        set_asic_ck2s(s.ck2s != 0);
        d.log.log_report(static_cast<int32_t>(mhz), "Clock=%d\n");
    });
}

// The signature settings go out before the arm command, so the module is armed with the values
// that belong to its present clock.
void Common_API::arm() {
    restore_gal_signature();
    line("!arm");
}

void Common_API::restart() {
    // Both branches restore the signature, since arm does so itself; the difference is that only a
    // module with an FPGA also gets "!arm". The restart command comes last in either case.
    if (!get_is_fpga_exist())
        restore_gal_signature();
    else
        arm();
    line("!restart");
}

void Common_API::stop() {
    // Without an FPGA, ate and ck2s are switched off and rsel on before the stop command is sent.
    // These values are not written to the signature store, so restart can load the proper ones
    // again.
    if (!get_is_fpga_exist()) {
        set_ate(false);
        set_asic_ck2s(false);
        set_gal_rsel(true);
    }
    line("!stop");
}

void Common_API::flush() {
    line("!flush");
}

void Common_API::set_trigger(bool b) {
    // Only true has an effect: it fires one trigger call. Passing false neither cancels nor resets
    // anything.
    if (b) on_device([](auto& d) { d.module.module_trigger(); });
}

uint32_t Common_API::get_status() {
    // The fallback is 0, so a caller cannot tell a missing module from a status of 0 by this value
    // alone.
    return on_device(0u, [](auto& d) { return d.module.module_status(); });
}
uint32_t Common_API::get_loop_count() {
    return on_device(0u, [](auto& d) { return d.module.loop_count; });
}
void Common_API::set_loop_count(uint32_t v) {
    on_device([&](auto& d) { d.module.set_loop_count(v); });
}

void Common_API::set_auto_armed(bool b) {
    _auto_armed = b;
    line(b ? "!trigger_auto 1" : "!trigger_auto 0");
}

void Common_API::set_slave_mode(bool b) {
    _slave_mode = b;
    // Entering slave mode first restores the signature settings for the present clock; leaving it
    // sends just the command and keeps the settings as they are.
    if (b) {
        restore_gal_signature();
        line("!slave 1");
    } else {
        line("!slave 0");
    }
}

bool Common_API::get_burst_mode() {
    return on_device(false, [](auto& d) { return d.fpga.burst_mode_get(); });
}
void Common_API::set_burst_mode(bool b) {
    on_device([&](auto& d) { d.fpga.burst_mode_set(b); });
}
bool Common_API::get_auto_trig_enable() {
    return on_device(false, [](auto& d) { return d.fpga.auto_trig_enable_get(); });
}
void Common_API::set_auto_trig_enable(bool b) {
    on_device([&](auto& d) { d.fpga.auto_trig_enable_set(b); });
}
double Common_API::get_auto_trig_period() {
    return on_device(0.0, [](auto& d) { return d.fpga.auto_trig_period_get(); });
}
void Common_API::set_auto_trig_period(double period) {
    on_device([&](auto& d) { d.fpga.auto_trig_period_set(period); });
}
bool Common_API::get_with_guard_page() {
    return on_device(false, [](auto& d) { return d.fpga.with_guard_page_get(); });
}
void Common_API::set_with_guard_page(bool b) {
    on_device([&](auto& d) { d.fpga.with_guard_page_set(b); });
}

// ------------------------------------------------------------ synchronisation

void Common_API::set_synci_enable(bool b) {
    _synci_enable = b;
    line(b ? "!synci 1" : "!synci 0");
}
void Common_API::set_synco_enable(bool b) {
    _synco_enable = b;
    line(b ? "!synco 1" : "!synco 0");
}
uint32_t Common_API::get_sync_T1() {
    return on_device(0u, [](auto& d) { return d.module.sync_T1; });
}
void Common_API::set_sync_T1(uint32_t v) {
    on_device([&](auto& d) { d.module.set_sync_T1(v); });
}
uint32_t Common_API::get_sync_T2() {
    return on_device(0u, [](auto& d) { return d.module.sync_T2; });
}
void Common_API::set_sync_T2(uint32_t v) {
    on_device([&](auto& d) { d.module.set_sync_T2(v); });
}

// Each timing change is taken over by a clock-reset pulse.
void Common_API::sync_timing_reset() {
    // The pulse has to follow the FPGA call, because it is what makes the change take effect.
    // ckrst is raised and then returned to 0, so the reset line is not left active. The phase and
    // delay setters below keep the same order.
    on_device([](auto& d) {
        d.fpga.sync_timing_control_reset();
        d.module.ckrst(1);
        d.module.ckrst(0);
    });
}
void Common_API::set_sync_timing_phase(uint8_t x) {
    on_device([&](auto& d) {
        d.fpga.sync_timing_control_phase(x);
        d.module.ckrst(1);
        d.module.ckrst(0);
    });
}
void Common_API::set_sync_timing_delay(uint8_t x) {
    on_device([&](auto& d) {
        d.fpga.sync_timing_control_delay(x);
        d.module.ckrst(1);
        d.module.ckrst(0);
    });
}

}  // namespace MOL
