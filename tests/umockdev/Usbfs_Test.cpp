// The libusb backend against the virtual modules through the emulated usbfs:
// the zevra program, run unchanged with the virtual bus off, moves the same
// bytes as on the virtual backend, and leaves the module as it does.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "api/AWG_API.h"
#include "api/detail/Cli_Steps.h"
#include "api/detail/Shell_Session.h"
#include "api/detail/Shell_Targets.h"
#include "families/awg/AWG_Engine.h"
#include "families/awg/AWG_Memory_Image.h"
#include "firmware/FW_Installer.h"
#include "log/MY_LOG.h"
#include "sim/Sim.h"
#include "sim/Sim_AWG.h"
#include "sim/Sim_Backend.h"
#include "sim/Sim_DSM.h"
#include "sim/Sim_FX2.h"
#include "sim/Sim_SRAM.h"
#include "support/Hex_Builder.h"
#include "support/Test_Support.h"
#include "umockdev/Usbfs_Rig.h"

using namespace zevra_test;

namespace {

const std::string ZEVRA = ZEVRA_BINARY_DIR "/zevra";
const std::string EXAMPLE = ZEVRA_SOURCE_DIR "/examples/sine_markers.wfa";

// One program run on the virtual backend, in the scratch folder; the trace
// and the output.
struct Sim_Run {
    int status;
    std::string out;
};
Sim_Run run_virtual(const std::string& entries, const std::vector<std::string>& args, const std::string& input,
                    const std::string& trace) {
    std::string cmd = "ZEVRA_SIM='" + entries + "' ZEVRA_TRACE=" + trace + " " + ZEVRA;
    for (const std::string& a : args) cmd += " '" + a + "'";
    write_file("sim_input.txt", input);
    cmd += " < sim_input.txt 2>&1";
    Sim_Run r{-1, ""};
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[512];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    const int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// What a module holds: every SRAM (both halves of the two-pass models),
// the DSM banks, the controller's RAM and boot memory.
struct Held {
    std::vector<std::vector<uint32_t>> words;
    std::vector<uint8_t> ram, boot;
    bool operator==(const Held& o) const { return words == o.words && ram == o.ram && boot == o.boot; }
    size_t nonzero() const {
        size_t n = 0;
        for (const auto& w : words)
            for (uint32_t v : w) n += v != 0;
        return n;
    }
};
Held held(Sim::Virtual_Module& m) {
    Held h;
    const Sim::Sim_SRAM& s = m.state<Sim::Sim_SRAM>();
    for (const auto& w : s.memory) h.words.push_back(w);
    for (const auto& w : m.state<Sim::Sim_AWG>().other) h.words.push_back(w);
    Sim::dsm_latch(m);
    for (const auto& w : m.state<Sim::Sim_DSM>().bank) h.words.push_back(w);
    h.ram = Sim::fx2(m).memory;
    h.boot = Sim::fx2(m).boot;
    return h;
}
std::vector<Held> held_all() {
    std::vector<Held> out;
    for (auto& m : Sim::all_modules()) out.push_back(held(*m));
    return out;
}

// The same operation done in this process on the virtual backend (what the
// program does on a fresh bus); for a download also checks the module
// against the host's image.
using Replay = std::function<void()>;

void shell_replay(const std::string& family, int32_t sn, const std::string& input) {
    using Bind = std::shared_ptr<void> (*)(int32_t, MOL::Shell_Target&, std::string&);
    const struct {
        const char* name;
        Bind bind;
    } families[] = {{"awg", MOL::shell_bind_awg}, {"dsm", MOL::shell_bind_dsm}, {"dsm2", MOL::shell_bind_dsm2},
                    {"wm", MOL::shell_bind_wm},   {"fhm", MOL::shell_bind_fhm}};
    for (const auto& f : families) {
        if (family != f.name) continue;
        MOL::Shell_Target target;
        std::string banner;
        std::shared_ptr<void> api = f.bind(sn, target, banner);
        std::ostringstream out, err;
        std::istringstream in(input);
        MOL::Shell_Session(std::move(target), out, err).run(in);
        return;
    }
    ADD_FAILURE() << "no shell family " << family;
}

void download_replay(int32_t sn) {
    MOL::AWG::AWG_API api;
    api.ini(sn);
    api.set_Clock_Frequency(2.0e9);
    std::string why;
    ASSERT_TRUE(MOL::load_definition(api, EXAMPLE, why)) << why;
    api.download();
    api.arm();
    api.get_status();
    // The module holds the image the host computed (the page being played).
    auto* engine = dynamic_cast<MOL::AWG::AWG_Engine*>(api.awg);
    ASSERT_NE(engine, nullptr);
    const MOL::AWG::AWG_Geometry geo = MOL::AWG::module_geometry(engine->module);
    const MOL::AWG::AWG_Memory_Image host = MOL::AWG::host_memory_image(
        engine->wave, geo, engine->waveform_padding(), engine->asic.intnp_delay, engine->asic.intnp_width);
    Sim::Virtual_Module& m = *Sim::find(static_cast<uint32_t>(sn));
    const Sim::Sim_SRAM& s = m.state<Sim::Sim_SRAM>();
    const Sim::Sim_AWG& halves = m.state<Sim::Sim_AWG>();
    const uint32_t base = s.ip * s.upage_words;
    size_t compared = 0;
    for (uint32_t p = 0; p < host.passes; ++p)
        for (uint32_t r = 0; r < host.rams; ++r)
            for (uint32_t a = 0; a < host.addresses; ++a, ++compared) {
                const int ram = static_cast<int>(r);
                const uint32_t word =
                    host.passes > 1 ? halves.half_word(s, p == 1, ram, base + a) : s.word(ram, base + a);
                ASSERT_EQ(word, host.at(p, r, a)) << "pass " << p << " SRAM " << r << " address " << a;
            }
    EXPECT_GT(compared, 1000u);
    api.Dispose();
}

void firmware_replay(uint32_t sn) {
    USB::USB_IDC device;
    device.ini_sn(0x100, sn);
    MOL::MY_LOG log;
    log.ini("replay_firmware");
    MOL::FW_Installer installer;
    EXPECT_TRUE(installer.load_hex(device, log, 0x100, sn, "awg.hex"));
}

struct Case {
    const char* name;
    const char* entries;  // the bus
    std::vector<std::string> args;
    std::string input;  // standard input (shell lines)
    Replay replay;
    bool ep1_interrupt = false;  // endpoint 1 an interrupt pipe in the descriptors
};

std::string print_case(const ::testing::TestParamInfo<Case>& info) { return info.param.name; }

class Same_Bytes : public ::testing::TestWithParam<Case> {};

TEST_P(Same_Bytes, as_on_the_virtual_backend) {
    const Case& c = GetParam();
    Scratch_Dir dir;
    write_file("downloader.hex", hex_file({hex_data(0x0000, {0x02, 0x00, 0x10}), hex_eof()}));
    write_file("awg.hex", hex_file({hex_data(0x2000, {0x11}), hex_data(0x0000, {0x02, 0x01}), hex_eof()}));
    const Sim_Run expected = run_virtual(c.entries, c.args, c.input, dir.file("virtual.trace"));

    ASSERT_TRUE(Sim::configure(c.entries));
    {
        Usbfs_Options options;
        options.ep1_interrupt = c.ep1_interrupt;
        Usbfs_Rig rig(options);
        ASSERT_TRUE(rig.ok()) << rig.error();
        std::vector<std::string> argv = {ZEVRA};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const Usbfs_Run got = rig.run(argv, c.input, {"ZEVRA_TRACE=" + dir.file("libusb.trace")});
        EXPECT_EQ(got.status, expected.status) << got.out;
        const std::string want = read_file(dir.file("virtual.trace"));
        EXPECT_FALSE(want.empty());
        EXPECT_EQ(read_file(dir.file("libusb.trace")), want) << got.out;
        for (size_t i = 0; i < Sim::count(); i++) {
            const Usbfs_Record rec = rig.record(*Sim::module(i));
            SCOPED_TRACE(Sim::module(i)->identity().model);
            EXPECT_GT(rec.opens, 0u);
            EXPECT_EQ(rec.type_mismatch, 0u);
            EXPECT_EQ(rec.claim_refused, 0u);
            EXPECT_GE(rec.claims, 1u);
            EXPECT_EQ(rec.claims, rec.releases);
            // Each claim took the kernel driver off first; each release put
            // it back (not on a device that left the bus meanwhile).
            EXPECT_EQ(rec.driver_detached, rec.claims);
            if (rec.devices == 1)
                EXPECT_EQ(rec.driver_attached, rec.driver_detached);
            else
                EXPECT_LE(rec.driver_attached, rec.driver_detached);
            EXPECT_EQ(rec.discarded, 0u);
            // Endpoint 1 as its descriptor says; endpoint 2 always bulk.
            const bool ep1_used = Sim::module(i)->identity().has_firmware;
            EXPECT_EQ(rec.interrupt > 0, c.ep1_interrupt && ep1_used);
            EXPECT_EQ(rec.bulk > 0, !c.ep1_interrupt && ep1_used) << rec.bulk;
        }
    }
    std::vector<Held> over_libusb;
    for (auto& m : Sim::all_modules()) over_libusb.push_back(held(*m));
    Sim::reset();
    if (c.replay) {
        ASSERT_TRUE(Sim::configure(c.entries));
        c.replay();
        const std::vector<Held> over_virtual = held_all();
        ASSERT_EQ(over_libusb.size(), over_virtual.size());
        for (size_t i = 0; i < over_libusb.size(); i++) EXPECT_TRUE(over_libusb[i] == over_virtual[i]) << i;
        Sim::reset();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Zevra, Same_Bytes,
    ::testing::Values(
        Case{"list", "AWG_KE:7,DSM_KB:3,DSM_KC:4,WM_KA:5,FHM_KA:6,FX2:9", {"list"}, "", nullptr},
        Case{"shell_awg", "AWG_KE:7", {"shell", "awg", "7"}, ":status\n:Clock_Frequency 1e9\n:status\n",
             [] { shell_replay("awg", 7, ":status\n:Clock_Frequency 1e9\n:status\n"); }},
        Case{"download_awg", "AWG_KE:7", {"download", EXAMPLE, "awg", "7"}, "", [] { download_replay(7); }},
        Case{"shell_dsm_download", "DSM_KB:3", {"shell", "dsm", "3"}, ":status\n!download\n:status\n",
             [] { shell_replay("dsm", 3, ":status\n!download\n:status\n"); }},
        Case{"shell_dsm2", "DSM_KC:4", {"shell", "dsm2", "4"}, ":status\n!download\n",
             [] { shell_replay("dsm2", 4, ":status\n!download\n"); }},
        Case{"shell_wm", "WM_KA:5", {"shell", "wm", "5"}, ":status\n!download\n",
             [] { shell_replay("wm", 5, ":status\n!download\n"); }, true},
        Case{"shell_fhm", "FHM_KA:6", {"shell", "fhm", "6"}, ":status\n!download\n",
             [] { shell_replay("fhm", 6, ":status\n!download\n"); }, true},
        Case{"shell_awg_interrupt", "AWG_KE:7", {"shell", "awg", "7"}, ":status\n", nullptr, true},
        Case{"firmware_load", "FX2:7>AWG_KE", {"firmware", "load", "awg.hex", "--sn", "7"}, "",
             [] { firmware_replay(7); }}),
    print_case);

}  // namespace
