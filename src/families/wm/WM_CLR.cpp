#include "families/wm/WM_CLR.h"

#include <cmath>

#include "files/Utilities.h"
#include "families/shared/Family_Front.h"
#include "interpreter/Command_Keywords.h"
#include "interpreter/Command_Table.h"
#include "log/Debug_Dump.h"

namespace MOL {
namespace WM {

namespace {

constexpr double TWO_PI = 6.2831852;
// The sine spans 0 to 2 * 2022.4 = 4044.8, cut to 4044, which stays inside the 12-bit sample
// range.
constexpr double SINE_HALF_SPAN = 2022.4;

// One phase search: the tsel field stepped through, where the module reports
// the phase it measured, and the line logged on a match.
struct Phase_Probe {
    Fpga_Field tsel;
    uint8_t shift;  // HSR 12 shifted right by this, then the low four bits
    const char* found;
};
constexpr Phase_Probe TSEL0_PROBE{WM_REG::TSEL0, 4, "Found TSEL0 Signed Phase!!\n"};
constexpr Phase_Probe TSEL2_PROBE{WM_REG::TSEL2, 0, "Found TSEL2 Signed Phase!!\n"};
constexpr uint8_t TSEL_SETTINGS = 4;

uint8_t measured_phase(Module_FPGA& fpga, const Phase_Probe& probe) {
    return static_cast<uint8_t>((fpga.fpga_hsr_read(WM_REG::HSR_PHASES) >> probe.shift) & 0x0F);
}

// Tries settings 0 to 3 and stops at the first whose measured phase equals p, leaving the field
// there. Without a match nothing is logged and the field stays at setting 3.
void phase_search(Module_FPGA& fpga, MY_LOG& log, const Phase_Probe& probe, uint8_t p) {
    for (uint8_t t = 0; t < TSEL_SETTINGS; ++t) {
        fpga.field_set(probe.tsel, t);
        if (measured_phase(fpga, probe) == p) {
            log.log_report(probe.found);
            return;
        }
    }
}

// ---- the family's own keywords, in the order they are tried
using K = Keyword<WM_CLR>;

void kw_download(WM_CLR& d, const Args&) {
    d.dump_data();
}
void kw_freq_a(WM_CLR& d, const Args& a) {
    if (a.present[0]) d.set_freq_A(a.u(0));
}
void kw_freq_b(WM_CLR& d, const Args& a) {
    if (a.present[0]) d.set_freq_B(a.u(0));
}
void kw_ramp(WM_CLR& d, const Args&) {
    d.wave_kind = RAMP;
}
void kw_sine(WM_CLR& d, const Args&) {
    d.wave_kind = SINE;
}
void kw_constant(WM_CLR& d, const Args& a) {
    d.wave_kind = CONSTANT;
    if (a.present[0]) d.constant_value = a.u(0);
}

constexpr K WM_TABLE[] = {
    {"!D", FORM::NONE, "download the waveform", kw_download},
    {"!A", FORM::OPT_HEX, "frequency A := HEX", kw_freq_a},
    {"!B", FORM::OPT_HEX, "frequency B := HEX (not 0)", kw_freq_b},
    {"!ramp", FORM::NONE, "ramp waveform", kw_ramp},
    {"!sine", FORM::NONE, "sine waveform", kw_sine},
    {"!constant", FORM::OPT_HEX, "constant waveform, value HEX", kw_constant},
};
ZEVRA_FAMILY_KEYWORDS("wm", WM_TABLE);

}  // namespace

// Kept as spelled: "initiadted", the function log's first line as the
// family has always written it.
WM_CLR::WM_CLR() : stream(usb, log, usb_cpu) {
    family_logs_open(*this, "WM_KA.log", "WM_KA Default Log File initiated!!\n",
                     "Waveform_Module_function", "WM generic function log file initiadted\n");
}

void WM_CLR::device_ini(uint32_t pid_, uint32_t sn) {
    usb.ini_sn(pid_, sn);
}

bool WM_CLR::set_freq_B(uint32_t v) {
    if (v == 0) {
        log.log_report(
            freq_B, "freq_B 0 refused (the sample index would divide by zero); freq_B stays %u\n");
        return false;
    }
    freq_B = v;
    return true;
}

uint32_t WM_CLR::fc(uint32_t i) const {
    switch (wave_kind) {
        case RAMP:
            return (i * freq_A) / freq_B;
        case CONSTANT:
            return constant_value;
        default: {
            const double x = static_cast<double>(i) * freq_A / freq_B * TWO_PI;
            return static_cast<uint32_t>(SINE_HALF_SPAN * (1.0 + std::sin(x)));
        }
    }
}

// ---- register operations

void WM_CLR::dac_reset(bool on) {
    fpga.field_set(WM_REG::DAC_RESET_N, on ? 0 : 1);
}
void WM_CLR::rz(bool on) {
    fpga.field_set(WM_REG::RZ, on);
}
void WM_CLR::sel(uint8_t v) {
    fpga.field_set(WM_REG::SEL, v & 3u);
}
void WM_CLR::tc(uint8_t n, bool on) {
    fpga.field_set(Fpga_Field{WM_REG::TIMING_CONTROL, n, 1}, on);
}
void WM_CLR::tsel0(uint8_t v) {
    fpga.field_set(WM_REG::TSEL0, v & 3u);
}
void WM_CLR::tsel1(uint8_t v) {
    fpga.field_set(WM_REG::TSEL1, v & 3u);
}
void WM_CLR::tsel2(uint8_t v) {
    fpga.field_set(WM_REG::TSEL2, v & 3u);
}
void WM_CLR::tsel3(uint8_t v) {
    fpga.field_set(WM_REG::TSEL3, v & 3u);
}
uint8_t WM_CLR::tsel0_get() {
    return static_cast<uint8_t>(fpga.field_get(WM_REG::TSEL0));
}
uint8_t WM_CLR::tsel2_get() {
    return static_cast<uint8_t>(fpga.field_get(WM_REG::TSEL2));
}
void WM_CLR::index_reset(bool on) {
    fpga.field_set(WM_REG::INDEX_RESET, on);
}
void WM_CLR::ddrrst() {
    fpga.field_pulse(WM_REG::DDR_RESET);
}
void WM_CLR::PLL_D1_reset() {
    fpga.field_pulse(WM_REG::PLL_D1_RESET);
}
void WM_CLR::PLL_D4SYNC_reset() {
    fpga.field_pulse(WM_REG::PLL_D4SYNC_RESET);
}
void WM_CLR::PLL_D4L_reset() {
    fpga.field_pulse(WM_REG::PLL_D4L_RESET);
}
void WM_CLR::PLL_D4R_reset() {
    fpga.field_pulse(WM_REG::PLL_D4R_RESET);
}
uint8_t WM_CLR::tsel0_phase_get() {
    return measured_phase(fpga, TSEL0_PROBE);
}
uint8_t WM_CLR::tsel2_phase_get() {
    return measured_phase(fpga, TSEL2_PROBE);
}
void WM_CLR::tsel0_phase_set(uint8_t p) {
    phase_search(fpga, log, TSEL0_PROBE, p);
}
void WM_CLR::tsel2_phase_set(uint8_t p) {
    phase_search(fpga, log, TSEL2_PROBE, p);
}

void WM_CLR::reset_master() {
    dac_reset(true);
    dac_reset(false);
    ddrrst();
}

// ---- download

void WM_CLR::dump_ini(uint32_t p) {
    stream.open(p);
}

// A full buffer goes out only when another byte arrives. That keeps at least one byte back for
// dump_finale, so the closing packet is not empty when the data exactly fills a packet.
void WM_CLR::dump_stream(uint32_t v) {
    if (stream.count() >= Plane_Stream::MAX_DATA) stream.send(false);
    stream.append(static_cast<uint8_t>(v & 0xFF));
}

void WM_CLR::dump_finale() {
    stream.send(true);
    stream.wait_ready(false);
}

void WM_CLR::dump_data() {
    const uint32_t s = fpga.fpga_sfr_read(WM_REG::DOWNLOAD_GATE);
    const Plane_Layout& layout =
        fpga.fpga_hsr_read(WM_REG::HSR_LAYOUT) == 1 ? EIGHT_PHASE : FOUR_PHASE;
    const uint32_t gate = (s & ~1u) | 4u;
    fpga.fpga_sfr_write(WM_REG::DOWNLOAD_GATE, gate);
    log.log_report("Dump Data\n");

    const uint32_t byte_stride = 8 * layout.phases;
    for (uint32_t b = 0; b < layout.phases; ++b) {
        for (uint32_t r = 0; r < layout.bits; ++r) {
            dump_ini(layout.phases * r + b);
            for (uint32_t k = 0; k < layout.bytes; ++k) {
                uint32_t v = 0;
                for (uint32_t j = 0; j < 8; ++j)
                    v |=
                        ((fc(byte_stride * k + layout.phases * j + b) >> (r + layout.low_bit)) & 1u)
                        << j;
                dump_stream(v);
            }
            dump_finale();
        }
    }
    fpga.fpga_sfr_write(WM_REG::DOWNLOAD_GATE, (gate & ~4u) | 1u);
}

// ---- front function

void WM_CLR::parser(const char* line) {
    family_front(*this, WM_TABLE, line, "WM_Parser::parser( %s )\n",
                 "WM_CLR::parser catches: ( %s )\n");
}

void WM_CLR::debugdump(FILE* f) {
    if (!f) return;
    debugdump_title(f, "WM_CLR");
    debugdump_content(f, "wave_kind", wave_kind);
    debugdump_content(f, "constant_value", constant_value);
    debugdump_content(f, "freq_A", freq_A);
    debugdump_content(f, "freq_B", freq_B);
    debugdump_content(f, "stream_plane", stream.plane());
    debugdump_content(f, "stream_first", stream.first());
    debugdump_content(f, "stream_count", stream.count());
    debugdump_end(f, "WM_CLR");
    MOL_Common_Parser::debugdump(f);
}

}  // namespace WM
}  // namespace MOL
