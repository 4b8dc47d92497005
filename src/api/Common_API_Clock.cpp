// Common_API: the sample clock, the signature record taken over with it,
// clock read-back and acknowledge, automatic signature update, the memory
// clock and the over-sampling rate.
#include "api/Common_API.h"
#include "api/Clock_Range.h"
#include "api/detail/API_Tables.h"
#include "api/detail/Common_API_Helpers.h"
#include "files/MODULE_ID.h"
#include "hardware/uPage_Manager.h"
#include "interpreter/MOL_Common_Parser.h"
#include "signature/SIGNATURE.h"
#include "signature/SIGNATURE_MANAGER.h"

namespace MOL {

using namespace Common_API_Helpers;

double Common_API::get_Clock() {
    // Gives the clock as it was set, even for AWG_KE, where Clock_sample is twice this.
    return on_device(0.0, [](auto& d) { return d.wave.Clock; });
}

void Common_API::set_Clock(double f) {
    on_device([&](auto& d) {
        if (refuse_clock(d.log, f)) {
            record_error(API_Error_Kind::Refused, "Clock", clock_refusal(f));
            return;
        }
        d.wave.Clock = f;
        d.wave.Clock_sample = d.module_0.module_id == AWG_KE ? 2.0 * f : f;
        d.module_0.module_clock = f;
        *current_signature = signature_for(clock_mhz(f));
        d.common.signature = current_signature.get();
        if (uPage_Manager* p = pages()) p->need_to_write_aux_upage = true;
        d.fpga.fpga_ck_fe_reset();
    });
}

void Common_API::set_Clock_Frequency(double f) {
    on_device([&](auto& d) {
        if (refuse_clock(d.log, f)) {
            record_error(API_Error_Kind::Refused, "Clock_Frequency", clock_refusal(f));
            return;
        }
        set_Clock(f);
        if (sgn_manager && sgn_manager->auto_sgn && d.fpga.is_fpga_exist) {
            d.common.eprom_signature_update();  // the slot of the clock just set
            return;
        }
        d.log.log_report(f, "Update Signature Parameter at %G Hz\n");
        const SIGNATURE& s = *d.common.signature;
        apply_signature_record(s);
        d.log.log_report(tf(_ate), "ATE\t\t%s\n");
        d.log.log_report(tf(s.ck2s != 0), "CK2S\t\t%s\n");
        d.log.log_report(tf(_dll), "DLL\t\t%s\n");
        d.log.log_report(static_cast<int32_t>(code_to_mv(s.vref)), "VREF\t\t%d\n");
        d.log.log_report(static_cast<int32_t>(code_to_mv(s.datan)), "DATAN\t\t%d\n");
        static constexpr const char* TC_LINES[8] = {"TC0\t\t%s\n", "TC1\t\t%s\n", "TC2\t\t%s\n",
                                                    "TC3\t\t%s\n", "TC4\t\t%s\n", "TC5\t\t%s\n",
                                                    "TC6\t\t%s\n", "TC7\t\t%s\n"};
        for (int i = 0; i < 8; ++i) d.log.log_report(tf(d.fpga.timing_control_get(i)), TC_LINES[i]);
    });
}

// Goes through the public setters so that _ate, _dll and the user-page manager's delay follow the
// record. It dereferences device itself, so a module must be bound.
void Common_API::apply_signature_record(const SIGNATURE& s) {
    set_ate(s.ate != 0);
    set_asic_ck2s(s.ck2s != 0);
    set_memory_dll(s.dll != 0);
    set_vref(code_to_mv(s.vref));
    set_datan(code_to_mv(s.datan));
    set_intnp_delay(s.intnp_delay);
    set_gal_rsel(s.rsel != 0);
    set_gal_sesel(s.sesel != 0);
    set_gal_resel(s.resel != 0);
    if (device->fpga.is_fpga_exist)
        for (int i = 0; i < 8; ++i) set_sgn_timing_control(i, s.tc[i] != 0);
}

uint32_t Common_API::get_clock_readback() {
    return on_device(0u, [](auto& d) {
        return API_Tables::clock_readback_scaled(d.module_0.module_id, d.usb.di.aux,
                                                 d.fpga.clock_readback());
    });
}
void Common_API::clock_freq_changed_ack() {
    on_device([](auto& d) { d.fpga.clock_freq_changed_ack(); });
}
// "restsrt": the member's published name.
void Common_API::set_need_to_restsrt(bool b) {
    if (b) on_device([](auto& d) { d.fpga.need_to_restart(); });
}

bool Common_API::get_auto_sgn_update() {
    return on_device(false, [](auto& d) { return d.fpga.auto_sgn_get(); });
}
void Common_API::set_auto_sgn_update(bool b) {
    on_device([&](auto& d) {
        d.fpga.auto_sgn_set(b);
        // Without an FPGA auto_sgn stays false whatever b is, so set_Clock_Frequency goes on
        // applying the record.
        if (sgn_manager) sgn_manager->auto_sgn = d.fpga.is_fpga_exist ? b : false;
        if (b) d.common.eprom_signature_update();  // the slot of the current clock
    });
}

// ---------------------------------------------------------- memory clock etc.

void Common_API::set_memory_clock(int16_t v) {
    line(v != 0 ? "k1" : "k0");
}
void Common_API::set_memory_clock_advance(uint32_t n) {
    char buf[32];
    bounded_printf(buf, sizeof buf, "k %x", n);
    line(buf);
}
void Common_API::memory_clock_toggle() {
    line("kk");
}
void Common_API::set_over_sampling_rate(int16_t r) {
    const API_Tables::Over_Sampling o = API_Tables::over_sampling(r);
    line(o.line);
    _over_sampling_rate = o.stored;
}

}  // namespace MOL
