#include "hardware/Module_4MUX.h"

#include "hardware/Module_FPGA.h"
#include "usb/UIDC2.h"
#include "usb/EP1_Commands.h"

namespace MOL {

namespace {

constexpr uint8_t FPGA_CMD = USB::ep1_byte("multiplexer select all");
constexpr uint8_t MUX_SELECT_REG = 47;
constexpr uint32_t SUB_MUX_SEL_ALL = USB::ep1_sub("multiplexer select all"),
                   SUB_MUX_SEL_FIRST = USB::ep1_sub("multiplexer 0 select"),
                   SUB_LA_OE_FIRST = USB::ep1_sub("logic-analyser 0 output enable"),
                   SUB_LA_POL_FIRST = USB::ep1_sub("logic-analyser 0 polarity");

// One output: its SFR bit with an FPGA, its CA sub-command without.
struct Output_Row {
    // Register, lowest bit and width in bits.
    Fpga_Field field;
    uint8_t cpu_sub;
};

// Indexed by Module_4MUX::Output, so the rows must keep the order of that enum.
constexpr Output_Row OUTPUTS[] = {
    {{43, 0, 1}, USB::ep1_sub("multiplexer reset")},
    {{43, 1, 1}, USB::ep1_sub("bus status / multiplexer clock output enable")},
    {{43, 2, 1}, USB::ep1_sub("multiplexer-DAC clock output enable")},
    {{43, 3, 1}, USB::ep1_sub("logic-analyser output enable")},
    {{43, 4, 1}, USB::ep1_sub("logic-analyser polarity / logic-analyser 2 output enable")},
};

}  // namespace

enum class Module_4MUX::Output : uint8_t { MUX_RST, MUX_CKOE, MUXDAC_CKOE, LA_OE, LA_POL };

Module_4MUX::Module_4MUX(USB::UIDC2& usb, MY_LOG& log, Module_FPGA& fpga)
    : mux_usb_(usb), mux_log_(log), fpga_(fpga) {}

// Repeats the two-bit select in all four fields of the byte. For v = 2 the result is binary
// 10101010, 0xAA; higher bits of v are dropped, so 6 gives the same.
uint8_t Module_4MUX::mux_select_all(uint32_t v) {
    uint32_t s = v & 3;
    return static_cast<uint8_t>(s << 6 | s << 4 | s << 2 | s);
}

void Module_4MUX::cpu_mux(uint32_t sub, uint32_t v) {
    mux_usb_.cpu_command2(FPGA_CMD, sub, v);
}

void Module_4MUX::output(Output o, bool on) {
    const Output_Row& row = OUTPUTS[static_cast<size_t>(o)];
    if (fpga_.is_fpga_exist)
        fpga_.field_set(row.field, on);
    else
        cpu_mux(row.cpu_sub, on ? 1 : 0);
}

void Module_4MUX::module_mux_sel(uint32_t v) {
    if (fpga_.is_fpga_exist)
        fpga_.fpga_sfr_write(MUX_SELECT_REG, mux_select_all(v));
    else
        cpu_mux(SUB_MUX_SEL_ALL, v);
}

// Each multiplexer owns two bits of the select register, so n = 2 addresses the field starting at
// bit 4. Keep n within 0 to 3: the FPGA route masks it, while the command route adds it to the
// first sub-command as given.
void Module_4MUX::module_mux_sel(uint32_t n, uint32_t v) {
    if (fpga_.is_fpga_exist)
        fpga_.field_set(Fpga_Field{MUX_SELECT_REG, static_cast<uint8_t>(2 * (n & 3)), 2}, v & 3);
    else
        cpu_mux(SUB_MUX_SEL_FIRST + n, v);
}

void Module_4MUX::module_mux_rst(bool on) {
    output(Output::MUX_RST, on);
}
void Module_4MUX::module_mux_ckoe(bool on) {
    output(Output::MUX_CKOE, on);
}
void Module_4MUX::module_muxdac_ckoe(bool on) {
    output(Output::MUXDAC_CKOE, on);
}
void Module_4MUX::module_la_oe(bool on) {
    output(Output::LA_OE, on);
}
void Module_4MUX::module_la_pol(bool on) {
    output(Output::LA_POL, on);
}
void Module_4MUX::module_la_oe(uint32_t n, bool on) {
    cpu_mux(SUB_LA_OE_FIRST + n, on ? 1 : 0);
}
void Module_4MUX::module_la_pol(uint32_t n, bool on) {
    cpu_mux(SUB_LA_POL_FIRST + n, on ? 1 : 0);
}
void Module_4MUX::module_mux_rst(uint32_t n, bool on) {
    cpu_mux(SUB_MUX_SEL_FIRST + n, on ? 1 : 0);
}

}  // namespace MOL
