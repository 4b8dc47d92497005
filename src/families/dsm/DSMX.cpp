/*
 * Drives one DSM or DST module through an owned device object, from the first opening to the
 * settings a user changes later. ini opens the module, reloads its firmware when the device asks
 * for that, closes it and binds it again. During binding, module_ini sorts the module by the
 * category and subcategory it reports over USB and fills in id, versions and page geometry, and
 * ini then applies the defaults. Later setters change either the current waveform record, which
 * the sample generator reads, or the device itself, and they tolerate a missing device.
 */
#include "families/dsm/DSMX.h"

#include "files/MODULE_ID.h"
#include "families/dsm/DSM_CLR.h"
#include "api/detail/Family_Binding.h"
#include "api/detail/Family_Entry.h"
#include "files/Utilities.h"
#include "signature/SIGNATURE.h"
#include "signature/SIGNATURE_MANAGER.h"
#include "usb/USB_DEVICE_INFO.h"
#include "waveform/WF.h"
#include "families/shared/DSM_Family_API_Impl.h"

namespace MOL {
namespace DSM {

namespace {

// Tested before a table value is cast to unsigned, because -1 would otherwise turn into 0xFFFFFFFF
// and be compared as a real category.
constexpr int ANY = -1;
constexpr double KEEP_APP = -1.0;
constexpr uint32_t DSM_RAM_WORDS = 0x80000;
constexpr uint32_t DSM_UPAGES = 8;
constexpr uint32_t FIRMWARE_AUX_RENUMERATE = 255;
constexpr uint32_t OPTION_RENUMERATE = 0x2;

// Keep leaves the device's present setting untouched, so a rebinding does not reset it.
// Present_By_Aux lets the aux code the module reports choose the FPGA version.
enum class Fpga : uint8_t { Keep, Absent, Present, Present_By_Aux };
enum class Sgn : uint8_t { Keep, In_Eprom, None };
enum class Extra : uint8_t { None, KD_Reset_Bits, KB4_Geometry };

// One row of the model table, matched by category and subcat in order.
struct DSM_Category {
    int cat, subcat;
    uint32_t module_id;
    const char* name;
    uint32_t asic;
    double app;
    Fpga fpga;
    Sgn sgn;
    Extra extra;
};

// The first matching row wins, so the rows with an exact subcat must stay above the ANY row of
// their category, and the row with two ANY values must stay last. Category 3 with subcat 7 passes
// the first three rows and becomes DSM_KA; category 5 with subcat 2 becomes DSM_Unknown; category
// 4 falls through to DSM_Engine.
constexpr DSM_Category DSM_CATEGORIES[] = {
    {3, 1, DSM_KB, "DSM_KB", 0x3A2, 4.0, Fpga::Present, Sgn::In_Eprom, Extra::None},
    {3, 2, DSM_KD, "DSM_KD", 0x3A2, 4.0, Fpga::Keep, Sgn::Keep, Extra::KD_Reset_Bits},
    {3, 3, DSM_KB_4, "DSM_KB-4", 0x3A2, 4.0, Fpga::Present_By_Aux, Sgn::In_Eprom,
     Extra::KB4_Geometry},
    {3, ANY, DSM_KA, "DSM_KA", 0x3A2, KEEP_APP, Fpga::Absent, Sgn::None, Extra::None},
    {5, 1, DST_KA, "DST_KA", 0x3A2, KEEP_APP, Fpga::Present, Sgn::In_Eprom, Extra::None},
    {5, ANY, 0, "DSM_Unknown", 0x3A2, KEEP_APP, Fpga::Keep, Sgn::Keep, Extra::None},
    {ANY, ANY, DSM_Engine::MODULE_ID_DSM_ENGINE, "DSM_Engine", 0x396, KEEP_APP, Fpga::Keep,
     Sgn::Keep, Extra::None},
};

const DSM_Category& dsm_category(uint32_t cat, uint32_t subcat) {
    for (const DSM_Category& r : DSM_CATEGORIES) {
        if (r.cat != ANY && static_cast<uint32_t>(r.cat) != cat) continue;
        if (r.subcat != ANY && static_cast<uint32_t>(r.subcat) != subcat) continue;
        return r;
    }
    // The last row matches everything, so the loop has already returned by here; this gives the
    // function a result on every path and names the same row.
    return DSM_CATEGORIES[sizeof DSM_CATEGORIES / sizeof DSM_CATEGORIES[0] - 1];
}

// The firmware file of a module that needs reloading, by category.
struct DSM_Firmware {
    uint32_t cat, subcat;
    const char* file;
};
constexpr DSM_Firmware DSM_FIRMWARE[] = {{3, 1, "dsm_kb.hex"}, {5, 1, "dst_ka.hex"}};

constexpr uint32_t KB4_UPAGES = 128;
// 128 pages of 0xFF8 (4088) words take 523264 of the 524288 words in DSM_RAM_WORDS, so a larger
// page size or count has to be checked against that total.
constexpr uint32_t KB4_UPAGE_WORDS = 0xFF8;
constexpr uint32_t KD_RESET_BITS = 0x4000 | 0x2000;

}  // namespace

DSMX::DSMX() : DSM_Family_API(std::make_unique<DSM_CLR>()) {
    construct();
}

// The tag only selects this overload; the work is delegated, so construct runs once.
DSMX::DSMX(For_DST) : DSMX() {}

DSMX::~DSMX() {
    // Runs while the object is still a DSMX, so a virtual call made from it can reach
    // dispose_family below; from a base destructor it no longer could.
    Dispose();
}

void DSMX::construct() {
    API_Family::construct<Common_API_DSM>(*this, "DSM ini\n", "DSM API ini done!!\n", INI_FILE);
    set_progress(0);
    op = 0;
    set_dds_reset_by_memory(false);
}

void DSMX::dispose_family() {
    // Cleared before the base class disposes of the family, while device can still be written.
    if (device) device->pid = 0;
    DSM_Family_API::dispose_family();
}

Waveform::WF* DSMX::wf() {
    return device ? device->wave.wf : nullptr;
}

// ------------------------------------------------------------------- binding

void DSMX::categorize_rom() {
    if (!device) return;
    const USB::USB_DEVICE_INFO& di = device->usb.di;
    // A module in neither row leaves hex_filename as it was.
    for (const DSM_Firmware& f : DSM_FIRMWARE)
        if (di.cat == f.cat && di.subcat == f.subcat) hex_filename = f.file;
}

void DSMX::ini(uint32_t sn) {
    if (!device) return;
    MY_LOG& log = device->log;
    device->pid = PRODUCT_ID;
    log.log_report("Ping USB Device ");
    log.log_report(PRODUCT_ID, "PID%04X ");
    log.log_report(static_cast<int32_t>(sn), "SN%d\n");
    // This first opening serves to read the identity and the firmware aux code; the binding
    // further down opens the module for use.
    device->usb.ini_sn(PRODUCT_ID, sn);
    if (device->usb.is_device_exist() && device->usb.fw_aux == FIRMWARE_AUX_RENUMERATE) {
        log.log_report("This USB device needs Re-Numeration\n");
        device->eprom.eprom_id_get();
        const uint32_t option = device->eprom.get_eprom_id_option();
        log.log_report(option, "Device Option: %02X\n");
        if (option & OPTION_RENUMERATE) {
            log.log_report("USB device being Re-Numerated ...\n");
            // Must come before load_hex, since it chooses the file name for the reload.
            categorize_rom();
            log.log_report("ROM Categorization done\n");
            // The installer finds the module again by the serial number of
            // the identity record, which the binding sets only later.
            device->module_0.sn = sn;
            load_hex();
            log.log_report(hex_filename.c_str(), "Loading HEX \"%s\" done\n");
            log.log_report("USB device re-numeration done\n");
        } else {
            log.log_report("USB device cannot be Renumerated by the bootup loader\n");
        }
    }
    // Ends the first opening, whether or not firmware was loaded, so that bind starts from a
    // closed device.
    device->usb.kill();
    using API_Family::Bind_Step;
    API_Family::bind(*this, sn, {Bind_Step::DEVICE_INI, Bind_Step::MODULE_INI, Bind_Step::REDIRECT},
                     true);
    // Needs the bound module: the defaults go through setters that reach the device.
    ini_default_value();
}

void DSMX::ini_special(uint32_t sn) {
    if (!device) return;
    device->pid = PRODUCT_ID;
    using API_Family::Bind_Step;
    API_Family::bind(*this, sn,
                     {Bind_Step::DEVICE_INI, Bind_Step::MODULE_INI, Bind_Step::REDIRECT});
}

void DSMX::module_ini() {
    if (!device) return;
    device->module.intnp_bit = 22;
    // Comes before the common steps so that they find the module id, versions and page geometry
    // already set.
    categorize();
    Common_API::module_ini();
}

void DSMX::categorize() {
    if (!device) return;
    // An unbound object is categorised from an empty identity.
    static const USB::USB_DEVICE_INFO NO_MODULE{};
    const USB::USB_DEVICE_INFO& di = device->usb.is_device_exist() ? device->usb.di : NO_MODULE;
    uPage_Manager& pages = device->upages;
    // General geometry for every model; the DSM_KB-4 branch below replaces the page count and sets
    // a page size, so it has to stay after these lines.
    pages.ram_size_set(DSM_RAM_WORDS);
    pages.total_pn_set(DSM_UPAGES);

    const DSM_Category& row = dsm_category(di.cat, di.subcat);
    set_module_id(row.module_id);
    device->module_0.assign_module_name(row.name);
    set_version_asic(row.asic);
    if (row.app != KEEP_APP) set_version_app(row.app);
    switch (row.fpga) {
        case Fpga::Keep:
            break;
        case Fpga::Absent:
            device->fpga.is_fpga_exist = false;
            device->fpga.version_fpga = 0;
            break;
        case Fpga::Present:
            device->fpga.is_fpga_exist = true;
            device->fpga.version_fpga = 1;
            break;
        case Fpga::Present_By_Aux:
            device->fpga.is_fpga_exist = true;
            device->fpga.version_fpga = di.aux == 1 ? 0x100 : 1;
            break;
    }
    if (row.sgn != Sgn::Keep && get_sgn_manager())
        get_sgn_manager()->eprom_sgn_exist_set(row.sgn == Sgn::In_Eprom);
    // The mask goes into the RAM words as a whole, so on a DSM_KD each reset sample carries both
    // bits, 0x6000.
    if (row.extra == Extra::KD_Reset_Bits) dsm->dds_reset_bit = KD_RESET_BITS;
    if (row.extra == Extra::KB4_Geometry) {
        pages.total_pn_set(KB4_UPAGES);
        pages.upage_size_set(KB4_UPAGE_WORDS);
    }
    API_Family::log_device_category(device->log, di);
}

void DSMX::ini_default_value() {
    if (!device) return;
    if (Waveform::WF* w = wf()) {
        // With no reset times, no delay, code 0 and the data length of 16 set below, these words
        // give exactly one rising ramp: sample 0 is 0x1000000, each step adds 0x1000000, and
        // sample 15 reaches 0x10000000.
        w->chirp1 = 0x1000000;
        w->chirp2 = 0x10000000;
        w->chirp3 = 0x1000000;
        w->RESET_T1 = w->RESET_T2 = w->RESET_T3 = 0;
    }
    set_marker1(0);
    set_marker2(7);
    set_code(0);
    set_data_length(16);
    set_data_length_enable(false);
    set_data_length_offset(0x192);
    set_dds_reset_by_memory(false);
    set_delay(0);
    set_memory_depth(16);
    set_loop_count(10);
    set_ate(false);
    set_over_sampling_rate(1);
    set_memory_dll(true);
    set_marker_enable(true);
    set_auto_armed(true);
    set_synci_enable(true);
    set_synco_enable(true);
    set_slave_mode(false);
    device->parser("i0");
    set_gal_rst(false);
    // Set and then cleared to give a pulse; the two calls must stay in this order so that the line
    // ends at false.
    set_gal_pre(true);
    set_gal_pre(false);
    stop();
    dsm->phase_reset(0);
    set_user_page(0);
}

void DSMX::ini_WF_manager() {
    create_manager();
}

// ----------------------------------------------------------- diagnostics

void DSMX::debugdump() {
    debugdump_to_file();
}

uint64_t DSMX::memory_data(uint32_t address) {
    // The chirp generator steps on from the sample it gave last, so read addresses upwards from 0.
    // Asking twice for one address inside a ramp moves the ramp on twice.
    return dsm ? dsm->fc(address) : 0;
}

// ----------------------------------------------------------- family members

void DSMX::set_Clock_Frequency(double f) {
    // The common call goes first; the delay is then read from the signature in force after the
    // change. Only a DSM_KB-4 takes this step.
    Common_API::set_Clock_Frequency(f);
    if (!device || get_module_id() != DSM_KB_4 || !device->common.signature) return;
    set_synci_delay(device->common.signature->dds_synci_delay);
}

void DSMX::set_synci_delay(uint8_t d) {
    if (device) device->specific.dsm_kb_4_dds_synci_delay(d);
}

void DSMX::set_dds_reset_by_memory(bool b) {
    // Recorded even without a device object, so the getter returns the last request.
    __dds_reset_by_memory = b;
    if (dsm) dsm->dds_reset_memory(b ? 1 : 0);
}

void DSMX::set_dds_reset(bool b) {
    if (dsm) dsm->phase_reset(b ? 1 : 0);
}

uint32_t DSMX::get_RESET_T1() {
    return wf() ? wf()->RESET_T1 : 0;
}
uint32_t DSMX::get_RESET_T2() {
    return wf() ? wf()->RESET_T2 : 0;
}
uint32_t DSMX::get_RESET_T3() {
    return wf() ? wf()->RESET_T3 : 0;
}

// Changes the waveform record only; the module's RAM keeps its contents until the next download. A
// non-null wf() implies a device, so the log needs no test of its own.
void DSMX::set_RESET_T1(uint32_t v) {
    if (!wf()) return;
    wf()->RESET_T1 = v;
    device->log.log_report(v, "RESET_T1: %X\n");
}
void DSMX::set_RESET_T2(uint32_t v) {
    if (!wf()) return;
    wf()->RESET_T2 = v;
    device->log.log_report(v, "RESET_T2: %X\n");
}
void DSMX::set_RESET_T3(uint32_t v) {
    if (!wf()) return;
    wf()->RESET_T3 = v;
    device->log.log_report(v, "RESET_T3: %X\n");
}

// The chirp words are fields of the current waveform record.
uint64_t DSMX::chirp_word(int n) {
    Waveform::WF* w = wf();
    if (!w) return 0;
    // Every n other than 1 and 2 selects chirp3, here and in the setter.
    return n == 1 ? w->chirp1 : n == 2 ? w->chirp2 : w->chirp3;
}
// Keeps the low 32 bits of v: 0x100000005 is stored as 5.
void DSMX::set_chirp_word(int n, uint64_t v) {
    Waveform::WF* w = wf();
    if (!w) return;
    (n == 1 ? w->chirp1 : n == 2 ? w->chirp2 : w->chirp3) = static_cast<uint32_t>(v);
}

void DSMX::set_reset_AB(bool b) {
    if (device) device->specific.DST_set_reset(b);
}
void DSMX::set_IQ_A(bool b) {
    if (device) device->specific.DST_set_IQ_A(b);
}
void DSMX::set_IQ_B(bool b) {
    if (device) device->specific.DST_set_IQ_B(b);
}
void DSMX::sync(bool b) {
    if (device) device->specific.DST_sync(b);
}
void DSMX::sync() {
    if (device) device->specific.DST_sync();
}

// Stops the output, flips bit 0x2 of op_generic0 and then writes the auxiliary page. The bit must
// be changed before that write, because aux_upage_write reads it to choose between the mixed-mode
// message and the ordinary page write.
void DSMX::set_mixed_mode(bool m) {
    if (!device) return;
    stop();
    uint32_t& op0 = device->module.op_generic0;
    if (m) {
        op0 |= 0x2u;
        device->common.aux_upage_reset_set(false);
    } else {
        op0 &= ~0x2u;
        device->common.aux_upage_reset_set(true);
    }
    dsm->aux_upage_write();
}

}  // namespace DSM

namespace DST {
DST::DST() : DSMX(For_DST{}) {}
}  // namespace DST

}  // namespace MOL

namespace MOL {
// Emits the template's members here, where their definitions are included, so other sources can
// use DSMX through its header and link to these.
template class DSM_Family_API<Common_API_DSM, DSM::DSM_CLR>;
}  // namespace MOL
