/*
 * Issues the module's run-control commands: trigger, arm and stop, markers, synchronization,
 * reference voltages and the programmable-logic pins. Each public method picks a Run value, and
 * run uses it as an index into RUN_COMMANDS to find the wire form that send_command then
 * transmits. Methods that keep a host copy store it beside the send, for debugdump or for the
 * stored-waveform record that DEVICE assembles. Starting operations raise the PE line before their
 * own command, and stopping lowers it last. The connection and log used here are the ones held by
 * the Module_4MUX base.
 */
#include "hardware/Module.h"

#include "hardware/Command_Form.h"
#include "log/Debug_Dump.h"
#include "log/MY_LOG.h"
#include "usb/UIDC2.h"

namespace MOL {

// The numeric value of each entry is its row in RUN_COMMANDS, so a new command must be inserted at
// the same position in both lists.
enum class Module::Run : uint8_t {
    READY_FOR_RESTART,
    SET_DOFF,
    MARKER_ENABLE,
    SYNCI_ENABLE,
    SYNCO_ENABLE,
    DATA_LENGTH_ENABLE,
    TRIGGER_AUTO,
    MODULE_STATUS,
    SYNC_T1,
    SYNC_T2,
    LOOP_COUNT,
    SYNCI_KI,
    UPAGE_COUNT,
    KC1,
    FLUSH,
    VREF,
    DATAN,
    PAGE,
    UPAGE_START,
    SLEEP,
    CKRST,
    INTNP_OE,
    INT5_OE,
    INT5_SEL,
    MRKOE,
    MRKSEL,
    MRKOE1,
    BWSL,
    BWSH,
    BWS0,
    BWS1,
    TRIGGER,
    MULTI_MARKER_ENABLE,
    MULTI_MARKER_POLARITY,
    PE,
    ARM,
    FREE_RUN,
    RESTART,
    SLAVE,
    STOP,
    GAL_RST,
    GAL_PRE,
    GAL_RSEL,
    GAL_RESEL,
    GAL_SESEL,
    GAL_STATE,
    GAL_TMS,
    GAL_TCK,
    GAL_TDI,
    GAL_TDO,
    // Must stay last: it gives the number of commands that the table size is checked against.
    COUNT
};

namespace {

// Each form takes its bytes from the command table by name (constant
// evaluation of RUN_COMMANDS refuses a name the table lacks).
constexpr Command_Form bare(const char* name) {
    // No argument but a trailing zero, so the packet is two bytes: command, 00.
    return {USB::ep1_byte(name), false, 0, 0, true, false};
}
constexpr Command_Form value(const char* name) {
    // One argument byte, so the packet is three bytes: command, value, 00. Only the low byte of
    // the value is sent.
    return {USB::ep1_byte(name), false, 0, 1, true, false};
}
constexpr Command_Form answering(const char* name) {
    // Same packet as bare, but send_command then waits for one 64-byte reply. Marking a command
    // that does not answer this way would issue a read with nothing to fetch.
    return {USB::ep1_byte(name), false, 0, 0, true, true};
}
constexpr Command_Form extended(const char* name, uint8_t nargs) {
    // Command and sub-command are both looked up under the same name. With nargs 2 the packet is
    // five bytes: command, sub-command, two arguments, 00.
    return {USB::ep1_byte(name), true, USB::ep1_sub(name), nargs, true, false};
}

// Indexed by Module::Run.
constexpr Command_Form RUN_COMMANDS[] = {
    bare("ready for restart"),
    value("doff"),
    value("marker enable"),
    value("sync-in enable"),
    value("sync-out enable"),
    value("data-length enable"),
    value("automatic trigger"),
    answering("module status"),
    value("sync T1"),
    value("sync T2"),
    value("loop count"),
    value("sync-in ki"),
    value("uPage count"),
    value("kc1"),
    value("flush"),  // sent with 1
    value("reference voltage"),
    value("data-N reference voltage"),
    value("page"),
    value("uPage start"),
    value("sleep"),
    value("clock reset"),
    value("INTNP output enable"),
    value("INT5 output enable"),
    value("INT5 select"),
    value("marker output enable"),
    value("marker select"),
    value("marker 1 output enable"),
    value("BWSL strobe"),
    value("BWSH strobe"),
    value("BWS0 strobe"),
    value("BWS1 strobe"),
    bare("trigger"),
    extended("multi-marker enable", 2),  // C8 01 n on 00
    extended("multi-marker polarity", 2),
    value("ASIC PE line"),
    bare("arm"),
    bare("free run"),
    bare("restart"),
    value("slave"),
    value("stop"),
    value("GAL reset"),
    value("GAL preset"),
    value("GAL rsel"),
    value("GAL resel"),
    value("GAL sesel"),
    answering("GAL state"),
    extended("JTAG TMS", 1),
    extended("JTAG TCK", 1),
    extended("JTAG TDI", 1),
    extended("JTAG TDO", 1),
};
// Compares the lengths only. Two swapped rows would still compile and send the wrong command, so
// the order has to be kept by hand.
static_assert(sizeof(RUN_COMMANDS) / sizeof(RUN_COMMANDS[0]) ==
                  static_cast<size_t>(Module::Run::COUNT),
              "one form per run-control command");
static_assert(forms_listed(RUN_COMMANDS),
              "every run-control command is in the wire-protocol table");

constexpr double VREF_FULL_SCALE_MV = 3300.0;

}  // namespace

Module::Module(USB::UIDC2& usb, MY_LOG& log, Module_FPGA& fpga) : Module_4MUX(usb, log, fpga) {}

uint8_t Module::run(Run r, uint32_t a, uint32_t b) {
    // Both values are always supplied, and the form's nargs decides how many go out, so callers
    // may leave the unused ones at their defaults.
    const uint32_t args[2] = {a, b};
    uint8_t reply[64] = {0};
    send_command(mux_usb_, RUN_COMMANDS[static_cast<size_t>(r)], args, reply);
    // Byte 1 of the reply carries the answer. For forms that do not answer, the buffer stays
    // zeroed and the result is 0, which the setters ignore.
    return reply[1];
}

void Module::ready_for_restart() {
    run(Run::READY_FOR_RESTART);
}

void Module::set_doff(uint32_t on) {
    // Any nonzero input is stored and sent as 1.
    doff = on != 0 ? 1 : 0;
    run(Run::SET_DOFF, doff);
}

void Module::marker_enable(uint32_t v) {
    run(Run::MARKER_ENABLE, v);
}
void Module::synci_enable(uint32_t v) {
    run(Run::SYNCI_ENABLE, v);
}
void Module::synco_enable(uint32_t v) {
    run(Run::SYNCO_ENABLE, v);
}

void Module::data_length_enable(uint32_t v) {
    run(Run::DATA_LENGTH_ENABLE, v);
    // Records the setting in bit 0 of cntrl[0] and keeps the other seven bits. DEVICE copies cntrl
    // into the stored-waveform record, so skipping this would save an outdated setting.
    cntrl[0] = static_cast<uint8_t>((cntrl[0] & ~1u) | (v != 0 ? 1u : 0u));
}

void Module::trigger_auto(uint32_t v) {
    run(Run::TRIGGER_AUTO, v);
    mux_log_.log_report(static_cast<int32_t>(v), "Module: trigger_auto: %d\n");
}

uint32_t Module::module_status() {
    // Each call is a full exchange with the module; the copy lets debugdump print the last answer
    // without another one.
    status = run(Run::MODULE_STATUS);
    return status;
}

void Module::set_sync_T1(uint32_t v) {
    // The module is sent one more than the caller's value, and the copy holds that sent value: 9
    // is stored and sent as 10, while 255 wraps to 0.
    sync_T1 = (v + 1) & 0xFF;
    run(Run::SYNC_T1, sync_T1);
}

void Module::set_sync_T2(uint32_t v) {
    sync_T2 = (v + 1) & 0xFF;
    run(Run::SYNC_T2, sync_T2);
}

void Module::set_loop_count(uint32_t v) {
    // The copy is cut to 8 bits because the packet carries just the low byte: 300 is stored as 44,
    // and 44 is what goes out.
    loop_count = v & 0xFF;
    run(Run::LOOP_COUNT, v);
}

void Module::synci_ki(uint32_t v) {
    run(Run::SYNCI_KI, v);
}

void Module::set_upage_count(uint32_t v) {
    upage_count = v & 0xFF;
    run(Run::UPAGE_COUNT, v);
    // Logs the truncated copy, which is the count actually sent, rather than the caller's v.
    mux_log_.log_report(static_cast<int32_t>(upage_count), "upage_count <= %d\n");
}

void Module::set_kc1(uint32_t v) {
    run(Run::KC1, v);
}
void Module::module_flush() {
    run(Run::FLUSH, 1);
}

uint32_t Module::vref_code(uint32_t mv) {
    // Scales millivolts to 256 steps over 3300 mV, truncating: 1650 mV gives 128 and 3299 mV gives
    // 255, the largest code that fits the single argument byte. The 256.0 makes the product a
    // double, so a large mv cannot overflow 32 bits.
    return wire_u32(256.0 * mv / VREF_FULL_SCALE_MV);
}

void Module::module_vref(uint32_t mv) {
    // The copy keeps millivolts while the wire gets the code, so the two numbers differ: 1650
    // here, 128 in the packet.
    VREF = mv;
    run(Run::VREF, vref_code(mv));
}

void Module::module_datan(uint32_t mv) {
    DATAN = mv;
    run(Run::DATAN, vref_code(mv));
}

void Module::module_vref_write(uint32_t mv) {
    // Only records the value; unlike module_vref, nothing is sent to the module.
    VREF_write = mv;
}
void Module::module_page(uint32_t v) {
    run(Run::PAGE, v);
}
void Module::set_upage_start(uint32_t v) {
    run(Run::UPAGE_START, v);
}
void Module::sleep(uint32_t v) {
    run(Run::SLEEP, v);
}
void Module::ckrst(uint32_t v) {
    run(Run::CKRST, v);
}
void Module::intnp_oe(uint32_t v) {
    run(Run::INTNP_OE, v);
}
void Module::int5_oe(uint32_t v) {
    run(Run::INT5_OE, v);
}
void Module::int5_sel(uint32_t v) {
    run(Run::INT5_SEL, v);
}
void Module::mrkoe(uint32_t v) {
    run(Run::MRKOE, v);
}
void Module::mrksel(uint32_t v) {
    run(Run::MRKSEL, v);
}
void Module::mrkoe1(uint32_t v) {
    run(Run::MRKOE1, v);
}

void Module::set_bwsl(uint32_t v) {
    BWSL = v & 1;
    run(Run::BWSL, v);
}

void Module::set_bwsh(uint32_t v) {
    BWSH = v & 1;
    run(Run::BWSH, v);
}

void Module::set_bws0(uint32_t v) {
    run(Run::BWS0, v);
}
void Module::set_bws1(uint32_t v) {
    run(Run::BWS1, v);
}
void Module::module_trigger() {
    run(Run::TRIGGER);
}
void Module::multi_marker_enable(uint32_t n, bool on) {
    // n selects the marker and the bool converts to 0 or 1, in that order on the wire: marker 2 on
    // ends in 02 01 00.
    run(Run::MULTI_MARKER_ENABLE, n, on);
}
void Module::multi_marker_polarity(uint32_t n, bool on) {
    run(Run::MULTI_MARKER_POLARITY, n, on);
}
void Module::ddssel(uint32_t) {}

// ---------------------------------------------------------------- sequences

void Module::sequence(Run second, uint32_t v) {
    // PE must be on before the second command starts anything. It goes out through run, so the PE
    // field of FW_ASIC is not updated by it.
    run(Run::PE, 1);
    run(second, v);
}

void Module::module_arm() {
    // ARM, FREE_RUN and RESTART are bare forms, so the 0 given here never reaches the packet; only
    // module_slave's value does.
    sequence(Run::ARM, 0);
}
void Module::module_free_run() {
    sequence(Run::FREE_RUN, 0);
}
void Module::module_restart() {
    sequence(Run::RESTART, 0);
}
void Module::module_slave(uint32_t v) {
    sequence(Run::SLAVE, v);
}

void Module::module_stop() {
    // The reverse of sequence: the stop command goes first, and PE is dropped only after it.
    run(Run::STOP, 1);
    run(Run::PE, 0);
}

// ---------------------------------------------------------------- programmable logic

void Module::module_gal_rst(uint32_t v) {
    run(Run::GAL_RST, v);
}
void Module::module_gal_pre(uint32_t v) {
    run(Run::GAL_PRE, v);
}
void Module::module_gal_rsel(uint32_t v) {
    run(Run::GAL_RSEL, v);
}
void Module::module_gal_resel(uint32_t v) {
    run(Run::GAL_RESEL, v);
}
void Module::module_gal_sesel(uint32_t v) {
    run(Run::GAL_SESEL, v);
}
uint32_t Module::gal_state() {
    return run(Run::GAL_STATE);
}
bool Module::gal_rsel() {
    // Queries the module on every call and tests bit 2 of the answer: 0x04 gives true, 0x03 gives
    // false.
    return ((gal_state() >> 2) & 1u) != 0;
}
void Module::module_gal_tms(uint32_t v) {
    // Each JTAG method sets one pin with one packet, so the caller has to produce the clock edges
    // and order the TMS and TDI changes around them.
    run(Run::GAL_TMS, v);
}
void Module::module_gal_tck(uint32_t v) {
    run(Run::GAL_TCK, v);
}
void Module::module_gal_tdi(uint32_t v) {
    run(Run::GAL_TDI, v);
}
void Module::module_gal_tdo(uint32_t v) {
    run(Run::GAL_TDO, v);
}

void Module::debugdump(FILE* f) const {
    // A null file makes the dump a no-op.
    if (!f) return;
    debugdump_title(f, "Module");
    debugdump_content(f, "status", status);
    debugdump_content(f, "loop_count", loop_count);
    debugdump_content(f, "upage_count", upage_count);
    debugdump_content(f, "doff", doff != 0);
    debugdump_content(f, "VREF", VREF);
    debugdump_content(f, "DATAN", DATAN);
    debugdump_content(f, "VREF_write", VREF_write);
    debugdump_content(f, "mux_factor", mux_factor);
    debugdump_content(f, "intnp_bit", intnp_bit);
    debugdump_content(f, "ram_control", ram_control);
    debugdump_content(f, "ram_control_half_word", ram_control_half_word);
    debugdump_content(f, "ram_word_loop", ram_word_loop);
    debugdump_content(f, "ram_number", ram_number);
    for (int i = 0; i < 8; ++i) {
        // "cntrl[7]" needs 9 bytes with its terminator, so 16 is enough for the indexes 0 to 7.
        char name[16];
        std::snprintf(name, sizeof(name), "cntrl[%d]", i);
        debugdump_content(f, name, cntrl[i]);
    }
    debugdump_content(f, "op_generic0", op_generic0);
    debugdump_end(f, "Module");
}

}  // namespace MOL
