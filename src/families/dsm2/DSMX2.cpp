#include "families/dsm2/DSMX2.h"

#include "files/MODULE_ID.h"
#include "families/dsm2/DSM2_CLR.h"
#include "api/detail/Family_Binding.h"
#include "api/detail/Family_Entry.h"
#include "files/Utilities.h"
#include "usb/USB_DEVICE_INFO.h"
#include "families/shared/DSM_Family_API_Impl.h"

namespace MOL {
namespace DSM2 {

namespace {
constexpr uint32_t CAT_DSM2 = 4;

// The DSM2 models of category 4, by subcat: level control, full-length
// marker. Other subcats have neither.
struct DSM2_Category {
    uint32_t subcat;
    bool level_control;
    bool full_length_marker;
};
constexpr DSM2_Category DSM2_CATEGORIES[] = {{0, true, false}, {2, true, true}, {3, false, true}};
}  // namespace

DSMX2::DSMX2() : DSM_Family_API(std::make_unique<DSM2_CLR>()) {
    with_level_control = false;
    API_Family::construct<Common_API_DSM2>(*this, "DSM2::DSM2 ini\n", "DSM2::DSM API ini done!!\n",
                                           INI_FILE);
}

DSMX2::~DSMX2() {
    Dispose();
}

void DSMX2::ini(uint32_t sn) {
    API_Family::bind_with_defaults(*this, sn);
}

void DSMX2::module_ini() {
    if (!device) return;
    const USB::USB_DEVICE_INFO& di = device->usb.di;
    if (API_Family::take_single_model(*this, CAT_DSM2, DSM_KC, "DSM_KC")) {
        for (const DSM2_Category& c : DSM2_CATEGORIES) {
            if (c.subcat != di.subcat) continue;
            with_level_control = c.level_control;
            dsm->with_full_length_marker = c.full_length_marker;
        }
    }
    API_Family::log_device_category(device->log, di);
}

void DSMX2::ini_default_value() {
    if (!dsm) return;
    set_chirp1(0x1000000);
    set_chirp2(0x10000000);
    set_chirp3(0x1000000);
    set_reset_t1(0);
    set_reset_t2(0);
    set_reset_t3(0);
    set_marker_start(0);
    set_marker_width(7);
    set_ddsrst(false);
    set_arm(false);
    set_free_run(true);
    set_marker_start(0);
    // Through the family command entry (tag line in the command log, then
    // update), unlike strobe_vref, which goes straight to the front function.
    for (const char* line : {"!clock 1\n", "!clock_div 2\n", "!datan 1200\n"}) parser(line);
}

void DSMX2::ini_WF_manager() {
    create_manager();
    ini_default_value();
}

// ----------------------------------------------------------------- controls

bool DSMX2::get_is_with_full_length_marker() {
    return dsm && dsm->with_full_length_marker;
}

void DSMX2::set_free_run(bool b) {
    if (!dsm) return;
    if (b) dsm->abort(false);
    dsm->free_run(b);
}

void DSMX2::set_arm(bool b) {
    if (!dsm) return;
    if (b) dsm->abort(false);
    dsm->arm(b);
}

void DSMX2::set_abort(bool b) {
    if (!dsm) return;
    dsm->abort(b);
    if (!b) return;
    dsm->free_run(false);
    dsm->arm(false);
}

void DSMX2::set_triangle_chirp(bool b) {
    if (dsm) dsm->triangle_chirp(b);
}
void DSMX2::set_level_control_chirp(bool b) {
    if (dsm && with_level_control) dsm->level_control_chirp(b);
}
void DSMX2::set_level_control_upward_marker(bool b) {
    if (dsm && with_level_control) dsm->marker_upward_set(b);
}
void DSMX2::set_level_control_downward_marker(bool b) {
    if (dsm && with_level_control) dsm->marker_downward_set(b);
}
void DSMX2::set_ddsrst(bool b) {
    if (dsm) dsm->ddsrst(b);
}

// -------------------------------------------------------------- chirp words

uint64_t DSMX2::chirp_word(int n) {
    if (!dsm) return 0;
    return n == 1 ? dsm->chirp1_get() : n == 2 ? dsm->chirp2_get() : dsm->chirp3_get();
}

void DSMX2::set_chirp_word(int n, uint64_t v) {
    if (!dsm) return;
    const uint32_t w = static_cast<uint32_t>(v);
    if (n == 1)
        dsm->chirp1_set(w);
    else if (n == 2)
        dsm->chirp2_set(w);
    else
        dsm->chirp3_set(w);
    claculate_datalength();
}

void DSMX2::claculate_datalength() {
    const uint32_t c1 = dsm->chirp1_get();
    const uint32_t c2 = dsm->chirp2_get();
    const uint32_t c3 = dsm->chirp3_get();
    if (c3 == 0) {
        set_datalength(0xFFFFFFFFu);
        return;
    }
    // 64-bit unsigned: c2 below c1 wraps modulo 2^64 before the division.
    const uint64_t diff = static_cast<uint64_t>(c2) - static_cast<uint64_t>(c1);
    const uint32_t n = static_cast<uint32_t>(diff / c3);
    set_datalength(n + 1);
    // A width is worked out for longer chirps too (255) but not applied.
    if (n < 64) set_marker_width(n / 4);
}

uint64_t DSMX2::get_reset_t1() {
    return dsm ? dsm->reset_t1_get() : 0;
}
uint64_t DSMX2::get_reset_t2() {
    return dsm ? dsm->reset_t2_get() : 0;
}
uint64_t DSMX2::get_reset_t3() {
    return dsm ? dsm->reset_t3_get() : 0;
}
void DSMX2::set_reset_t1(uint64_t v) {
    if (dsm) dsm->reset_t1_set(static_cast<uint32_t>(v));
}
void DSMX2::set_reset_t2(uint64_t v) {
    if (dsm) dsm->reset_t2_set(static_cast<uint32_t>(v));
}
void DSMX2::set_reset_t3(uint64_t v) {
    if (dsm) dsm->reset_t3_set(static_cast<uint32_t>(v));
}

bool DSMX2::get_marker_enable() {
    return dsm && dsm->marker_enable_get();
}
void DSMX2::set_marker_enable(bool b) {
    if (dsm) dsm->marker_enable_set(b);
}
bool DSMX2::get_marker_polarity() {
    return dsm && dsm->marker_polarity_get();
}
void DSMX2::set_marker_polarity(bool b) {
    if (dsm) dsm->marker_polarity_set(b);
}
uint32_t DSMX2::get_marker_start() {
    return dsm ? dsm->marker_start_get() : 0;
}
void DSMX2::set_marker_start(uint32_t v) {
    if (dsm) dsm->marker_start_set(v);
}
uint32_t DSMX2::get_marker_width() {
    return dsm ? dsm->marker_width_get() : 0;
}
void DSMX2::set_marker_width(uint32_t v) {
    if (dsm) dsm->marker_width_set(v);
}
uint32_t DSMX2::get_datalength() {
    return dsm ? dsm->datalength_get() : 0;
}
void DSMX2::set_datalength(uint32_t v) {
    if (dsm) dsm->datalength_set(v);
}

void DSMX2::set_strobe_vref(uint32_t mv) {
    if (!dsm) return;
    char line[32];
    bounded_printf(line, sizeof line, "!datan %d\n", static_cast<int>(mv));
    dsm->parser(line);
}

}  // namespace DSM2
}  // namespace MOL

namespace MOL {
template class DSM_Family_API<Common_API_DSM2, DSM2::DSM2_CLR>;
}  // namespace MOL
