/*
 * Runs one line of the command language by offering it to a chain of matchers until one takes it.
 * The parser method works on a bounded copy of the line and tries the USB-CPU and EEPROM
 * sub-parsers and table A first, then, if the module has an ASIC, the table chosen by the line's
 * first character, and last the FPGA sub-parser. Table handlers receive the parser object itself
 * and act on its device members. The same object owns the command log and the log lock;
 * redirect_by_sn moves the logs to names built from module name and serial number, so both must be
 * known before it is called.
 */
#include "interpreter/MOL_Common_Parser.h"

#include <cstdarg>
#include <cstring>
#include <string>

#include "files/MODULE_ID.h"
#include "files/Time_Source.h"
#include "files/MODULE_CODES.h"
#include "files/Utilities.h"
#include "interpreter/Command_Keywords.h"
#include "interpreter/Command_Table.h"
#include "log/Debug_Dump.h"
#include "log/Log_Set_Lock.h"
#include "log/Output_Check.h"

namespace MOL {

namespace {

using P = MOL_Common_Parser;
using K = Keyword<P>;

// Table A: the first common table, tried before the ASIC-version test.
constexpr K TABLE_A[] = {
    {"%eprom_set", FORM::DEC, "store the current waveform as stored waveform N",
     [](P& p, const Args& a) { p.eprom_waveform_set(static_cast<int16_t>(a.i[0])); }},
    {"%eprom_get", FORM::DEC, "read and log the header of stored waveform N",
     [](P& p, const Args& a) { p.eprom_waveform_get(static_cast<int16_t>(a.i[0])); }},
    {"%eprom_load", FORM::DEC, "make the module load stored waveform N",
     [](P& p, const Args& a) { p.eprom_waveform_load(static_cast<int16_t>(a.i[0])); }},
    {"%fw_data", FORM::NONE, "the device's firmware data step",
     [](P& p, const Args&) { p.fw_data(); }},
    {"%eprom_signature_update", FORM::DEC, "update signature slot N in the EEPROM",
     [](P& p, const Args& a) { p.common.eprom_signature_update(a.byte(0)); }},
    {"!bootup", FORM::NONE, "boot the module up",
     [](P& p, const Args&) { p.common.module_bootup(); }},
};

// Logs index and value in two calls because log_report takes one value per format; title must hold
// the one %d for the index. "!mask_bank 3 fff" gives "Mask_Bank[3]: FFF". The value is not cut:
// %03X is a minimum width, so 1FFF prints in full.
void log_mask_entry(P& p, const char* title, const Args& a) {
    p.log.log_report(static_cast<int32_t>(a.i[0]), title);
    p.log.log_report(a.u(1), "%03X\n");
}

// Table B: the common "!" keywords. Where one keyword begins another the
// longer one stands first ("trigger_auto" before "trigger", "synci_delay"
// before "synci", "vref_write" before "vref", "mask_bank" before "mask").
constexpr K TABLE_B[] = {
    {"!download", FORM::NONE, "write the current waveform into the module",
     [](P& p, const Args&) { p.dump_data(); }},
    {"!ckrst", FORM::DEC, "clock reset := N", [](P& p, const Args& a) { p.module.ckrst(a.u(0)); }},
    {"!sleep", FORM::DEC, "module sleep request := N",
     [](P& p, const Args& a) { p.module.sleep(a.u(0)); }},
    {"!synci_ki", FORM::DEC, "SYNCI KI := N",
     [](P& p, const Args& a) { p.module.synci_ki(a.u(0)); }},
    {"!slave", FORM::DEC, "slave mode := N",
     [](P& p, const Args& a) { p.module.module_slave(a.u(0)); }},
    {"!datalengthenable", FORM::DEC, "data-length enable := N",
     [](P& p, const Args& a) { p.module.data_length_enable(a.u(0)); }},
    {"!restart", FORM::NONE, "restart (free run for waveform codes 253 to 255)",
     [](P& p, const Args&) {
         // Decided when the command runs, from the waveform wave.wf points to at that moment, so
         // the same line can start a free run or a restart. The pointer must be set by then.
         uint32_t code = p.wave.wf->code;
         if (AWG::is_free_run_code(code))
             p.module.module_free_run();
         else
             p.module.module_restart();
     }},
    {"!stop", FORM::NONE, "stop the module", [](P& p, const Args&) { p.module.module_stop(); }},
    {"!flush", FORM::NONE, "flush the ASIC (the module's flush sequence)",
     [](P& p, const Args&) { p.module_flush_sequence(); }},
    {"!arm", FORM::NONE, "arm the module", [](P& p, const Args&) { p.module.module_arm(); }},
    {"!?status", FORM::NONE, "read the module status word",
     [](P& p, const Args&) { p.module.module_status(); }},
    {"!loop_count", FORM::DEC, "loop count := N",
     [](P& p, const Args& a) { p.module.set_loop_count(a.u(0)); }},
    // Set T1 and T2 as the API properties of the same names do.
    {"!sync_T1", FORM::DEC, "sync T1 := N",
     [](P& p, const Args& a) { p.module.set_sync_T1(a.u(0)); }},
    {"!sync_T2", FORM::DEC, "sync T2 := N",
     [](P& p, const Args& a) { p.module.set_sync_T2(a.u(0)); }},
    // wait_synci sets T2 and wait_synco T1, crosswise, as the modules'
    // command files expect; kept on purpose.
    {"!wait_synci", FORM::DEC, "sync T2 := N",
     [](P& p, const Args& a) { p.module.set_sync_T2(a.u(0)); }},
    {"!wait_synco", FORM::DEC, "sync T1 := N",
     [](P& p, const Args& a) { p.module.set_sync_T1(a.u(0)); }},
    {"!marker", FORM::DEC, "marker enable := N",
     [](P& p, const Args& a) { p.module.marker_enable(a.u(0)); }},
    {"!trigger_auto", FORM::DEC, "automatic trigger := N",
     [](P& p, const Args& a) { p.module.trigger_auto(a.u(0)); }},
    {"!trigger", FORM::OPT_DEC, "trigger N times, 10 ms apart (once without N)",
     [](P& p, const Args& a) { p.trigger(a.present[0], a.i[0]); }},
    {"!synco", FORM::DEC, "SYNCO enable := N",
     [](P& p, const Args& a) { p.module.synco_enable(a.u(0)); }},
    {"!synci_delay", FORM::DEC, "DDS SYNCI delay := N",
     [](P& p, const Args& a) { p.specific.dsm_kb_4_dds_synci_delay(a.byte(0)); }},
    {"!synci", FORM::DEC, "SYNCI enable := N",
     [](P& p, const Args& a) { p.module.synci_enable(a.u(0)); }},
    {"!module_id", FORM::NONE, "log the module id",
     [](P& p, const Args&) {
         p.log.log_report(static_cast<int32_t>(p.module_0.module_id), "Module_ID: %d\n");
     }},
    {"!vref_write", FORM::DEC, "store reference voltage N mV without sending it",
     [](P& p, const Args& a) { p.module.module_vref_write(a.u(0)); }},
    {"!vref", FORM::DEC, "reference voltage := N mV",
     [](P& p, const Args& a) { p.module.module_vref(a.u(0)); }},
    {"!datan", FORM::DEC, "data count := N",
     [](P& p, const Args& a) { p.module.module_datan(a.u(0)); }},
    {"!page", FORM::DEC, "page := N", [](P& p, const Args& a) { p.module.module_page(a.u(0)); }},
    // An index outside the 16 entries changes nothing and logs nothing.
    {"!mask_bank", FORM::DEC_HEX, "mask bank entry N := HEX",
     [](P& p, const Args& a) {
         // Tested on the 64-bit value before any narrowing, so an index such as 4294967296 is
         // refused instead of wrapping to entry 0.
         if (a.i[0] < 0 || a.i[0] >= 16) return;
         p.wave.MaskBank[a.i[0]] = a.u(1);
         log_mask_entry(p, "Mask_Bank[%d]: ", a);
     }},
    {"!mask_ram", FORM::DEC_HEX, "mask RAM entry N := HEX",
     [](P& p, const Args& a) {
         if (a.i[0] < 0 || a.i[0] >= 16) return;
         p.wave.MaskRAM[a.i[0]] = a.u(1);
         log_mask_entry(p, "Mask_RAM[%d]: ", a);
     }},
    {"!mask", FORM::HEX, "sample mask := HEX",
     [](P& p, const Args& a) {
         // The mask is stored with all its 32 bits, while the log shows the low 12: "!mask 1FFF"
         // stores 1FFF and logs FFF.
         p.wave.mask = a.u(0);
         p.log.log_report(a.u(0) & 0xFFFu, "Masak: %03X\n");
     }},
    {"!resel", FORM::DEC, "GAL RESEL := N",
     [](P& p, const Args& a) { p.module.module_gal_resel(a.u(0)); }},
    {"!sesel", FORM::DEC, "GAL SESEL := N",
     [](P& p, const Args& a) { p.module.module_gal_sesel(a.u(0)); }},
    {"!rsel", FORM::DEC, "GAL RSEL := N",
     [](P& p, const Args& a) { p.module.module_gal_rsel(a.u(0)); }},
    {"!rst", FORM::DEC, "GAL RST := N",
     [](P& p, const Args& a) { p.module.module_gal_rst(a.u(0)); }},
    {"!pre", FORM::DEC, "GAL PRE := N",
     [](P& p, const Args& a) { p.module.module_gal_pre(a.u(0)); }},
    {"!mrkoe", FORM::FLAG, "marker 2 output enable := 0|1",
     [](P& p, const Args& a) { p.module.multi_marker_enable(1, a.flag(0)); }},
    {"!mrksel", FORM::FLAG, "marker 2 polarity := 0|1",
     [](P& p, const Args& a) { p.module.multi_marker_polarity(1, a.flag(0)); }},
    // The line names the file and the clock; the full scale is the
    // waveform's, as on the API path.
    {"!user_file", FORM::NAME_REAL,
     "import user-defined data file NAME sampled at REAL Hz into channel 0",
     [](P& p, const Args& a) {
         // Values sit at the position of their argument in the form, so the clock after the name
         // is d[1], not d[0]; the name has a buffer of its own.
         p.common.import_user_data(0, a.name, a.d[1], p.wave.WV_FULL_SCALE);
     }},
    {"!ckm_start", FORM::REAL, "clock module start frequency := REAL",
     [](P& p, const Args& a) { p.clock_module.set_start(a.d[0]); }},
    {"!ckm_stop", FORM::REAL, "clock module stop frequency := REAL",
     [](P& p, const Args& a) { p.clock_module.set_stop(a.d[0]); }},
    {"!ckm_step", FORM::REAL, "clock module step := REAL",
     [](P& p, const Args& a) { p.clock_module.set_step(a.d[0]); }},
    {"!ckm_addr", FORM::DEC, "attach the clock module at address N",
     [](P& p, const Args& a) {
         // The clock module gets the connection before the address, so that it has one by the time
         // set_addr runs.
         p.clock_module.assign_usb(p.usb);
         p.clock_module.set_addr(a.u(0));
     }},
    {"!ckm_channel", FORM::DEC, "clock module channel := N",
     [](P& p, const Args& a) { p.clock_module.set_channel(a.u(0)); }},
};

// Table C: the common "@" keywords (ASIC control bits unless noted).
constexpr K TABLE_C[] = {
    {"@doff", FORM::DEC, "memory DLL-off bit := N",
     [](P& p, const Args& a) { p.module.set_doff(a.u(0)); }},
    {"@conf", FORM::FLAG, "ASIC CONF := 0|1",
     [](P& p, const Args& a) { p.asic.set_conf(a.flag(0)); }},
    {"@reset", FORM::FLAG, "ASIC RESET := 0|1",
     [](P& p, const Args& a) { p.asic.reset(a.flag(0)); }},
    {"@stop", FORM::FLAG, "ASIC STOP := 0|1", [](P& p, const Args& a) { p.asic.stop(a.flag(0)); }},
    {"@ks", FORM::FLAG, "ASIC KS := 0|1", [](P& p, const Args& a) { p.asic.ks(a.flag(0)); }},
    {"@wr", FORM::FLAG, "ASIC WR := 0|1", [](P& p, const Args& a) { p.asic.wr(a.flag(0)); }},
    {"@ate", FORM::FLAG, "ASIC ATE := 0|1", [](P& p, const Args& a) { p.asic.ate(a.flag(0)); }},
    {"@ke", FORM::FLAG, "ASIC KE := 0|1", [](P& p, const Args& a) { p.asic.ke(a.flag(0)); }},
    {"@div", FORM::DEC, "ASIC clock divider code := N",
     [](P& p, const Args& a) { p.asic.div(a.u(0)); }},
    {"@ip", FORM::DEC, "ASIC IP := N", [](P& p, const Args& a) { p.asic.ip(a.u(0)); }},
    {"@pe", FORM::FLAG, "ASIC PE := 0|1", [](P& p, const Args& a) { p.asic.pe(a.flag(0)); }},
    {"@hspc", FORM::FLAG, "ASIC HSPC := 0|1", [](P& p, const Args& a) { p.asic.hspc(a.flag(0)); }},
    {"@hstc", FORM::FLAG, "ASIC HSTC := 0|1", [](P& p, const Args& a) { p.asic.hstc(a.flag(0)); }},
    {"@ckie", FORM::FLAG, "ASIC CKIE := 0|1", [](P& p, const Args& a) { p.asic.ckie(a.flag(0)); }},
    {"@rpss", FORM::FLAG, "ASIC RPSS := 0|1", [](P& p, const Args& a) { p.asic.rpss(a.flag(0)); }},
    {"@ck2s", FORM::FLAG, "ASIC CK2S := 0|1", [](P& p, const Args& a) { p.asic.ck2s(a.flag(0)); }},
    {"@null", FORM::DEC, "ASIC NULL := N", [](P& p, const Args& a) { p.asic.set_null(a.u(0)); }},
};

// Table D: one-letter ASIC commands; the argument follows the letters
// directly ("a1", "r2 1F", "k 10"). "k1" stands before "k", so "k10" sets K.
constexpr K TABLE_D[] = {
    {"a", FORM::DEC, "ASIC ATE := N (\"a1\", \"a0\")",
     [](P& p, const Args& a) { p.asic.ate(a.i[0] != 0); }},
    {"d", FORM::HEX, "ASIC DI := HEX", [](P& p, const Args& a) { p.asic.set_di(a.u(0)); }},
    {"i", FORM::DEC, "ASIC IE := N", [](P& p, const Args& a) { p.asic.ie(a.i[0] != 0); }},
    {"k0", FORM::NONE, "ASIC K := 0", [](P& p, const Args&) { p.asic.set_k(0); }},
    {"k1", FORM::NONE, "ASIC K := 1", [](P& p, const Args&) { p.asic.set_k(1); }},
    {"kk", FORM::NONE, "toggle ASIC K", [](P& p, const Args&) { p.asic.toggle_k(); }},
    {"kb", FORM::HEX, "ASIC KBUS := HEX", [](P& p, const Args& a) { p.asic.kbus(a.i[0] != 0); }},
    {"k", FORM::HEX, "cycle ASIC K HEX times (\"k5\", \"k 10\")",
     [](P& p, const Args& a) { p.asic.cycle_k(a.u(0)); }},
    {"m0", FORM::NONE, "ASIC KE off, WR on, KE on",
     [](P& p, const Args&) {
         // KE goes off before WR changes and on again afterwards, so the switch of WR falls
         // between the two KE steps.
         p.asic.ke(false);
         p.asic.wr(true);
         p.asic.ke(true);
     }},
    {"m1", FORM::NONE, "ASIC KE off, WR off",
     [](P& p, const Args&) {
         // Unlike "m0", this ends with KE off; "m0" or "@ke 1" turns it on again.
         p.asic.ke(false);
         p.asic.wr(false);
     }},
    {"r0", FORM::HEX, "ASIC register 0 := HEX",
     [](P& p, const Args& a) { p.asic.set_reg0(a.u(0)); }},
    {"r1", FORM::HEX, "ASIC register 1 := HEX",
     [](P& p, const Args& a) { p.asic.set_reg1(a.u(0)); }},
    {"r2", FORM::HEX, "ASIC register 2 := HEX (\"r2 1F\")",
     [](P& p, const Args& a) { p.asic.set_reg2(a.u(0)); }},
    {"rr", FORM::NONE, "ASIC register 1 := 0", [](P& p, const Args&) { p.asic.set_reg1(0); }},
    {"r", FORM::NONE, "ASIC register-1 pulse",
     [](P& p, const Args&) {
         // Reached by lines that begin with "r" but not with "r0", "r1", "r2" or "rr", which stand
         // earlier in the table; "r" must therefore stay behind them. The pulse takes register 1
         // to 0 and back to 1, with KE switched off in between, and no step here switches KE on
         // again.
         p.asic.set_reg1(0);
         my_delay(1);
         p.asic.ke(false);
         my_delay(1);
         p.asic.wr(true);
         p.asic.set_reg1(1);
         p.asic.wr(true);
     }},
};

// Table E: the "%" keywords of parser_general.
constexpr K TABLE_E[] = {
    {"%aux_upage", FORM::DEC_DEC, "download auxiliary user pages N N",
     [](P& p, const Args& a) {
         // The page numbers are logged before the download starts: "%aux_upage 2 5" logs "AUX
         // uPage: 2 5".
         p.log.log_report(static_cast<int32_t>(a.i[0]), "AUX uPage: %d ");
         p.log.log_report(static_cast<int32_t>(a.i[1]), "%d\n");
         p.dump_data_aux(a.u(0), a.u(1));
     }},
    {"%jtag_tms", FORM::DEC, "GAL JTAG TMS := N",
     [](P& p, const Args& a) { p.module.module_gal_tms(a.u(0)); }},
    {"%jtag_tck", FORM::DEC, "GAL JTAG TCK := N",
     [](P& p, const Args& a) { p.module.module_gal_tck(a.u(0)); }},
    {"%jtag_tdo", FORM::DEC, "GAL JTAG TDO := N",
     [](P& p, const Args& a) { p.module.module_gal_tdo(a.u(0)); }},
    {"%jtag_tdi", FORM::DEC, "GAL JTAG TDI := N",
     [](P& p, const Args& a) { p.module.module_gal_tdi(a.u(0)); }},
};

// ---- flush sequences: steps on the ASIC, walked by module_flush_sequence.
enum class Flush_Op : uint8_t { ATE, KE, RESET, REG1, K, CYCLE_K, PULSE_ATE, CYCLE_K_BY_VERSION };
// One step of a flush sequence. What arg means depends on op: for ATE, KE and RESET any nonzero
// value is on, REG1 and K take it as the value to set, and CYCLE_K takes it as the number of
// cycles. PULSE_ATE and CYCLE_K_BY_VERSION ignore it and carry 0.
struct Flush_Step {
    Flush_Op op;
    uint32_t arg;
};

// RESET and KE are switched on ahead of the eight K cycles. KE then goes off before register 1 is
// set to 1 and RESET is released, and comes on again for the closing 2 + 5 = 7 cycles. The order
// of the entries is the sequence itself, so moving one changes what the ASIC sees.
constexpr Flush_Step FLUSH_AWG_KB[] = {
    {Flush_Op::ATE, 0},   {Flush_Op::KE, 1},      {Flush_Op::RESET, 1},   {Flush_Op::REG1, 0},
    {Flush_Op::K, 0},     {Flush_Op::CYCLE_K, 8}, {Flush_Op::KE, 0},      {Flush_Op::REG1, 1},
    {Flush_Op::RESET, 0}, {Flush_Op::KE, 1},      {Flush_Op::CYCLE_K, 2}, {Flush_Op::CYCLE_K, 5},
};

// Differs from the table above in more than its counts: the first four K cycles run with KE as the
// sequence found it, and at the end KE comes on before RESET is released, not after.
constexpr Flush_Step FLUSH_OTHER[] = {
    {Flush_Op::REG1, 0},  {Flush_Op::CYCLE_K, 4},
    {Flush_Op::KE, 0},    {Flush_Op::RESET, 1},
    {Flush_Op::K, 0},     {Flush_Op::PULSE_ATE, 0},
    {Flush_Op::REG1, 1},  {Flush_Op::KE, 1},
    {Flush_Op::RESET, 0}, {Flush_Op::CYCLE_K_BY_VERSION, 0},
};

// Plays a step table on the ASIC in array order, without waits of its own between steps. N is
// deduced from the array, so a table can grow or shrink without a count to keep in step.
template <size_t N>
void run_flush(P& p, const Flush_Step (&steps)[N]) {
    for (const Flush_Step& s : steps) {
        switch (s.op) {
            case Flush_Op::ATE:
                p.asic.ate(s.arg != 0);
                break;
            case Flush_Op::KE:
                p.asic.ke(s.arg != 0);
                break;
            case Flush_Op::RESET:
                p.asic.reset(s.arg != 0);
                break;
            case Flush_Op::REG1:
                p.asic.set_reg1(s.arg);
                break;
            case Flush_Op::K:
                p.asic.set_k(s.arg);
                break;
            case Flush_Op::CYCLE_K:
                p.asic.cycle_k(s.arg);
                break;
            case Flush_Op::PULSE_ATE: {
                // The state is saved before the first call so that the pulse can go either way and
                // still end where it began: ATE on goes off and on, ATE off goes on and off.
                bool on = p.asic.ATE;
                p.asic.ate(!on);
                p.asic.ate(on);
                break;
            }
            case Flush_Op::CYCLE_K_BY_VERSION:
                // Six closing cycles for ASIC_VERSION_3A2, four for any other version.
                p.asic.cycle_k(p.common.version_asic == P::ASIC_VERSION_3A2 ? 6 : 4);
                break;
        }
    }
}

// The common tables past the ASIC gate, chosen by the line's first
// character: "!" table B, "@" table C, "%" table E (parser_general, which
// reports its own misses), the one-letter ASIC commands table D.
struct Table_Stage {
    // A set of characters, not a prefix: a line belongs to the stage when its first character is
    // any one of these.
    const char* first_characters;
    bool (*run)(P& p, const char* line);
};

// No character stands in two sets, so the order of the stages does not matter. The last set must
// cover the first letter of every keyword in table D; a new keyword with another first letter
// stays unreachable until that letter is added here.
constexpr Table_Stage TABLE_STAGES[] = {
    {"!", [](P& p, const char* l) { return dispatch_keyword(TABLE_B, p, l); }},
    {"@", [](P& p, const char* l) { return dispatch_keyword(TABLE_C, p, l); }},
    {"%", [](P& p, const char* l) { return p.parser_general(l) != 0; }},
    {"adikmr", [](P& p, const char* l) { return dispatch_keyword(TABLE_D, p, l); }},
};

// format must hold exactly one %s. A line of at most LINE_SIZE - 1 = 1023 characters plus a few
// words fits the 2048-character buffer. The text is returned as a string because the buffer ends
// with the call.
std::string formatted(const char* format, const char* text) {
    char buf[2 * LINE_SIZE];
    bounded_printf(buf, sizeof buf, format, text);
    return buf;
}

}  // namespace

// Collects the keywords of all matchers, in the order in which parser tries them. The flag is true
// for the tables behind the ASIC gate and false for groups that are tried on a module without the
// ASIC too. The list is built on the first call and kept for the life of the program, so callers
// may hold the reference. A table added to the parser needs a group here as well.
const std::vector<Keyword_Group>& common_keyword_groups() {
    static const std::vector<Keyword_Group> groups = {
        {"USB-CPU sub-parser", false, usb_cpu_keywords()},
        {"EEPROM sub-parser", false, eprom_keywords()},
        {"common", false, keyword_list(TABLE_A)},
        {"common", true, keyword_list(TABLE_B)},
        {"common ASIC", true, keyword_list(TABLE_C)},
        {"common", true, keyword_list(TABLE_E)},
        {"common ASIC", true, keyword_list(TABLE_D)},
        {"FPGA sub-parser", false, fpga_keywords()},
    };
    return groups;
}

MOL_Common_Parser::MOL_Common_Parser()
    : usb_cpu_parser(log, usb_cpu, debug),
      eprom_parser(log, eprom),
      fpga_parser(log, fpga, usb_cpu) {
    // The destructor sets the same value; front_reset is the method here that takes progress to 0.
    progress = 100;
}

MOL_Common_Parser::~MOL_Common_Parser() {
    command_log_close();
    progress = 100;
}

// Returns 1 when a matcher took the line and 0 when none did; a null line counts as empty. With an
// ASIC, and if the sub-parsers leave it, "k 10" passes table A, which takes only "%" and "!", goes
// to table D by its "k", misses "k0", "k1", "kk" and "kb", and matches "k" with hex 10, which is
// 16 cycles.
int32_t MOL_Common_Parser::parser(const char* raw) {
    char line[LINE_SIZE];
    // Text from character 1024 on is dropped. Handlers get pointers into such a local copy through
    // Args::line, so they must not keep them after they return.
    copy_line(line, sizeof line, raw);

    // 1. The sub-parsers and table A, on every module.
    if (parser_usb_cpu(line) || parser_eprom(line) || parser_common0(line)) return 1;
    // 2. The ASIC gate: a module without the ASIC has the FPGA sub-parser
    //    alone, and no null-command report.
    if (common.version_asic == 0) return parser_fpga(line);
    // 3. Tables B, C, E, D by the first character; a catch is logged.
    log.log_report(line, "MOL_Common_Parser::parser( %s )\n");
    // A "%" line that misses table E has already been logged as a NULL Command by parser_general,
    // yet it still goes on to the FPGA sub-parser below.
    if (parser_tables(line)) {
        log.log_report(line, "MOL_Common_Parser::parser catches: ( %s )\n");
        return 1;
    }
    // 4. The FPGA sub-parser, then the null-command report.
    if (parser_fpga(line)) return 1;
    report_null_command(line);
    return 0;
}

// The first character picks one stage, and the result of that stage is final: a line that misses
// its table is not tried against the others.
bool MOL_Common_Parser::parser_tables(const char* line) {
    // Needed because strchr also finds the terminating zero of a string, so an empty line would
    // otherwise be taken for a member of the first set.
    if (line[0] == '\0') return false;
    for (const Table_Stage& t : TABLE_STAGES)
        if (std::strchr(t.first_characters, line[0])) return t.run(*this, line);
    return false;
}

// Handles table A. Returns 1 once a handler has run, whatever came of the command itself, since
// handlers report nothing back; 0 means that no keyword matched and the next matcher may try.
int32_t MOL_Common_Parser::parser_common0(const char* raw) {
    // All keywords of table A begin with one of these two characters, so other lines are turned
    // away before the copy. A keyword with a different prefix would need this test widened.
    if (!raw || (raw[0] != '%' && raw[0] != '!')) return 0;
    char line[LINE_SIZE];
    copy_line(line, sizeof line, raw);
    const K* k = find_keyword(TABLE_A, line);
    if (!k) return 0;
    // Logged without its prefix character, and before the handler runs, so the handler's own log
    // lines follow the command that caused them.
    log.log_report(line + 1, "MOL_Common_Parser::parser_common0( %s )\n");
    run_keyword(*k, *this, line);
    return 1;
}

// Handles table E. It makes no test of the prefix, so any line can be passed in: a null or empty
// one matches nothing, is logged as a NULL Command and returns 0.
int32_t MOL_Common_Parser::parser_general(const char* raw) {
    char line[LINE_SIZE];
    copy_line(line, sizeof line, raw);
    const K* k = find_keyword(TABLE_E, line);
    if (!k) {
        log.log_report(line, "MOL_Common_Parser::parser_general( %s ) NULL Command\n");
        return 0;
    }
    log.log_report(line, "MOL_Common_Parser::parser_general( %s )\n");
    run_keyword(*k, *this, line);
    return 1;
}

// Reports to two places that do not depend on each other: with no command log open the write does
// nothing, but the message is still sent.
void MOL_Common_Parser::report_null_command(const char* raw) {
    char line[LINE_SIZE];
    copy_line(line, sizeof line, raw);
    command_log_write(formatted("NULL Command %s\n", line).c_str());
    message.Message_function_send(formatted("\nNULL command: %s", line).c_str());
}

// has_count tells a bare "!trigger" from "!trigger 0": the first triggers once, the second not at
// all, and neither does a negative count. An unreadable number counts as absent and so triggers
// once. The call blocks until the last trigger is out.
void MOL_Common_Parser::trigger(bool has_count, int64_t count) {
    if (!has_count) {
        module.module_trigger();
        return;
    }
    for (int64_t i = 0; i < count; ++i) {
        // The wait stands before every trigger but the first, so none follows the last: "!trigger
        // 3" makes three triggers and two waits.
        if (i) my_sleep(TRIGGER_SPACING_MS);
        module.module_trigger();
    }
}

// Chooses the flush by module id. AWG_KB has a step table of its own, DSM_KB leaves the work to
// the module object, and any other id, including one added later, gets FLUSH_OTHER unless it is
// given a case here.
void MOL_Common_Parser::module_flush_sequence() {
    switch (module_0.module_id) {
        case AWG_KB:  // these two have their own flush sequence
            run_flush(*this, FLUSH_AWG_KB);
            break;
        case DSM_KB:
            module.module_flush();
            break;
        default:
            run_flush(*this, FLUSH_OTHER);
            break;
    }
}

// Resets messages, USB state and progress; the command log stays open and the log names stay as
// they are.
void MOL_Common_Parser::front_reset() {
    message.Message_flush();
    usb.cleanup();
    progress = 0;
}

void MOL_Common_Parser::update_usb_message() {
    message.Message_usb_send(usb.get_usb_message());
}

// Moves all logs to a set named after the module: a module name ABC with serial number 7 gives the
// prefix "ABC_SN007" and the command log "ABC_SN007_API.log". The prefix must be settled first,
// because every later file name is built from it. The serial number is padded to three digits but
// not cut, so 1234 gives "SN1234".
void MOL_Common_Parser::redirect_by_sn() {
    char own[256];
    bounded_printf(own, sizeof own, "%s_SN%03d", module_0.get_module_name(),
                   static_cast<int>(usb.di.sn));
    char name[512];
    // Another process writing this module's logs keeps them: this one
    // writes a set of its own (Log_Set_Lock.h).
    bounded_printf(name, sizeof name, "%s_API.log", own);
    // The lock goes by the name of the command log but stands for the whole set: when it cannot be
    // taken, all files get the other prefix, not just this one.
    const bool shared = !log_lock_.take(name);
    char prefix[256];
    // The temporary string lives until the end of this statement, long enough for the copy; its
    // c_str() must not be kept in a pointer.
    bounded_copy(prefix, shared ? log_prefix_of_this_process(own).c_str() : own);
    log_prefix = prefix;
    logs_in_use_elsewhere = shared;
    if (shared) {
        // The set of this process is locked under its own name too, so that others asking for that
        // name find it in use.
        bounded_printf(name, sizeof name, "%s_API.log", prefix);
        log_lock_.take(name);
    }

    bounded_printf(name, sizeof name, "%s_API.log", prefix);
    // The old log gets a last line that names its successor, which lets a reader follow the trail;
    // this has to happen before it is closed.
    if (command_log) {
        std::fprintf(command_log, "Log has been redirected to %s\n", name);
        output_close(command_log);
    }
    // The result can be null when the file cannot be opened, which is why the uses of command_log
    // further down test it again.
    command_log = MY_LOG_fopen(name);

    upages.redirect_filename(prefix);

    bounded_printf(name, sizeof name, "%s_usb_phy.log", prefix);
    usb.assign_log_file(name);

    update_usb_message();

    // The order matters: the line naming the new log is written before close, so it belongs to the
    // old one, and ini then starts the new one.
    bounded_printf(name, sizeof name, "%s_function", prefix);
    log.log_on();
    log.log_report(name, "Redirect to %s\n");
    log.close();
    log.ini(name);

    // Written after both logs have been switched, so the note stands in the set this process
    // really writes and explains its unusual name.
    if (shared) {
        char note[800];
        bounded_printf(note, sizeof note,
                       "The logs %s_* are in use by another process; this process writes "
                       "%s_*\n",
                       own, prefix);
        log.log_report(note);
        if (command_log) std::fputs(note, command_log);
    }
    if (command_log) {
        std::fprintf(command_log, "USB Initialization Report:\n%s\n", usb.get_usb_message());
        std::fprintf(command_log, "Module Name: %s\nSN:%d\n", module_0.get_module_name(),
                     static_cast<int>(usb.di.sn));
        output_flush(command_log);
    }
    clock_module.assign_usb(usb);
}

// Closes the log that is open, so there is one command log at a time. in_log_folder chooses
// between the two ways of opening name. If opening fails, first_line is dropped by the null test
// in command_log_write.
void MOL_Common_Parser::command_log_open(const char* name, const char* first_line,
                                         bool in_log_folder) {
    command_log_close();
    command_log =
        in_log_folder ? MY_LOG_fopen(name ? name : "") : MY_LOG_fopen_path(name ? name : "");
    if (first_line) command_log_write(first_line);
}

// Does nothing without an open log or a text. No newline is added, so the text must bring its own.
// Flushing after each write keeps the file up to date while commands are still running.
void MOL_Common_Parser::command_log_write(const char* text) {
    if (!command_log || !text) return;
    std::fputs(text, command_log);
    output_flush(command_log);
}

void MOL_Common_Parser::command_log_close() {
    if (command_log) output_close(command_log);
    // Cleared so that a second close, such as the one in the destructor, does nothing and later
    // writes are skipped.
    command_log = nullptr;
}

// The parser's own section is ended before the members write theirs, so those follow it in the
// dump instead of being nested in it. A null file is ignored.
void MOL_Common_Parser::debugdump(FILE* f) {
    if (!f) return;
    debugdump_title(f, "MOL_Common_Parser");
    debugdump_content(f, "op", op);
    debugdump_end(f, "MOL_Common_Parser");
    upages.debugdump(f);
    asic.debugdump(f);
    module.debugdump(f);
    fpga.debugdump(f);
    env.debugdump(f);
    common.debugdump(f);
    wave.debugdump(f);
    usb.debugdump(f);
}

}  // namespace MOL
