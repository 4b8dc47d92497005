// Run control, programmable logic, debug reads and the clock module, through
// the virtual module.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "hardware/Clock_Module.h"
#include "hardware/FW_ASIC.h"
#include "hardware/Module.h"
#include "hardware/Module_Debug.h"
#include "hardware/Module_FPGA.h"
#include "api/MODULE_STATUS.h"
#include "sim/Sim_ASIC.h"
#include "sim/Sim_CPU.h"
#include "sim/Sim_Debug.h"
#include "sim/Sim_FX2.h"
#include "sim/Sim_Run.h"
#include "support/Module_Rig.h"

using zevra_test::Module_Rig;
using Strings = std::vector<std::string>;

namespace {

// The base supplies usb and log and is constructed before the members here, which are built from
// them. fpga stands before module because module's constructor takes it.
struct Run_Rig : Module_Rig {
    MOL::Module_FPGA fpga{usb, log};
    MOL::Module module{usb, log, fpga};
};

// The log's hex dump of n bytes, as the log itself writes it.
std::string hex_dump(const uint8_t* bytes, size_t n) {
    // open_memstream allocates the buffer itself and sets buf and len when the stream is flushed
    // or closed. The string is therefore built only after fclose, and the buffer has to be
    // released with free.
    char* buf = nullptr;
    size_t len = 0;
    FILE* f = open_memstream(&buf, &len);
    MOL::print_hex_to(f, bytes, n);
    std::fclose(f);
    std::string s(buf, len);
    std::free(buf);
    return s;
}

}  // namespace

// Each case holds the calls to make, the exact packets they must put on endpoint 1, and optionally
// a check of the value the host object keeps. What is sent and what is kept can differ:
// set_bwsl(3) sends 03 but keeps 1, set_bwsh(2) sends 02 but keeps 0, and module_vref_write sends
// nothing and only changes its field.
TEST(Module, CommandPacketsAndCopies) {
    struct Cmd_Case {
        std::function<void(MOL::Module&)> run;
        Strings packets;
        std::function<bool(const MOL::Module&)> copy;
    };
    // Several arguments sit at the edge of a byte. set_loop_count(0x1FF) goes out as FF and
    // set_upage_count(0x103) as 03, since the low byte alone is sent. set_sync_T1(9) goes out as
    // 0A, and 255 wraps round to 00. For module_vref, 550 and 750 lie 16 codes apart (2A and 3A),
    // but 3300 and 3400 give 00 and 07, so the codes do not rise steadily with the argument.
    const Cmd_Case cases[] = {
        {[](MOL::Module& m) { m.module_vref(750); },
         {"3C 3A 00"},
         [](const MOL::Module& m) { return m.VREF == 750; }},
        {[](MOL::Module& m) { m.module_vref(550); }, {"3C 2A 00"}, nullptr},
        {[](MOL::Module& m) { m.module_vref(3300); }, {"3C 00 00"}, nullptr},
        {[](MOL::Module& m) { m.module_vref(3400); }, {"3C 07 00"}, nullptr},
        {[](MOL::Module& m) { m.module_datan(1650); },
         {"3D 80 00"},
         [](const MOL::Module& m) { return m.DATAN == 1650; }},
        {[](MOL::Module& m) { m.set_sync_T1(255); },
         {"16 00 00"},
         [](const MOL::Module& m) { return m.sync_T1 == 0; }},
        {[](MOL::Module& m) { m.set_sync_T1(9); },
         {"16 0A 00"},
         [](const MOL::Module& m) { return m.sync_T1 == 10; }},
        {[](MOL::Module& m) { m.set_sync_T2(0x1FE); },
         {"17 FF 00"},
         [](const MOL::Module& m) { return m.sync_T2 == 0xFF; }},
        {[](MOL::Module& m) { m.data_length_enable(7); },
         {"12 07 00"},
         [](const MOL::Module& m) { return m.cntrl[0] == 1; }},
        {[](MOL::Module& m) { m.set_loop_count(0x1FF); },
         {"18 FF 00"},
         [](const MOL::Module& m) { return m.loop_count == 0xFF; }},
        {[](MOL::Module& m) { m.set_upage_count(0x103); },
         {"1A 03 00"},
         [](const MOL::Module& m) { return m.upage_count == 3; }},
        {[](MOL::Module& m) { m.set_doff(5); },
         {"09 01 00"},
         [](const MOL::Module& m) { return m.doff == 1; }},
        {[](MOL::Module& m) { m.set_bwsl(3); },
         {"64 03 00"},
         [](const MOL::Module& m) { return m.BWSL == 1; }},
        {[](MOL::Module& m) { m.set_bwsh(2); },
         {"65 02 00"},
         [](const MOL::Module& m) { return m.BWSH == 0; }},
        {[](MOL::Module& m) { m.module_vref_write(900); },
         {},
         [](const MOL::Module& m) { return m.VREF_write == 900; }},
        {[](MOL::Module& m) { m.ddssel(1); }, {}, nullptr},
        {[](MOL::Module& m) { m.ready_for_restart(); }, {"05 00"}, nullptr},
        {[](MOL::Module& m) { m.module_trigger(); }, {"7B 00"}, nullptr},
        {[](MOL::Module& m) { m.module_flush(); }, {"36 01 00"}, nullptr},
        {[](MOL::Module& m) { m.trigger_auto(1); }, {"13 01 00"}, nullptr},
        {[](MOL::Module& m) {
             // The arguments run from 1 to 9, so each expected packet can be matched to its call
             // by its second byte, and two commands with swapped codes would show up.
             m.marker_enable(1);
             m.synci_enable(2);
             m.synco_enable(3);
             m.synci_ki(4);
             m.set_kc1(5);
             m.module_page(6);
             m.set_upage_start(7);
             m.sleep(8);
             m.ckrst(9);
         },
         {"0D 01 00", "0E 02 00", "0F 03 00", "19 04 00", "1E 05 00", "46 06 00", "48 07 00",
          "5A 08 00", "5B 09 00"},
         nullptr},
        {[](MOL::Module& m) {
             // The int5_sel and mrksel calls pass 2 and 3 to show that the selectors go out as
             // numbers and not as on/off flags.
             m.intnp_oe(1);
             m.int5_oe(1);
             m.int5_sel(2);
             m.mrkoe(1);
             m.mrksel(3);
             m.mrkoe1(0);
             m.set_bws0(1);
             m.set_bws1(0);
         },
         {"5C 01 00", "5D 01 00", "5E 02 00", "5F 01 00", "60 03 00", "61 00 00", "66 01 00",
          "67 00 00"},
         nullptr},
        {[](MOL::Module& m) {
             // These share the leading code C8 and are told apart by the second byte. The marker
             // number follows, then the flag as 01 or 00: marker 2 enabled gives C8 01 02 01 00.
             m.multi_marker_enable(2, true);
             m.multi_marker_polarity(3, false);
         },
         {"C8 01 02 01 00", "C8 02 03 00 00"},
         nullptr},
        {[](MOL::Module& m) {
             // Ones and zeros alternate, so a flag that is inverted or sent with its neighbour's
             // code changes the expected list.
             m.module_gal_rst(1);
             m.module_gal_pre(0);
             m.module_gal_rsel(1);
             m.module_gal_resel(0);
             m.module_gal_sesel(1);
         },
         {"50 01 00", "51 00 00", "52 01 00", "53 00 00", "54 01 00"},
         nullptr},
        {[](MOL::Module& m) {
             // Unlike the five calls of the case before, which have codes of their own, these four
             // go out under C8 with a second byte from 0A to 0D.
             m.module_gal_tms(1);
             m.module_gal_tck(0);
             m.module_gal_tdi(1);
             m.module_gal_tdo(0);
         },
         {"C8 0A 01 00", "C8 0B 00 00", "C8 0C 01 00", "C8 0D 00 00"},
         nullptr},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        SCOPED_TRACE(i);
        // A new rig for every case keeps recorded packets and stored copies from leaking into the
        // next one. The whole endpoint list is compared, so an additional packet fails as well as
        // a missing one.
        Run_Rig rig;
        cases[i].run(rig.module);
        EXPECT_EQ(rig.ep1_hex(), cases[i].packets);
        // A nullptr entry becomes an empty std::function, which tests false; calling it would
        // throw std::bad_function_call.
        if (cases[i].copy) {
            EXPECT_TRUE(cases[i].copy(rig.module));
        }
    }
}

// The four ways of starting send 34 01 first and their own command second, while stopping goes the
// other way round: 79 01 first, then 34 00. The lists are compared in order, so a swap of the two
// packets fails.
TEST(Module, RunSequences) {
    struct Seq_Case {
        const char* name;
        std::function<void(MOL::Module&)> run;
        Strings packets;
    };
    const Seq_Case cases[] = {
        {"arm", [](MOL::Module& m) { m.module_arm(); }, {"34 01 00", "15 00"}},
        {"free run", [](MOL::Module& m) { m.module_free_run(); }, {"34 01 00", "7C 00"}},
        {"restart", [](MOL::Module& m) { m.module_restart(); }, {"34 01 00", "78 00"}},
        {"slave", [](MOL::Module& m) { m.module_slave(3); }, {"34 01 00", "7A 03 00"}},
        {"stop", [](MOL::Module& m) { m.module_stop(); }, {"79 01 00", "34 00 00"}},
    };
    for (const Seq_Case& c : cases) {
        SCOPED_TRACE(c.name);
        Run_Rig rig;
        // The ASIC object sits on the same USB connection as the module. Its construction sends
        // nothing, so the packets compared below come from the run alone.
        MOL::FW_ASIC asic(rig.usb);
        c.run(rig.module);
        EXPECT_EQ(rig.ep1_hex(), c.packets);
        EXPECT_FALSE(asic.PE);  // the ASIC copy of PE is not touched
    }
}

// The module status word follows the run-control commands and the FPGA
// settings it reports; each case starts from a fresh module.
TEST(Module, StatusWordFollowsTheRunState) {
    using Step = std::function<void(Run_Rig&)>;
    // The steps run in order on one rig and take the whole rig, because some of them act on the
    // module and others on the FPGA object. An empty list checks the word of an untouched module.
    struct Status_Case {
        const char* name;
        std::vector<Step> steps;
        uint32_t status;
    };
    const Step arm = [](Run_Rig& r) { r.module.module_arm(); };
    const Step stop = [](Run_Rig& r) { r.module.module_stop(); };
    const Status_Case cases[] = {
        {"fresh", {}, 0},
        {"arm", {arm}, MOL::ARMED},
        {"arm then stop", {arm, stop}, 0},
        {"trigger keeps armed", {arm, [](Run_Rig& r) { r.module.module_trigger(); }}, MOL::ARMED},
        {"restart", {[](Run_Rig& r) { r.module.module_restart(); }}, MOL::ARMED},
        {"free run", {[](Run_Rig& r) { r.module.module_free_run(); }}, MOL::ARMED},
        {"slave 1", {[](Run_Rig& r) { r.module.module_slave(1); }}, MOL::ARMED | MOL::SLAVE},
        {"slave 0", {[](Run_Rig& r) { r.module.module_slave(0); }}, MOL::ARMED},
        {"slave then stop", {[](Run_Rig& r) { r.module.module_slave(1); }, stop}, 0},
        {"auto trigger command", {[](Run_Rig& r) { r.module.trigger_auto(1); }}, MOL::AUTO_TRIG},
        {"auto trigger off",
         {[](Run_Rig& r) {
             r.module.trigger_auto(1);
             r.module.trigger_auto(0);
         }},
         0},
        {"burst mode and arm",
         {[](Run_Rig& r) { r.fpga.burst_mode_set(true); }, arm},
         MOL::ARMED | MOL::BURST_MODE},
        {"FPGA auto trigger and guard page",
         {[](Run_Rig& r) {
             r.fpga.auto_trig_enable_set(true);
             r.fpga.with_guard_page_set(true);
         }},
         MOL::AUTO_TRIG | MOL::WITH_GUARD_PAGE},
        {"automatic signature", {[](Run_Rig& r) { r.fpga.auto_sgn_set(true); }}, MOL::AUTO_SGN},
        {"burst mode off again",
         {[](Run_Rig& r) {
             r.fpga.burst_mode_set(true);
             r.fpga.burst_mode_set(false);
         }},
         0},
    };
    for (const Status_Case& c : cases) {
        SCOPED_TRACE(c.name);
        Run_Rig rig;
        // The flag is set by hand before the first step, so that the setters and the status read
        // all run with an FPGA marked as present.
        rig.fpga.is_fpga_exist = true;
        for (const Step& s : c.steps) s(rig);
        // The FPGA object returns the whole status word, while the module returns its low byte and
        // stores that in status. The field is therefore checked after the call that refreshes it.
        EXPECT_EQ(rig.fpga.module_status(), c.status);
        EXPECT_EQ(rig.module.module_status(), c.status & 0xFF);
        EXPECT_EQ(rig.module.status, c.status & 0xFF);
    }
    // The infinite-loop bit is the FPGA's SFR 10 bit 0.
    Run_Rig rig;
    rig.fpga.is_fpga_exist = true;
    rig.fpga.fpga_sfr_write(10, 1);
    EXPECT_EQ(rig.fpga.module_status(), uint32_t{MOL::INF_LOOP});
    // A stop counts once and leaves the trigger count alone.
    rig.module.module_arm();
    rig.module.module_trigger();
    rig.module.module_stop();
    // Arming is the one start here. The trigger that follows raises its own counter without
    // counting as a second start.
    EXPECT_EQ(rig.sim<Sim::Sim_Run>().starts, 1u);
    EXPECT_EQ(rig.sim<Sim::Sim_Run>().triggers, 1u);
    EXPECT_EQ(rig.sim<Sim::Sim_Run>().stops, 1u);
}

TEST(Module, StatusAndLogicState) {
    Run_Rig rig;
    Sim::Sim_CPU& cpu = rig.sim<Sim::Sim_CPU>();
    // The value has a bit above the low byte, so the two readers give different results: 0x34 from
    // the module and 0x234 from the FPGA object. Reading the status field sends nothing, which is
    // why three checks leave just two packets, 14 00 from the module and 14 from the FPGA object.
    cpu.status_word = 0x0234;
    EXPECT_EQ(rig.module.module_status(), 0x34u);
    EXPECT_EQ(rig.module.status, 0x34u);
    EXPECT_EQ(rig.fpga.module_status(), 0x234u);
    EXPECT_EQ(rig.ep1_hex(), (Strings{"14 00", "14"}));

    rig.module.module_gal_rsel(1);
    // gal_rsel stands for bit 2 of the state byte. Setting it gives 0x04, and 0xFB further down
    // has every bit but that one set, so gal_rsel has to be false there although the byte is far
    // from zero.
    EXPECT_EQ(cpu.gal_state, 0x04);
    EXPECT_TRUE(rig.module.gal_rsel());
    rig.module.module_gal_rsel(0);
    EXPECT_FALSE(rig.module.gal_rsel());
    cpu.gal_state = 0xFB;
    EXPECT_EQ(rig.module.gal_state(), 0xFBu);
    EXPECT_FALSE(rig.module.gal_rsel());
}

TEST(Module, LogLinesAndDump) {
    Run_Rig rig;
    rig.module.trigger_auto(1);
    rig.module.set_upage_count(12);
    // The log is compared in full before set_doff runs, so these two lines are all that the first
    // two calls may write.
    EXPECT_EQ(rig.log_text(), "Module: trigger_auto: 1\nupage_count <= 12\n");
    rig.module.set_doff(1);
    char* buf = nullptr;
    size_t len = 0;
    FILE* f = open_memstream(&buf, &len);
    rig.module.debugdump(f);
    std::fclose(f);
    std::string dump(buf, len);
    std::free(buf);
    // rfind with position 0 can match at the very start only, which makes this a test for the
    // prefix.
    EXPECT_EQ(dump.rfind("Module::\n", 0), 0u);
    EXPECT_NE(dump.find("\t                            doff     true\n"), std::string::npos);
    // The dump prints a value in hexadecimal and then in decimal: 0x2ee is 750, which VREF_write
    // holds from construction.
    EXPECT_NE(dump.find("      VREF_write      2ee (       750)\n"), std::string::npos);
    EXPECT_NE(dump.find("cntrl[7]"), std::string::npos);
    EXPECT_NE(dump.find("End of Module\n\n"), std::string::npos);
}

// Frequencies go out in thousands, as three bytes with the high byte first. A start of 2000000000
// becomes 2000000, or 1E 84 80, and a step of 1000999 loses its fraction and becomes 1000, or 03
// E8.
TEST(Clock_Module, SynthesizerPackets) {
    Module_Rig rig;
    MOL::Clock_Module clock;  // its start-up settings reach no module
    EXPECT_FALSE(clock.is_attached());
    clock.assign_usb(rig.usb);
    EXPECT_TRUE(rig.ep1().empty());
    clock.set_start(2000000000.0);
    clock.set_channel(5);
    clock.set_stop(2100000000.0);
    clock.set_step(1000999.0);
    // Changing the address sends no packet of its own; it replaces the second byte, 60 until now,
    // in the packets that follow.
    clock.set_addr(0x61);
    // These are the limits of the 24-bit field. Anything below 1000 truncates to 0, a negative
    // frequency is sent as 0, and one too large is held at FF FF FF instead of wrapping.
    clock.set_start(999.0);
    clock.set_stop(-1.0);
    clock.set_stop(1e15);
    EXPECT_EQ(rig.ep1_hex(), (Strings{"FB 60 04 13 1E 84 80 00", "FB 60 04 03 00 00 05 00",
                                      "FB 60 04 23 20 0B 20 00", "FB 60 04 33 00 03 E8 00",
                                      "FB 61 04 13 00 00 00 00", "FB 61 04 23 00 00 00 00",
                                      "FB 61 04 23 FF FF FF 00"}));
}

TEST(Module_Debug, DumpsAndMaps) {
    Module_Rig rig;
    MOL::Module_Debug debug(rig.usb, rig.log);
    Sim::Sim_Debug& d = rig.sim<Sim::Sim_Debug>();
    // i * 3 alone repeats every 256 bytes. Adding i >> 8 shifts each page by its number, so a read
    // from the wrong page shows: offset 0x40 holds C0, but 0x1040 holds D0.
    for (uint32_t i = 0; i < Sim::Sim_Debug::RAM_SIZE; ++i)
        d.ram[i] = static_cast<uint8_t>(i * 3 + (i >> 8));
    const std::string rule = "\n=========================================================\n";

    // Reads go in blocks of 64 bytes, with the address sent low byte first. 100 bytes take two
    // requests, at 0x1000 and 0x1040; the request carries no length, so the second block is cut to
    // 36 bytes when it is printed.
    debug.module_debug_dump_ram(0x1000, 100);
    EXPECT_EQ(rig.ep1_hex(), (Strings{"E6 02 00 10 00", "E6 02 40 10 00"}));
    EXPECT_EQ(rig.log_text(), rule + "RAM Dump: 1000\n" + hex_dump(&d.ram[0x1000], 64) +
                                  "RAM Dump: 1040\n" + hex_dump(&d.ram[0x1040], 36) + rule);

    // clear drops the recorded packets and log_purge the log text. Both are needed, or the next
    // comparisons would still see the earlier dump.
    rig.clear();
    rig.log.log_purge();
    // A length of 0 asks for no block, yet the opening and closing rules are still written.
    debug.module_debug_dump_rom(0, 0);
    EXPECT_TRUE(rig.ep1().empty());
    EXPECT_EQ(rig.log_text(), rule + rule);

    // ROM reads come from the boot memory; addresses wrap at 16 bits.
    std::vector<uint8_t>& boot = Sim::boot_memory(rig.module());
    for (int i = 0; i < 64; ++i) boot[0xFFC0 + i] = static_cast<uint8_t>(0xC0 + i);
    rig.log.log_purge();
    // 65 bytes from 0xFFC0 are 64 up to 0xFFFF and one more at address 0, so the second request
    // and its heading both start again at 0000.
    debug.module_debug_dump_rom(0xFFC0, 65);
    EXPECT_EQ(rig.ep1_hex(), (Strings{"E6 03 C0 FF 00", "E6 03 00 00 00"}));
    EXPECT_EQ(rig.log_text(), rule + "ROM Dump: FFC0\n" + hex_dump(&boot[0xFFC0], 64) +
                                  "ROM Dump: 0000\n" + hex_dump(&boot[0], 1) + rule);

    rig.clear();
    // The map takes the same block reads but writes raw bytes to ram_map.bin. 70 bytes are one
    // whole block and 6 bytes of the next, and the file must end there.
    debug.module_debug_map_ram(0x20, 70);
    EXPECT_EQ(rig.ep1_hex(), (Strings{"E6 02 20 00 00", "E6 02 60 00 00"}));
    EXPECT_EQ(zevra_test::read_file(rig.dir.file("ram_map.bin")),
              std::string(reinterpret_cast<const char*>(&d.ram[0x20]), 70));
}

TEST(Module_Debug, LengthsBeyondTheAddressSpaceAreCut) {
    Module_Rig rig;
    MOL::Module_Debug debug(rig.usb, rig.log);
    // From 0xFFC0 a length of FFFFFFFF covers the 64 KiB once, wrapping at
    // 16 bits, and stops: 1024 block reads, the last at 0xFF80.
    debug.module_debug_dump_ram(0xFFC0, 0xFFFFFFFFu);
    const Strings sent = rig.ep1_hex();
    ASSERT_EQ(sent.size(), 1024u);
    EXPECT_EQ(sent.front(), "E6 02 C0 FF 00");
    EXPECT_EQ(sent[1], "E6 02 00 00 00");
    EXPECT_EQ(sent.back(), "E6 02 80 FF 00");
    rig.clear();
    // One byte more than the address space is cut to 0x10000. That is 1024 blocks of 64 bytes, and
    // the file holds each address once.
    debug.module_debug_map_ram(0, 0x10001);
    EXPECT_EQ(rig.ep1().size(), 1024u);
    EXPECT_EQ(zevra_test::read_file(rig.dir.file("ram_map.bin")).size(), 0x10000u);
}

TEST(Module_Debug, FullReadout) {
    Module_Rig rig;
    MOL::Module_Debug debug(rig.usb, rig.log);
    MOL::FW_ASIC asic(rig.usb);
    asic.set_reg1(0x5A);
    // Each source gets its own value, so that a line of the readout can be traced to it: port 4
    // appears as IOE, state byte 10 as Page_Count and register 1 as ASIC_REG[1].
    rig.sim<Sim::Sim_CPU>().port[4] = 0xE4;
    Sim::Sim_Debug& d = rig.sim<Sim::Sim_Debug>();
    d.state[0] = 0x81;
    d.state[10] = 0x0C;
    // The six bytes are printed in this order, from OP to Wait2, in hexadecimal.
    const uint8_t record[6] = {1, 0x14, 0x15, 3, 0x10, 0x20};
    std::copy(record, record + 6, d.clock_change);
    // Leaves just the requests of the readout itself to compare, without what the setup sent.
    rig.clear();
    debug.module_debug();
    EXPECT_EQ(rig.ep1_hex(),
              (Strings{"E6 00 00", "E6 01 00", "E6 02 00 00 00", "E6 02 40 00 00", "E6 05 00"}));
    const std::string log = rig.log_text();
    const char* lines[] = {
        "State: 81\nASIC_REG[0]:    0\nASIC_REG[1]:   5A\n",
        "IOE:           E4\nPage_Count:     C\nPage_Start:     0\n",
        ("\n---- Clock Frequency Change\nOP       :  1\nClock    : 14\nClock_Old: 15\nCount    :  "
         "3\nWait     : 10\nWait2    : 20\n"
         "\n=========================================================\n"),
    };
    // Each fragment is searched for on its own, so text between them may change, but the lines
    // inside one fragment have to stay adjacent and in order.
    for (const char* l : lines) EXPECT_NE(log.find(l), std::string::npos) << l;
}

// Other tests compare complete packet lists right after building these objects, so a constructor
// that sent anything would break them. The defaults checked here also show up elsewhere: address
// 96 is the 60 in the synthesizer packets.
TEST(Hardware_Model, ConstructionSendsNothing) {
    Module_Rig rig;
    MOL::Module_FPGA fpga(rig.usb, rig.log);
    MOL::Module module(rig.usb, rig.log, fpga);
    MOL::FW_ASIC asic(rig.usb);
    MOL::Module_Debug debug(rig.usb, rig.log);
    MOL::Clock_Module clock;
    clock.assign_usb(rig.usb);
    EXPECT_TRUE(rig.module().received().empty());
    EXPECT_EQ(module.VREF_write, 750u);
    EXPECT_EQ(module.intnp_bit, 22);
    EXPECT_EQ(asic.intnp_delay, 12u);
    EXPECT_EQ(clock.address, 96u);
    EXPECT_DOUBLE_EQ(fpga.CPU_FREQ, 48.0);
}
