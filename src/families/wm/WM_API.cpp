/*
 * Controls a WM module and keeps its clock-dependent settings as signatures in the module's EPROM.
 * Setters pass values to the device object, and some also remember them in host fields.
 * signature_save packs remembered settings and phases read back from the device into an eight-byte
 * slot stored under the clock frequency; set_Clock fetches that slot, restores the settings and
 * runs the PLL and master resets. A separate group class lists the serial numbers of connected
 * modules.
 */
#include "families/wm/WM_API.h"

#include <cstdio>
#include <memory>

#include "files/MODULE_ID.h"
#include "families/shared/Plane_Family_API.h"
#include "api/detail/Family_Entry.h"
#include "families/wm/WM_CLR.h"
#include "usb/USB_Group.h"

namespace MOL {
namespace WM {

namespace {

constexpr double HZ_PER_MHZ = 1000000.0;

// Bits of the signature slot: byte, lowest bit, width, field.
enum class Slot_Field : uint8_t { SEL, TSEL1, TC, TSEL0_PHASE, TSEL2_PHASE };
struct Slot_Bits {
    uint8_t byte, lo, width;
    Slot_Field field;
};
// pack and unpack both walk this table, so a field moved here moves for both. signature_report
// decodes the bytes by hand and has to be changed along with it.
constexpr Slot_Bits SLOT_LAYOUT[] = {
    {0, 0, 2, Slot_Field::SEL},         {0, 4, 2, Slot_Field::TSEL1},
    {1, 0, 8, Slot_Field::TC},          {2, 0, 4, Slot_Field::TSEL0_PHASE},
    {2, 4, 4, Slot_Field::TSEL2_PHASE},
};
constexpr size_t SLOT_SIZE = 8;

uint32_t field_value(const WM_Signature& s, Slot_Field f) {
    switch (f) {
        case Slot_Field::SEL:
            return s.sel;
        case Slot_Field::TSEL1:
            return s.tsel1;
        case Slot_Field::TSEL0_PHASE:
            return s.tsel0_phase;
        case Slot_Field::TSEL2_PHASE:
            return s.tsel2_phase;
        // The flags become one number with tc[0] in bit 0, so tc[0] and tc[1] alone give 3.
        case Slot_Field::TC: {
            uint32_t v = 0;
            for (uint32_t k = 0; k < WM_API::TC_COUNT; ++k)
                if (s.tc[k]) v |= 1u << k;
            return v;
        }
    }
    return 0;
}

void field_store(WM_Signature& s, Slot_Field f, uint32_t v) {
    switch (f) {
        case Slot_Field::SEL:
            s.sel = static_cast<uint8_t>(v);
            break;
        case Slot_Field::TSEL1:
            s.tsel1 = static_cast<uint8_t>(v);
            break;
        case Slot_Field::TSEL0_PHASE:
            s.tsel0_phase = static_cast<uint8_t>(v);
            break;
        case Slot_Field::TSEL2_PHASE:
            s.tsel2_phase = static_cast<uint8_t>(v);
            break;
        case Slot_Field::TC:
            for (uint32_t k = 0; k < WM_API::TC_COUNT; ++k) s.tc[k] = ((v >> k) & 1u) != 0;
            break;
    }
}

// The first matching row wins, so the specific row must stand before the wildcard ones. Category 7
// with subcategory 2 takes the first row, 7 with 5 the second, and the unbound identity 0, 0 falls
// through to the last.
constexpr Category_Row WM_CATEGORIES[] = {
    {7, 2, true, WM_KA, "WM_KA; VT_KA"},
    {7, -1, true, WM_KA, "WM_KA"},
    {-1, -1, false, 0, "Unknown Device"},
};

}  // namespace

// The slot is cleared first because fields are merged in with OR. With sel 2, tsel1 1, only tc[0]
// set, and phases 6 and 8, the bytes are 12 01 86 and then five zeros. Values wider than their
// field are cut to its width.
void WM_Signature::pack(uint8_t* out8) const {
    for (size_t i = 0; i < SLOT_SIZE; ++i) out8[i] = 0;
    for (const Slot_Bits& b : SLOT_LAYOUT) {
        const uint32_t mask = (1u << b.width) - 1u;
        out8[b.byte] =
            static_cast<uint8_t>(out8[b.byte] | ((field_value(*this, b.field) & mask) << b.lo));
    }
}

// The reverse of pack; bytes 3 to 7 are not looked at, and an all-zero slot gives zero settings
// and cleared flags.
WM_Signature WM_Signature::unpack(const uint8_t* in8) {
    WM_Signature s;
    for (const Slot_Bits& b : SLOT_LAYOUT)
        field_store(s, b.field, (in8[b.byte] >> b.lo) & ((1u << b.width) - 1u));
    return s;
}

// ---------------------------------------------------------------- WM_API

WM_API::WM_API() : WM_API(new WM_CLR) {}

// The base takes ownership, so device_object must come from new and must not be deleted by the
// caller; wm is a second, non-owning pointer to the same object.
WM_API::WM_API(WM_CLR* device_object)
    : Common_API(std::unique_ptr<MOL_Common_Parser>(device_object)), wm(device_object) {
    wm->log.log_report("WM::WM API ini done!!\n");
    ini_file_name = "WM_win0.ini";
}

WM_API::~WM_API() {
    Dispose();
}

// Clearing wm turns later setters into no-ops on the device and makes the getters that read it
// return 0.
void WM_API::dispose_family() {
    Common_API::dispose_family();
    wm = nullptr;
}

// The device is bound first because module_steps categorises by the USB identity, which counts as
// zero while nothing is bound. The tc flags are cleared on the host side only, so flags from an
// earlier module do not reach a new signature.
void WM_API::ini(uint32_t sn) {
    if (!wm) return;
    wm->device_ini(sn);
    module_steps();
    module_ini();
    ini_default_value();
    for (bool& f : __tc) f = false;
    check_binding(sn);
}

void WM_API::module_steps() {
    categorize_module(*this, *wm, WM_CATEGORIES);
}

void WM_API::ini_default_value() {
    set_dac_reset(false);
}

void WM_API::parser(const std::string& text) {
    if (!wm) return;
    API_Family::command_entry(*device, text, "WM CMD: %s\n",
                              [this](const char* line) { wm->parser(line); });
    update();
}

void WM_API::set_dac_reset(bool on) {
    if (wm) wm->dac_reset(on);
}
void WM_API::set_index_reset(bool on) {
    if (wm) wm->index_reset(on);
}
void WM_API::set_rz(bool on) {
    if (wm) wm->rz(on);
}
// The value is remembered even without a device, because signature_save takes sel from this field
// and not from the module.
void WM_API::set_sel(uint8_t v) {
    if (wm) wm->sel(v);
    __sel = v;
}
uint8_t WM_API::get_tsel0() {
    return wm ? wm->tsel0_get() : 0;
}
void WM_API::set_tsel0(uint8_t v) {
    if (wm) wm->tsel0(v);
}
void WM_API::set_tsel1(uint8_t v) {
    if (wm) wm->tsel1(v);
    __tsel1 = v;
}
uint8_t WM_API::get_tsel2() {
    return wm ? wm->tsel2_get() : 0;
}
void WM_API::set_tsel2(uint8_t v) {
    if (wm) wm->tsel2(v);
    __tsel2 = v;
}
void WM_API::set_tsel3(uint8_t v) {
    if (wm) wm->tsel3(v);
}
uint32_t WM_API::get_freq_A() {
    return wm ? wm->get_freq_A() : 0;
}
void WM_API::set_freq_A(uint32_t v) {
    if (wm) wm->set_freq_A(v);
}
uint32_t WM_API::get_freq_B() {
    return wm ? wm->get_freq_B() : 0;
}
void WM_API::set_freq_B(uint32_t v) {
    if (wm) wm->set_freq_B(v);
}
uint8_t WM_API::get_tsel0_phase() {
    return wm ? wm->tsel0_phase_get() : 0;
}
// Remembered as well as applied, since reset_master sends the stored phase again.
void WM_API::set_tsel0_phase(uint8_t p) {
    if (wm) wm->tsel0_phase_set(p);
    __tsel0_phase = p;
}
uint8_t WM_API::get_tsel2_phase() {
    return wm ? wm->tsel2_phase_get() : 0;
}
void WM_API::set_tsel2_phase(uint8_t p) {
    if (wm) wm->tsel2_phase_set(p);
    __tsel2_phase = p;
}

void WM_API::go() {
    if (wm) wm->dump_data();
}

void WM_API::reset_pll() {
    if (!wm) return;
    wm->PLL_D4SYNC_reset();
    wm->PLL_D1_reset();
    wm->PLL_D4L_reset();
    wm->PLL_D4R_reset();
}

// Both phases are applied before the master reset, so a caller may just store them in the fields
// and then call this, as set_Clock does.
void WM_API::reset_master() {
    if (!wm) return;
    wm->tsel0_phase_set(__tsel0_phase);
    wm->tsel2_phase_set(__tsel2_phase);
    wm->reset_master();
}

void WM_API::ddrrst() {
    if (wm) wm->ddrrst();
}

// An index of TC_COUNT or more leaves the stored flags untouched, and tc_get returns false for it.
void WM_API::tc_set(uint8_t x, bool y) {
    if (wm) wm->tc(x, y);
    if (x < TC_COUNT) __tc[x] = y;
}

bool WM_API::tc_get(uint32_t x) const {
    return x < TC_COUNT && __tc[x];
}

void WM_API::set_Clock(uint16_t mhz) {
    __Clock = mhz;
    if (!wm) return;
    uint8_t b[SLOT_SIZE] = {0};
    // The slot is looked up by frequency in Hz, so 2000 MHz asks for 2000000000.
    wm->common.eprom_signature_get(mhz * HZ_PER_MHZ, b);
    const WM_Signature s = WM_Signature::unpack(b);
    set_sel(s.sel);
    set_tsel1(s.tsel1);
    for (int i = 0; i < TC_COUNT; ++i) __tc[i] = s.tc[i];
    // The phases are only stored here; reset_master below sends them to the device, after the PLL
    // resets.
    __tsel0_phase = s.tsel0_phase;
    __tsel2_phase = s.tsel2_phase;
    reset_pll();
    reset_master();
}

// Saves under the clock last given to set_Clock, with the same conversion to Hz, so a later
// set_Clock with that value asks for the same frequency.
void WM_API::signature_save() {
    if (!wm) return;
    WM_Signature s;
    s.sel = __sel;
    s.tsel1 = __tsel1;
    for (int i = 0; i < TC_COUNT; ++i) s.tc[i] = __tc[i];
    // The phases are read from the device rather than taken from the remembered requests, so the
    // slot holds what the module reports at the time of saving.
    s.tsel0_phase = wm->tsel0_phase_get();
    s.tsel2_phase = wm->tsel2_phase_get();
    uint8_t b[SLOT_SIZE];
    s.pack(b);
    wm->common.eprom_signature_set(__Clock * HZ_PER_MHZ, b);
    signature_report(__Clock, b);
}

// s must point to at least eight bytes. For 12 01 86 the decoded lines show TSEL1 1, TSEL0 phase 6
// and TSEL2 phase 8.
void WM_API::signature_report(double mhz, const uint8_t* s) {
    if (!wm || !s) return;
    MY_LOG& log = wm->log;
    // Truncated toward zero; a value outside the 32-bit range (or NaN) has no
    // whole number and is logged as 0.
    const int32_t whole = mhz > -2147483649.0 && mhz < 2147483648.0 ? static_cast<int32_t>(mhz) : 0;
    log.log_report(whole, "Save Signature at %d MHz\n");
    for (int32_t i = 0; i < static_cast<int32_t>(SLOT_SIZE); ++i) {
        log.log_report(i, "S[%d]:");
        log.log_report(static_cast<uint32_t>(s[i]), "%02X ");
    }
    log.log_report("\n");
    log.log_report(static_cast<int32_t>((s[0] >> 4) & 3), "TSEL1:       %d\n");
    log.log_report(static_cast<int32_t>(s[2] & 0x0F), "TSEL0 Phase: %d\n");
    log.log_report(static_cast<int32_t>(s[2] >> 4), "TSEL2 Phase: %d\n");
}

// ---------------------------------------------------------------- group

WM_Group_API::WM_Group_API() : ug(new USB::USB_Group) {
    ug->ini(WM_CLR::PID);
}

WM_Group_API::~WM_Group_API() {
    Dispose();
}

// The group is shut down before it is freed. A second call stops at the null check, so the
// destructor may follow an explicit Dispose.
void WM_Group_API::Dispose() {
    if (!ug) return;
    ug->kill();
    ug.reset();
}

uint16_t WM_Group_API::get_number() const {
    return ug ? static_cast<uint16_t>(ug->get_count()) : 0;
}

// Returns 0 both after Dispose and for an index past the end; the null test must come first
// because the count is read through ug.
uint16_t WM_Group_API::get_sn(uint16_t i) const {
    return ug && i < ug->get_count() ? static_cast<uint16_t>(ug->get_sn(i)) : 0;
}

}  // namespace WM
}  // namespace MOL
