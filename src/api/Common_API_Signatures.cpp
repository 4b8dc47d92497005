// Common_API: the signature store: the per-module signature file, records
// added by a front-end, record fields by frequency, and the copies between
// the file and the module's EEPROM slots.
#include <cstdio>

#include "api/Common_API.h"
#include "api/detail/API_Tables.h"
#include "api/detail/Common_API_Helpers.h"
#include "interpreter/MOL_Common_Parser.h"
#include "signature/SIGNATURE.h"
#include "signature/SIGNATURE_MANAGER.h"

namespace MOL {

using namespace Common_API_Helpers;

SIGNATURE& Common_API::signature_for(uint16_t freq) {
    return sgn_manager->get(freq);
}

// Kept as spelled: "attemp" in the log line, the log text as the system has
// always written it.
void Common_API::signature_ini() {
    on_device([&](auto& d) {
        sgn_manager->set_usb(&d.usb);
        sgn_manager->ini(get_module_name(), d.usb.di.sn);
        if (sgn_manager->is_signature_file_exist) return;
        if (d.fpga.is_fpga_exist) {
            d.log.log_report(
                "First time attemp, signature file not found; Create a new signature file\n");
            signature_setup_file_from_eprom();
            sgn_manager->ini(get_module_name(), d.usb.di.sn);
        } else {
            d.log.log_report("Signature file not found!!\n");
        }
    });
}

void Common_API::signature_ini_dir(const std::string& folder) {
    on_device([&](auto& d) {
        char dir[1024];
        cut(dir, folder);
        sgn_manager->set_usb(&d.usb);
        sgn_manager->ini(dir, get_module_name(), d.usb.di.sn);
        if (sgn_manager->is_signature_file_exist) return;
        d.log.log_report(
            "First time attemp, signature file not found; Create a new signature file\n");
        signature_setup_file_from_eprom();
        // Opened again without the folder: the file made from the EEPROM
        // lands in the working directory, and the store is looked up there
        // (kept on purpose; stored signature files sit where it puts them).
        sgn_manager->ini(get_module_name(), d.usb.di.sn);
    });
}

bool Common_API::get_is_signature_file_exist() {
    return sgn_manager && sgn_manager->is_signature_file_exist;
}

void Common_API::signature_save_file() {
    on_device([&](auto& d) {
        char name[256];
        bounded_printf(name, sizeof name, "%s_SGN_%03d.dat", get_module_name(),
                       static_cast<int>(d.usb.di.sn));
        sgn_manager->save(path_join(d.env.program_folder, name).c_str());
    });
}

namespace {

// The fields both record forms carry.
SIGNATURE record_of(uint16_t freq, uint8_t vref, uint8_t datan, bool ate, uint8_t sel, bool dll,
                    bool ck2s, uint8_t intnp_delay) {
    SIGNATURE s;
    s.freq = freq;
    s.vref = vref;
    s.datan = datan;
    s.ate = ate;
    s.sel = sel;
    s.dll = dll;
    s.ck2s = ck2s;
    s.intnp_delay = intnp_delay;
    return s;
}

}  // namespace

// A record from a front-end is packed, added to the store and the store saved.
void Common_API::set_signature(uint16_t freq, uint8_t vref, uint8_t datan, bool ate, uint8_t sel,
                               bool rsel, bool resel, bool sesel, bool dll, bool ck2s,
                               uint8_t intnp_delay) {
    if (!sgn_manager) return;
    SIGNATURE s = record_of(freq, vref, datan, ate, sel, dll, ck2s, intnp_delay);
    s.rsel = rsel;
    s.resel = resel;
    s.sesel = sesel;
    s.pack();
    sgn_manager->push(s);
    signature_save_file();
}

void Common_API::set_signature_fpga(uint16_t freq, uint8_t vref, uint8_t datan, bool ate,
                                    uint8_t sel, uint8_t sel_offset, uint8_t mux_sel,
                                    const bool tc[8], bool dll, bool ck2s, bool la_pol,
                                    uint8_t intnp_delay, uint8_t la_dcc, uint8_t la_dly,
                                    uint8_t dds_synci_delay, uint8_t ldd_duty, uint8_t ldd_oc) {
    if (!sgn_manager) return;
    SIGNATURE s = record_of(freq, vref, datan, ate, sel, dll, ck2s, intnp_delay);
    s.sel_offset = sel_offset;
    s.mux_sel = mux_sel;
    for (int i = 0; i < 8; ++i) s.tc[i] = tc && tc[i] ? 1 : 0;
    s.la_pol = la_pol;
    s.la_dcc = la_dcc;
    s.la_dly = la_dly;
    s.dds_synci_delay = dds_synci_delay;
    s.ldd_duty = ldd_duty;
    s.ldd_oc = ldd_oc;
    s.pack();
    sgn_manager->push(s);
    signature_save_file();
}

uint8_t Common_API::signature_vref(uint16_t f) {
    return signature_for(f).vref;
}
uint8_t Common_API::signature_datan(uint16_t f) {
    return signature_for(f).datan;
}
bool Common_API::signature_ate(uint16_t f) {
    return signature_for(f).ate != 0;
}
uint8_t Common_API::signature_sel(uint16_t f) {
    return signature_for(f).sel;
}
uint8_t Common_API::signature_sel_offset(uint16_t f) {
    return signature_for(f).sel_offset;
}
uint8_t Common_API::signature_mux_sel(uint16_t f) {
    return signature_for(f).mux_sel;
}
uint8_t Common_API::signature_la_dcc(uint16_t f) {
    return signature_for(f).la_dcc;
}
uint8_t Common_API::signature_la_dly(uint16_t f) {
    return signature_for(f).la_dly;
}
uint8_t Common_API::signature_ldd_duty(uint16_t f) {
    return signature_for(f).ldd_duty;
}
uint8_t Common_API::signature_ldd_oc(uint16_t f) {
    return signature_for(f).ldd_oc;
}
bool Common_API::signature_tc(uint16_t f, int i) {
    return i >= 0 && i < 8 && signature_for(f).tc[i] != 0;
}
bool Common_API::signature_rsel(uint16_t f) {
    return signature_for(f).rsel != 0;
}
bool Common_API::signature_resel(uint16_t f) {
    return signature_for(f).resel != 0;
}
bool Common_API::signature_sesel(uint16_t f) {
    return signature_for(f).sesel != 0;
}
bool Common_API::signature_dll(uint16_t f) {
    return signature_for(f).dll != 0;
}
bool Common_API::signature_ck2s(uint16_t f) {
    return signature_for(f).ck2s != 0;
}
bool Common_API::signature_la_pol(uint16_t f) {
    return signature_for(f).la_pol != 0;
}
uint8_t Common_API::signature_intnp_delay(uint16_t f) {
    return signature_for(f).intnp_delay;
}
uint8_t Common_API::signature_dds_synci_delay(uint16_t f) {
    return signature_for(f).dds_synci_delay;
}

void Common_API::set_signature_VREF(uint16_t code) {
    char buf[32];
    bounded_printf(buf, sizeof buf, "!vref %d", static_cast<int>(code));
    line(buf);
}
void Common_API::set_signature_DATAN(uint16_t code) {
    char buf[32];
    bounded_printf(buf, sizeof buf, "!datan %d", static_cast<int>(code));
    line(buf);
}
void Common_API::set_signature_DLL(bool b) {
    line(b ? "@doff 0" : "@doff 1");
}
void Common_API::set_signature_ATE(bool b) {
    line(b ? "a1" : "a0");
}

// ---- between the signature file and the module's EEPROM slots (slot i is
// the record for i * 100 MHz)

void Common_API::signature_setup_file_to_eprom() {
    on_device([&](auto& d) {
        for (int i = 0; i < SIGNATURE_MANAGER::EPROM_SLOTS; ++i)
            d.common.eprom_signature_set(i * 100000000.0,
                                         signature_for(static_cast<uint16_t>(i * 100)));
    });
}

// Reads the first n slots and writes one record for each to the file, replacing any earlier
// content. The frequency field has 16 bits, so n must not exceed 656: slot 655 gives 65500, but
// slot 656 would wrap from 65600 to 64.
void Common_API::signature_setup_eprom_to_file(const std::string& file, uint32_t n) {
    on_device([&](auto& d) {
        char name[1024];
        FILE* f = std::fopen(cut(name, file), "w");
        // If the file cannot be opened, the method returns without a message, and no EEPROM slot
        // is read.
        if (!f) return;
        for (uint32_t i = 0; i < n; ++i) {
            const double clock = i * 100000000.0;
            // Both buffers are zeroed anew for each slot, so a read that fills nothing cannot
            // carry over bytes from the slot before.
            uint8_t bytes8[SIGNATURE::EPROM_SIZE] = {0};
            uint8_t bytes32[SIGNATURE::EPROM_AUX_SIZE] = {0};
            d.common.eprom_signature_get(clock, bytes8);
            d.common.eprom_signature_aux_get(clock, bytes32);
            SIGNATURE s;
            s.unpack_eprom(bytes8);
            s.unpack_eprom_aux(bytes32);
            // Set after both unpack calls, so the slot number decides the frequency whatever the
            // stored bytes held.
            s.freq = static_cast<uint16_t>(i * 100);
            s.save(f);
        }
        std::fclose(f);
    });
}

void Common_API::signature_setup_eprom_to_file() {
    on_device([&](auto& d) {
        signature_setup_eprom_to_file(path_join(d.env.program_folder, "sgn.dat"),
                                      SIGNATURE_MANAGER::EPROM_SLOTS);
    });
}

void Common_API::signature_setup_file_from_eprom() {
    on_device([&](auto& d) {
        char name[256];
        bounded_printf(name, sizeof name, "%s_SGN_%03d.dat", get_module_name(),
                       static_cast<int>(d.usb.di.sn));
        signature_setup_eprom_to_file(name,
                                      API_Tables::signature_record_count(d.module_0.module_id));
    });
}

}  // namespace MOL
