// Common_API: the analog and timing settings a signature record holds
// (VREF, DATAN, ATE, DLL, CK2S, the GAL selects, INTNP, the FPGA timing
// controls) and the single ASIC and GAL bits.
#include "api/Common_API.h"
#include "api/detail/Common_API_Helpers.h"
#include "interpreter/MOL_Common_Parser.h"
#include "signature/SIGNATURE_MANAGER.h"

namespace MOL {

using namespace Common_API_Helpers;

// ---------------------------------------------- signature-dependent settings

uint32_t Common_API::get_vref() {
    return on_device(0u, [](auto& d) { return d.module.VREF; });
}
void Common_API::set_vref(uint32_t mv) {
    on_device([&](auto& d) { d.module.module_vref(mv); });
}
uint32_t Common_API::get_datan() {
    return on_device(0u, [](auto& d) { return d.module.DATAN; });
}
void Common_API::set_datan(uint32_t mv) {
    on_device([&](auto& d) { d.module.module_datan(mv); });
}
void Common_API::set_ate(bool b) {
    _ate = b;
    on_device([&](auto& d) { d.asic.ate(b); });
}
void Common_API::set_memory_dll(bool b) {
    _dll = b;
    on_device([&](auto& d) { d.module.set_doff(b ? 1 : 0); });
}
void Common_API::set_asic_ck2s(bool b) {
    on_device([&](auto& d) { d.asic.ck2s(b); });
}
void Common_API::set_gal_rsel(bool b) {
    line(b ? "!rsel 1" : "!rsel 0");
}
void Common_API::set_gal_resel(bool b) {
    line(b ? "!resel 1" : "!resel 0");
}
void Common_API::set_gal_sesel(bool b) {
    line(b ? "!sesel 1" : "!sesel 0");
}
int16_t Common_API::get_intnp_delay() {
    return on_device<int16_t>(0, [](auto& d) { return d.asic.intnp_delay; });
}
// The user-page manager keeps its own copy: the guard page's delay.
void Common_API::set_intnp_delay(int16_t v) {
    on_device([&](auto& d) {
        d.asic.intnp_delay = static_cast<uint32_t>(v);
        d.upages.aux_upage_delay = static_cast<uint32_t>(v);
    });
}
int16_t Common_API::get_intnp_width() {
    return on_device<int16_t>(0, [](auto& d) { return d.asic.intnp_width; });
}
void Common_API::set_intnp_width(int16_t v) {
    on_device([&](auto& d) { d.asic.intnp_width = static_cast<uint32_t>(v); });
}
bool Common_API::get_sgn_timing_control(int bit) {
    return on_device(false, [&](auto& d) { return d.fpga.timing_control_get(bit); });
}
void Common_API::set_sgn_timing_control(int bit, bool b) {
    if (bit < 0 || bit > 7) return;
    if (sgn_manager && sgn_manager->auto_sgn) return;
    on_device([&](auto& d) { d.fpga.timing_control_set(bit, b); });
}
uint16_t Common_API::get_VREF_write() {
    return on_device<uint16_t>(0, [](auto& d) { return d.module.VREF_write; });
}
void Common_API::set_VREF_write(uint16_t mv) {
    char buf[32];
    bounded_printf(buf, sizeof buf, "!vref_write %d", static_cast<int>(mv));
    line(buf);
}

// ------------------------------------------------------------ ASIC, GAL bits

void Common_API::set_asic_reset(bool b) {
    line(b ? "@reset 1" : "@reset 0");
}
void Common_API::set_asic_ks(bool b) {
    on_device([&](auto& d) { d.asic.ks(b); });
}
void Common_API::set_asic_wr(bool b) {
    on_device([&](auto& d) { d.asic.wr(b); });
}
void Common_API::set_asic_ke(bool b) {
    on_device([&](auto& d) { d.asic.ke(b); });
}
void Common_API::set_asic_ckie(bool b) {
    on_device([&](auto& d) { d.asic.ckie(b); });
}
void Common_API::set_asic_stop(bool b) {
    on_device([&](auto& d) { d.asic.stop(b); });
}
void Common_API::set_asic_hstc(bool b) {
    on_device([&](auto& d) { d.asic.hstc(b); });
}
void Common_API::set_asic_hspc(bool b) {
    on_device([&](auto& d) { d.asic.hspc(b); });
}
void Common_API::set_asic_rpss(bool b) {
    on_device([&](auto& d) { d.asic.rpss(b); });
}
void Common_API::set_asic_pe(bool b) {
    on_device([&](auto& d) {
        d.log.log_report(tf(b), "PE: %s\n");
        d.asic.pe(b);
    });
}
void Common_API::set_asic_ip(int16_t v) {
    on_device([&](auto& d) {
        d.log.log_report(static_cast<int32_t>(v), "IP: %d\n");
        d.asic.ip(static_cast<uint32_t>(static_cast<uint16_t>(v)));
    });
}
int16_t Common_API::get_asic_status() {
    return on_device<int16_t>(0, [](auto& d) { return d.asic.asic_status(); });
}
void Common_API::set_asic_reset_status(bool b) {
    if (b) on_device([](auto& d) { d.asic.asic_reset_status(); });
}
void Common_API::set_asic_reset_into(bool b) {
    if (b) on_device([](auto& d) { d.asic.asic_reset_into(); });
}
void Common_API::set_asic_ckrst(bool b) {
    line(b ? "!ckrst 1\n" : "!ckrst 0\n");
}
int16_t Common_API::asic_reg_status(int16_t r) {
    return on_device<int16_t>(0, [&](auto& d) {
        return d.asic.asic_reg_status(static_cast<uint32_t>(static_cast<uint16_t>(r)));
    });
}
void Common_API::set_gal_rst(bool b) {
    line(b ? "!rst 0" : "!rst 1");
}
void Common_API::set_gal_pre(bool b) {
    line(b ? "!pre 0" : "!pre 1");
}
void Common_API::set_int5_oe(bool b) {
    on_device([&](auto& d) { d.module.int5_oe(b ? 1 : 0); });
}
void Common_API::set_int5_sel(bool b) {
    on_device([&](auto& d) { d.module.int5_sel(b ? 1 : 0); });
}
void Common_API::set_intnp_oe(bool b) {
    on_device([&](auto& d) { d.module.intnp_oe(b ? 1 : 0); });
}

}  // namespace MOL
