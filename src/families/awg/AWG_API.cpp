/*
 * Builds the AWG API object around a device object, binds it to a module and turns the identity
 * that module reports into settings. Binding by serial number runs the steps named in a list, and
 * categorize looks up subcat and aux in a table whose row fills the module, page, FPGA and
 * signature settings that later calls rely on. The other members mostly forward to three places:
 * the device object, the current waveform record, and parts_, the interface to what only the AWG
 * device class offers. With no device object the setters here change nothing on it and the getters
 * fall back to 0, false or a fixed text.
 */
#include "families/awg/AWG_API.h"

#include "files/MODULE_ID.h"
#include "api/detail/Family_Binding.h"
#include "api/detail/Family_Entry.h"
#include "api/detail/API_Tables.h"
#include "families/awg/AWG_Device_Access.h"
#include "files/Utilities.h"
#include "interpreter/MOL_Common_Parser.h"
#include "signature/SIGNATURE.h"
#include "signature/SIGNATURE_MANAGER.h"
#include "waveform/WF.h"
#include "waveform/WF_style.h"

namespace MOL {

namespace AWG {

namespace {
const char* tf(bool b) {
    return b ? "true" : "false";
}
}  // namespace

// Both pointers are in place before construct runs, because it uses the base's device as well as
// parts_. The parts object can hold a reference into the device object, as AWG_CLR_Access does, so
// it must not be used after the device is gone.
AWG_API::AWG_API(std::unique_ptr<MOL_Common_Parser> device_object,
                 std::unique_ptr<AWG_Device_Access> parts)
    : Common_API_AWG(std::move(device_object)), parts_(std::move(parts)) {
    construct();
}

// Dispose is called while the object is still an AWG_API, so a virtual call made from it reaches
// this class's dispose_family. From a base destructor it would not.
AWG_API::~AWG_API() {
    Dispose();
}

// awg becomes a second, non-owning name for device. The two base initialisations run before the
// values set here, so anything they write to the same members is overridden.
void AWG_API::construct() {
    awg = device;
    Common_API::ini();
    Common_API_AWG::ini();
    set_progress(0);
    op = 0;
    if (parts_) parts_->dac_reset(true);
    set_user_page(0);
    ini_file_name = INI_FILE;
}

// Releases what this class added. Clearing parts_ turns the DAC select, the offset and dump_stream
// into calls that do nothing, and clearing awg keeps it from dangling once the device object is
// destroyed.
void AWG_API::dispose_family() {
    ini_file_name.clear();
    parts_.reset();
    awg = nullptr;
}

// ------------------------------------------------------------------- binding

void AWG_API::ini(int32_t sn) {
    if (!device) return;
    device->pid = PRODUCT_ID;
    using API_Family::Bind_Step;
    // The cast keeps the bit pattern, so a serial number of -1 reaches bind as 4294967295.
    API_Family::bind(*this, static_cast<uint32_t>(sn),
                     {Bind_Step::DEVICE_INI, Bind_Step::MODULE_INI, Bind_Step::COMMON_TAIL,
                      Bind_Step::REDIRECT});
    // The reset in construct ran before any module was bound, so it is repeated for the module
    // just bound.
    if (parts_) parts_->dac_reset(true);
}

// The product id comes from the caller in place of PRODUCT_ID, and no module steps are listed
// here: what follows device_ini is left to the base class's ini.
void AWG_API::ini(uint32_t pid, uint16_t sn) {
    if (!device) return;
    device->device_ini(pid, sn);
    Common_API_AWG::ini();
}

void AWG_API::ini_special(uint32_t sn) {
    if (!device) return;
    // The device_ini call below is given a serial number only, so the product id has to be stored
    // first.
    device->pid = PRODUCT_ID;
    device->device_ini(sn);
    // Categorising without module_ini means its RAM defaults and GAL sequence are not applied;
    // fields that the row marks KEEP hold whatever they held before.
    categorize();
    device->redirect_by_sn();
}

void AWG_API::module_ini() {
    if (!device) return;
    // These are defaults for the categorisation below, which replaces them only where the matching
    // row does not say KEEP. Set after categorize, they would overwrite the model's own values.
    device->module.ram_number = 3;
    device->module.ram_word_loop = 1;
    device->asic.div(1);
    module_attention();
    categorize();
    set_gal_rst(false);
    // True and then false makes a pulse, so the line ends low; the order of the two calls matters.
    set_gal_pre(true);
    set_gal_pre(false);
    set_gal_rsel(false);
    set_gal_resel(true);
    set_gal_sesel(false);
    // The id is read after categorize, which sets it from the matching row; read earlier, it could
    // still belong to a previous binding.
    const uint32_t id = get_module_id();
    if (id == AWG_KB) {
        device->parser("!datalengthenable 1");
    } else if (id == AWG_KE) {
        // Reset is driven false and then true, and is left at true.
        device->module.module_mux_rst(false);
        device->module.module_mux_rst(true);
    }
}

// Looks up the row for the reported subcat and aux and copies its settings into the device.
// Without a matching row the settings stay as they are and only the report lines at the end are
// written, so a repeated categorisation can carry over earlier values.
void AWG_API::categorize() {
    if (!device) return;
    using namespace API_Tables;
    MY_LOG& log = device->log;
    // A search that found no module leaves the identity of the last device
    // it walked in the record; an unbound object is categorised from an
    // empty identity instead, so it never takes another module's model.
    static const USB::USB_DEVICE_INFO NO_MODULE{};
    const USB::USB_DEVICE_INFO& di = device->usb.is_device_exist() ? device->usb.di : NO_MODULE;
    if (const AWG_Category* row = awg_category(di.subcat, di.aux)) {
        if (row->first_log) log.log_report(row->first_log);
        set_module_id(row->module_id);
        device->module_0.assign_module_name(row->module_name);
        set_version_asic(AWG_CATEGORY_ASIC_VERSION);
        set_VREF_write(static_cast<uint16_t>(row->vref_mv));
        Module& m = device->module;
        m.mux_factor = static_cast<uint8_t>(row->mux_factor);
        device->wave.word_per_address = static_cast<int16_t>(row->word_per_address);
        // KEEP is compared with the table's own value, before the narrowing cast; after the cast
        // it might no longer compare equal.
        if (row->intnp_bit != KEEP) m.intnp_bit = static_cast<uint8_t>(row->intnp_bit);
        if (row->ram_control != KEEP) m.ram_control = static_cast<uint16_t>(row->ram_control);
        if (row->ram_control_half_word != KEEP)
            m.ram_control_half_word = static_cast<uint16_t>(row->ram_control_half_word);
        if (row->ram_number != KEEP) m.ram_number = static_cast<uint16_t>(row->ram_number);
        if (row->ram_word_loop != KEEP) m.ram_word_loop = static_cast<uint16_t>(row->ram_word_loop);
        // The purge comes last, once the row's RAM size and page count are in place.
        if (uPage_Manager* p = pages()) {
            p->ram_size_set(row->ram_words);
            p->total_pn_set(row->upages);
            p->purge();
        }
        // A setting other than these two leaves the FPGA fields untouched.
        if (row->fpga == Fpga_Setting::Absent) {
            device->fpga.is_fpga_exist = false;
        } else if (row->fpga == Fpga_Setting::Version_1) {
            device->fpga.is_fpga_exist = true;
            device->fpga.version_fpga = 1;
        }
        if (row->sgn != Sgn_Setting::Keep && get_sgn_manager())
            get_sgn_manager()->eprom_sgn_exist_set(row->sgn == Sgn_Setting::In_Eprom);
        // A row can only switch this flag on; a row without an LCD leaves it as it was.
        if (row->lcd) device->common.lcd_exist_set(true);
    }
    // The report reads the module record, not the row, so it shows the values in force, including
    // those kept from before.
    const Module& m = device->module;
    log.log_report(static_cast<int32_t>(di.cat), "Device CAT:    %d\n");
    log.log_report(static_cast<int32_t>(di.subcat), "Device SUBCAT: %d\n");
    log.log_report(static_cast<int32_t>(di.aux), "Device AUX:    %d\n");
    log.log_report(static_cast<int32_t>(m.ram_number), "RAM Number:    %d\n");
    log.log_report(static_cast<int32_t>(m.ram_control), "RAM Control:   %d\n");
    log.log_report(m.ram_control_half_word != 0 ? "High" : "Low", "RAM Control Half Word: %s\n");
    log.log_report(static_cast<int32_t>(m.intnp_bit), "QNP bit: %d\n");
    // Each word loop counts as 18 bits: a loop of 1 logs 18, a loop of 2 logs 36.
    log.log_report(static_cast<int32_t>(m.ram_word_loop * 18), "RAM Bit Count: %d\n");
    log.log_report(tf(device->fpga.is_fpga_exist), "FPGA Exist:    %s\n");
    if (device->common.lcd_exist_get()) {
        device->common.module_lcd_ini();
        device->common.module_lcd_write(0, "   Zevra Inc.");
        device->common.module_lcd_write(1, "     AWG_KE");
    }
}

void AWG_API::ini_WF_manager() {
    create_manager();
    set_marker1(0);
    set_marker2(8);
}

// ------------------------------------------------------------- command entry

void AWG_API::parser(const std::string& text) {
    if (!device) return;
    // The last character of the text is dropped before parsing, so callers must end it with a line
    // feed: "ab\n" is parsed as "ab", but a bare "ab" would arrive as "a". The lambda runs inside
    // command_entry, so update below sees the state the command left.
    API_Family::command_entry(*device, text, "AWG CMD: %s\n", [this](const char* line) {
        if (parts_)
            parts_->parser(line);
        else
            device->parser(line);
    });
    update();
}

void AWG_API::debugdump() {
    debugdump_to_file();
}

// ---------------------------------------------------------------------- clock

void AWG_API::set_Clock_Frequency(double f) {
    // The base call comes first because the signature record read below has to be the one for the
    // new clock. With no record the DAC select keeps its last value.
    Common_API::set_Clock_Frequency(f);
    if (!device || !device->common.signature) return;
    const SIGNATURE& s = *device->common.signature;
    set_dac_sel(s.sel);
    const uint32_t id = get_module_id();
    if (id == AWG_KC) {
        device->log.log_report(static_cast<uint32_t>(s.sel_offset), "SGN_SEL_OFFSET: %x\n");
        set_dac_sel_offset(s.sel_offset);
    } else if (id == AWG_KE) {
        set_awg_ke_lapol(s.la_pol != 0);
        set_mux_sel(s.mux_sel);
        // The record's value is widened to 32 bits and moved up ten places, so 3 is passed as
        // 3072. set_awg_ke_ladly and set_awg_ke_ladcc do not shift, so direct callers must pass
        // the value already shifted.
        set_awg_ke_ladly(static_cast<uint32_t>(s.la_dly) << 10);
        set_awg_ke_ladcc(static_cast<uint32_t>(s.la_dcc) << 10);
    }
}

// ------------------------------------------------------------ DAC controls

void AWG_API::set_avc_a(uint32_t v) {
    // Index 0 is channel A and 1 is channel B, here and in the DCTL and RZ calls.
    if (device) device->specific.AVC(0, v);
}
void AWG_API::set_avc_b(uint32_t v) {
    if (device) device->specific.AVC(1, v);
}
void AWG_API::set_dctl_a(uint32_t v) {
    if (device) device->specific.DCTL(0, v);
}
void AWG_API::set_dctl_b(uint32_t v) {
    if (device) device->specific.DCTL(1, v);
}
void AWG_API::set_rz_a(bool b) {
    if (device) device->specific.RZ(0, b);
}
void AWG_API::set_rz_b(bool b) {
    if (device) device->specific.RZ(1, b);
}
void AWG_API::set_dac_sel(uint8_t v) {
    // This goes through parts_ because the multiplexer DAC belongs to the AWG device class, not to
    // the common parser type that device points to.
    if (parts_) parts_->dac_select(v);
}
void AWG_API::set_dac_sel_offset(uint8_t v) {
    if (parts_) parts_->dac_select_offset(v);
}
void AWG_API::set_mux_sel(uint8_t v) {
    if (device) device->module.module_mux_sel(v);
}
void AWG_API::set_awg_ke_lapol(bool b) {
    if (device) device->module.module_la_pol(b);
}
void AWG_API::set_awg_ke_ladcc(uint32_t v) {
    if (device) device->specific.awg_ke_ladcc(v);
}
void AWG_API::set_awg_ke_ladly(uint32_t v) {
    if (device) device->specific.awg_ke_ladly(v);
}
void AWG_API::set_awg_ke_lddduty(uint32_t v) {
    if (device) device->specific.awg_ke_lddduty(v);
}
void AWG_API::set_awg_ke_lddoc(uint32_t v) {
    if (device) device->specific.awg_ke_lddoc(v);
}

// ------------------------------------------------------------- the generator

uint64_t AWG_API::memory_data(uint32_t address) {
    return device ? device->wave.fc(address) : 0;
}
uint8_t AWG_API::memory_markers(uint32_t address) {
    if (!device) return 0;
    const WAVEFORM& w = device->wave;
    // Each marker gets its own bit: markers 1 and 3 set with marker 2 clear gives 1 | 4 = 5.
    return static_cast<uint8_t>((w.marker(address) ? 1 : 0) | (w.marker2(address) ? 2 : 0) |
                                (w.marker3(address) ? 4 : 0));
}
void AWG_API::dump_stream() {
    if (parts_) parts_->dump_stream();
}

int16_t AWG_API::get_wv_full_scale() {
    return device ? API_Tables::full_scale_bits(device->wave.WV_FULL_SCALE) : 0;
}
void AWG_API::set_wv_full_scale(int16_t bits) {
    if (!device) return;
    device->wave.WV_FULL_SCALE = API_Tables::full_scale_from_bits(bits);
    // The stored value is logged, not the argument, so the effect of the limits on bits can be
    // seen.
    device->log.log_report(device->wave.WV_FULL_SCALE, "Full Scale -> %X\n");
}
double AWG_API::get_wv_scaling_factor() {
    return device ? device->wave.WV_SCALING_FACTOR : 0.0;
}
void AWG_API::set_wv_scaling_factor(double v) {
    if (!device) return;
    device->wave.WV_SCALING_FACTOR = v;
    device->log.log_report(v, "Scaling FActor -> %g\n");
}
bool AWG_API::get_isinc_on() {
    return device && device->wave.filter_on != 0;
}
void AWG_API::set_isinc_on(bool b) {
    if (!device) return;
    device->wave.filter_on = b ? 1 : 0;
    device->log.log_report(b ? "ON" : "OFF", "Inverse SINC Filter: %s\n");
}
uint8_t AWG_API::get_window() {
    return device ? static_cast<uint8_t>(device->wave.which_window) : 0;
}
void AWG_API::set_window(uint8_t w) {
    if (!device) return;
    device->wave.which_window = w;
    device->log.log_report(static_cast<int32_t>(w), "Window Select %d\n");
}
double AWG_API::get_isinc_scaling_factor() {
    return device ? device->wave.G_isinc : 0.0;
}
void AWG_API::set_isinc_scaling_factor(double v) {
    if (!device) return;
    device->wave.G_isinc = v;
    device->log.log_report(v, "G_isinc -> %g\n");
}
double AWG_API::get_isinc_freq_scaling_factor() {
    return device ? device->wave.F_isinc : 0.0;
}
void AWG_API::set_isinc_freq_scaling_factor(double v) {
    if (!device) return;
    device->wave.F_isinc = v;
    device->log.log_report(v, "F_isinc -> %g\n");
}

void AWG_API::set_para_u(int32_t i, uint64_t x) {
    Waveform::WF* r = record();
    // The sign is tested before the cast, since a negative index would turn into a huge one. The
    // vector's size is tested besides the count because the assignment indexes the vector
    // directly. An index out of range is ignored, and x is cut to its low 32 bits: 0x100000005 is
    // stored as 5.
    if (r && i >= 0 && static_cast<uint32_t>(i) < r->n_u &&
        static_cast<size_t>(i) < r->para_u.size())
        r->para_u[static_cast<size_t>(i)] = static_cast<uint32_t>(x);
}
void AWG_API::set_para_d(int32_t i, double x) {
    Waveform::WF* r = record();
    if (r && i >= 0 && static_cast<uint32_t>(i) < r->n_d &&
        static_cast<size_t>(i) < r->para_d.size())
        r->para_d[static_cast<size_t>(i)] = x;
}
uint64_t AWG_API::get_para_u(int32_t i) {
    const Waveform::WF* r = record();
    // An index out of range reads as 0, which the caller cannot tell from a stored 0.
    if (r && i >= 0 && static_cast<uint32_t>(i) < r->n_u) return r->u(static_cast<uint32_t>(i));
    return 0;
}
double AWG_API::get_para_d(int32_t i) {
    const Waveform::WF* r = record();
    if (r && i >= 0 && static_cast<uint32_t>(i) < r->n_d) return r->d(static_cast<uint32_t>(i));
    return 0.0;
}

uint32_t AWG_API::para_n() {
    // A negative code becomes a very large one in the cast, falls outside the style table and so
    // has no parameters.
    return waveform_specific_parameter_n(static_cast<uint32_t>(get_code()));
}
std::string AWG_API::para_name(uint32_t i) {
    return waveform_specific_parameter_name(static_cast<uint32_t>(get_code()), i);
}
uint32_t AWG_API::para_width(uint32_t j) {
    return device ? device->wave.para_width(static_cast<uint32_t>(get_code()), j) : 0;
}
uint8_t AWG_API::waveform_parameter_type(uint32_t i) {
    return waveform_specific_parameter_type(static_cast<uint32_t>(get_code()), i);
}
std::string AWG_API::style() {
    return waveform_style(static_cast<uint32_t>(get_code()));
}
std::string AWG_API::style(uint32_t code) {
    return waveform_style(code);
}
bool AWG_API::get_need_list() {
    return device &&
           (device->wave.style_op(static_cast<uint32_t>(get_code())) & STYLE_NEED_LIST) != 0;
}
bool AWG_API::get_need_double() {
    return device &&
           (device->wave.style_op(static_cast<uint32_t>(get_code())) & STYLE_NEED_DOUBLE) != 0;
}
void AWG_API::para_grid_ini(uint32_t x, uint32_t y) {
    if (device) device->wave.para_grid_ini(x, y);
}
void AWG_API::para_grid_assign(uint32_t x, uint32_t y, double z) {
    if (device) device->wave.para_grid_assign_member(x, y, z);
}
std::string AWG_API::get_name() {
    return "Garbage";
}

std::string AWG_API::waveform_style(uint32_t code) {
    const char* s = device ? device->wave.style_name(code) : nullptr;
    // The null test is needed because a std::string must not be built from a null pointer.
    return s ? s : "Unknown";
}
uint32_t AWG_API::waveform_specific_parameter_n(uint32_t code) {
    return device ? device->wave.para_n(code) : 0;
}
std::string AWG_API::waveform_specific_parameter_name(uint32_t code, uint32_t i) {
    // An unknown code has a count of 0, so this test turns away every index before para_label is
    // asked.
    if (!device || i >= device->wave.para_n(code)) return "";
    const char* s = device->wave.para_label(code, i);
    return s ? s : "";
}
uint8_t AWG_API::waveform_specific_parameter_type(uint32_t code, uint32_t i) {
    const WF_style* st = style_find(code);
    // The index is held against the array's real length as well as the row's count, so a count
    // larger than the array cannot lead to a read past its end. The lookup needs no device object.
    if (!st || i >= st->para_n || i >= sizeof st->para / sizeof st->para[0]) return 0;
    return static_cast<uint8_t>(st->para[i].type);
}

}  // namespace AWG
}  // namespace MOL
