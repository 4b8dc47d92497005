// The libusb backend against the virtual modules through the emulated usbfs:
// the zevra program, run unchanged with the virtual bus off, moves the same
// bytes as on the virtual backend, and leaves the module as it does.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "sim/Sim.h"
#include "sim/Sim_Backend.h"
#include "sim/Sim_Fault.h"
#include "support/Test_Support.h"
#include "umockdev/Usbfs_Ops.h"
#include "umockdev/Usbfs_Rig.h"

using namespace zevra_test;

namespace {

using Replay = std::function<void()>;

struct Case {
    const char* name;
    const char* entries;  // the bus
    std::vector<std::string> args;
    std::string input;  // standard input (shell lines)
    Replay replay;
    bool ep1_interrupt = false;  // endpoint 1 an interrupt pipe in the descriptors
};

std::string print_case(const ::testing::TestParamInfo<Case>& info) {
    return info.param.name;
}
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name << " on " << c.entries;
}

class Same_Bytes : public ::testing::TestWithParam<Case> {};

TEST_P(Same_Bytes, as_on_the_virtual_backend) {
    const Case& c = GetParam();
    Scratch_Dir dir;
    write_firmware_files();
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
        for (size_t i = 0; i < over_libusb.size(); i++)
            EXPECT_TRUE(over_libusb[i] == over_virtual[i]) << i;
        Sim::reset();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Zevra, Same_Bytes,
    ::testing::Values(
        Case{"list", "AWG_KE:7,DSM_KB:3,DSM_KC:4,WM_KA:5,FHM_KA:6,FX2:9", {"list"}, "", nullptr},
        Case{"shell_awg",
             "AWG_KE:7",
             {"shell", "awg", "7"},
             ":status\n:Clock_Frequency 1e9\n:status\n",
             [] { shell_replay("awg", 7, ":status\n:Clock_Frequency 1e9\n:status\n"); }},
        Case{"download_awg",
             "AWG_KE:7",
             {"download", EXAMPLE, "awg", "7"},
             "",
             [] { download_replay(7); }},
        Case{"shell_dsm_download",
             "DSM_KB:3",
             {"shell", "dsm", "3"},
             ":status\n!download\n:status\n",
             [] { shell_replay("dsm", 3, ":status\n!download\n:status\n"); }},
        Case{"shell_dsm2",
             "DSM_KC:4",
             {"shell", "dsm2", "4"},
             ":status\n!download\n",
             [] { shell_replay("dsm2", 4, ":status\n!download\n"); }},
        Case{"shell_wm",
             "WM_KA:5",
             {"shell", "wm", "5"},
             ":status\n!download\n",
             [] { shell_replay("wm", 5, ":status\n!download\n"); },
             true},
        Case{"shell_fhm",
             "FHM_KA:6",
             {"shell", "fhm", "6"},
             ":status\n!download\n",
             [] { shell_replay("fhm", 6, ":status\n!download\n"); },
             true},
        Case{"shell_awg_interrupt", "AWG_KE:7", {"shell", "awg", "7"}, ":status\n", nullptr, true},
        Case{"firmware_load",
             "FX2:7>AWG_KE",
             {"firmware", "load", "awg.hex", "--sn", "7"},
             "",
             [] { EXPECT_TRUE(firmware_replay(7)); }}),
    print_case);

}  // namespace

namespace {

// The EP1IN line of the first reply in a trace.
std::string first_in(const std::string& trace) {
    const size_t at = trace.find("EP1IN ");
    return at == std::string::npos ? "" : trace.substr(at, trace.find('\n', at) - at);
}

// A reply cut off by a time-out keeps the bytes that arrived, on both
// backends: the device-information reply (FD 01 05 01 07 "AWG_KE" ...) with
// only its first five bytes, traced as a failed transfer that got them.
TEST(Partial_In, a_timed_out_reply_keeps_what_arrived) {
    Scratch_Dir dir;
    const std::string entry = "AWG_KE:7:fault=timeout@ep1in#1/5";
    const std::string want = " got 5: FD 01 05 01 07";
    const Sim_Run on_virtual = run_virtual(entry, {"list"}, "", dir.file("virtual.trace"));
    EXPECT_EQ(first_in(read_file(dir.file("virtual.trace"))), "EP1IN 64: TRANSFER_TIMEOUT" + want)
        << on_virtual.out;

    ASSERT_TRUE(Sim::configure(entry));
    {
        Usbfs_Rig rig;
        ASSERT_TRUE(rig.ok()) << rig.error();
        const Usbfs_Run got =
            rig.run({ZEVRA, "list"}, "", {"ZEVRA_TRACE=" + dir.file("libusb.trace")});
        EXPECT_EQ(first_in(read_file(dir.file("libusb.trace"))),
                  "EP1IN 64: LIBUSB_ERROR_TIMEOUT" + want)
            << got.out;
        const Usbfs_Record rec = rig.record(*Sim::module(0));
        ASSERT_EQ(rec.discard_after_ms.size(), 1u);
        EXPECT_GE(rec.discard_after_ms[0],
                  900u);  // the endpoint-1 time-out given to libusb (1000 ms)
        EXPECT_LT(rec.discard_after_ms[0], 3000u);
    }
    Sim::reset();
}

}  // namespace
