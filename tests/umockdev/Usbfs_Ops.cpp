/*
 * Runs the operations under test in two ways: as a zevra child process started through a shell, or
 * in this process through library calls on the simulated bus. It also copies out what a simulated
 * module holds, so that two runs can be compared. The in-process replays find their module by
 * serial number, so the bus must be configured with it beforehand. The firmware replay also needs
 * awg.hex in the working directory, which write_firmware_files puts there. The shell and download
 * replays report trouble as gtest failures, the others through their return value.
 */
#include "umockdev/Usbfs_Ops.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <memory>
#include <sstream>

#include "families/awg/AWG_API.h"
#include "frontend/Cli_Steps.h"
#include "frontend/Shell_Session.h"
#include "frontend/Shell_Targets.h"
#include "families/awg/AWG_Engine.h"
#include "families/awg/AWG_Memory_Image.h"
#include "firmware/FW_Installer.h"
#include "log/MY_LOG.h"
#include "sim/Sim.h"
#include "families/awg/Sim_AWG.h"
#include "sim/Sim_Backend.h"
#include "families/dsm/Sim_DSM.h"
#include "sim/Sim_FX2.h"
#include "sim/Sim_SRAM.h"
#include "support/Hex_Builder.h"
#include "support/Test_Support.h"
#include "usb/USB_IDC.h"

namespace zevra_test {

Sim_Run run_virtual(const std::string& entries, const std::vector<std::string>& args,
                    const std::string& input, const std::string& trace) {
    // The quotes matter: in an entry such as FX2:7>AWG_KE the shell would otherwise take the > as
    // a redirection.
    std::string cmd = "ZEVRA_SIM='" + entries + "' ZEVRA_TRACE=" + trace + " " + ZEVRA;
    for (const std::string& a : args) cmd += " '" + a + "'";
    // popen opens one direction only, here the output, so the input has to come from a file.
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

// Held compares position by position, so the order of SRAM, other words and DSM banks must stay
// the same for each snapshot.
Held held(Sim::Virtual_Module& m) {
    Held h;
    const Sim::Sim_SRAM& s = m.state<Sim::Sim_SRAM>();
    for (const auto& w : s.memory) h.words.push_back(w.to_vector());
    for (const auto& w : m.state<Sim::Sim_AWG>().other) h.words.push_back(w.to_vector());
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

void shell_replay(const std::string& family, int32_t sn, const std::string& input) {
    using Bind = std::shared_ptr<void> (*)(int32_t, MOL::Shell_Target&, std::string&);
    const struct {
        const char* name;
        Bind bind;
    } families[] = {{"awg", MOL::shell_bind_awg},
                    {"dsm", MOL::shell_bind_dsm},
                    {"dsm2", MOL::shell_bind_dsm2},
                    {"wm", MOL::shell_bind_wm},
                    {"fhm", MOL::shell_bind_fhm}};
    for (const auto& f : families) {
        if (family != f.name) continue;
        MOL::Shell_Target target;
        std::string banner;
        // Holds ownership of the bound object until the session has run and the function returns.
        std::shared_ptr<void> api = f.bind(sn, target, banner);
        std::ostringstream out, err;
        std::istringstream in(input);
        MOL::Shell_Session(std::move(target), out, err).run(in);
        return;
    }
    ADD_FAILURE() << "no shell family " << family;
}

void download_replay(int32_t sn, bool check) {
    MOL::AWG::AWG_API api;
    api.ini(sn);
    api.set_Clock_Frequency(2.0e9);
    std::string why;
    // An ASSERT in this void function returns at once, so a definition that does not load is never
    // downloaded.
    ASSERT_TRUE(MOL::load_definition(api, EXAMPLE, why)) << why;
    api.download();
    api.arm();
    api.get_status();
    if (!check) return;
    // The module holds the image the host computed (the page being played).
    auto* engine = dynamic_cast<MOL::AWG::AWG_Engine*>(api.awg);
    ASSERT_NE(engine, nullptr);
    const MOL::AWG::AWG_Geometry geo = MOL::AWG::module_geometry(engine->module);
    const MOL::AWG::AWG_Memory_Image host =
        MOL::AWG::host_memory_image(engine->wave, geo, engine->waveform_padding(),
                                    engine->asic.intnp_delay, engine->asic.intnp_width);
    Sim::Virtual_Module& m = *Sim::find(static_cast<uint32_t>(sn));
    const Sim::Sim_SRAM& s = m.state<Sim::Sim_SRAM>();
    const Sim::Sim_AWG& halves = m.state<Sim::Sim_AWG>();
    // First word of the page being played: page 2 of 1000 words starts at 2000, so image address 5
    // is compared with word 2005.
    const uint32_t base = s.ip * s.upage_words;
    size_t compared = 0;
    for (uint32_t p = 0; p < host.passes; ++p)
        for (uint32_t r = 0; r < host.rams; ++r)
            for (uint32_t a = 0; a < host.addresses; ++a, ++compared) {
                const int ram = static_cast<int>(r);
                // With two passes the word comes from one half of the memory, p == 1 choosing the
                // second; with one pass it is the plain SRAM word.
                const uint32_t word = host.passes > 1 ? halves.half_word(s, p == 1, ram, base + a)
                                                      : s.word(ram, base + a);
                ASSERT_EQ(word, host.at(p, r, a))
                    << "pass " << p << " SRAM " << r << " address " << a;
            }
    // An empty image would run no comparison at all and pass, so a minimum is demanded.
    EXPECT_GT(compared, 1000u);
}

bool firmware_replay(uint32_t sn) {
    USB::USB_IDC device;
    device.ini_sn(0x100, sn);
    MOL::MY_LOG log;
    log.ini("replay_firmware");
    MOL::FW_Installer installer;
    return installer.load_hex(device, log, 0x100, sn, "awg.hex");
}

void write_firmware_files() {
    write_file("downloader.hex", hex_file({hex_data(0x0000, {0x02, 0x00, 0x10}), hex_eof()}));
    // The record at 0x2000 stands before the one at 0x0000, so a loader meets addresses that do
    // not ascend.
    write_file("awg.hex",
               hex_file({hex_data(0x2000, {0x11}), hex_data(0x0000, {0x02, 0x01}), hex_eof()}));
}

}  // namespace zevra_test
