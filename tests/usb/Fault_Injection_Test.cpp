// Fault keys of the virtual module: their syntax, and what each does to the
// transfer it hits and to the connection afterwards (virtual backend).
#include <gtest/gtest.h>

#include <string>

#include "files/Time_Source.h"
#include "sim/Sim.h"
#include "sim/Sim_Fault.h"
#include "support/Sim_Test_Support.h"
#include "support/Test_Support.h"
#include "usb/UIDC2.h"

using namespace zevra_test;

TEST(Fault_Keys, accepted_and_refused_forms) {
    const char* good[] = {"unplug@ep2#12",      "replug@ep1in#3/200", "timeout@ep1in#40",
                          "timeout@ep1out#1/7", "stall@ep2#3",        "stall@ctrl#2",
                          "short@ep1in#5/10",   "garbage@ep1in#100",  "unplug@ms#0",
                          "replug@ms#200/50"};
    for (const char* g : good) {
        Sim::Fault f;
        std::string why;
        EXPECT_TRUE(Sim::parse_fault(g, &f, &why)) << g << ": " << why;
    }
    Sim::Fault f;
    ASSERT_TRUE(Sim::parse_fault("short@ep1in#5/10", &f, nullptr));
    EXPECT_EQ(f.kind, Sim::Fault_Kind::short_transfer);
    EXPECT_EQ(f.point, Sim::Fault_Point::ep1in);
    EXPECT_EQ(f.at, 5u);
    EXPECT_EQ(f.arg, 10u);

    const char* bad[] = {"",
                         "unplug",
                         "unplug@ep2",
                         "melt@ep2#1",
                         "unplug@ep3#1",
                         "stall@ep2#0",
                         "stall@ep2#x",
                         "stall@ep2#3/1",
                         "garbage@ep1in#1/4",
                         "short@ep1in#5/",
                         "short@ep1in#5/-1",
                         "unplug@ep2#12#3"};
    for (const char* b : bad) {
        std::string why;
        EXPECT_FALSE(Sim::parse_fault(b, &f, &why)) << b;
        EXPECT_NE(why.find("fault '"), std::string::npos) << b;
    }
    // Through an entry: several faults, and a malformed one refuses it whole.
    std::string error;
    EXPECT_TRUE(Sim::configure("AWG_KE:7:fault=stall@ep2#3:fault=short@ep1in#5/10", &error))
        << error;
    ASSERT_EQ(Sim::count(), 1u);
    EXPECT_EQ(Sim::faults(*Sim::module(0)).size(), 2u);
    EXPECT_FALSE(Sim::configure("AWG_KE:7:fault=stall@ep9#3", &error));
    EXPECT_NE(error.find("AWG_KE:7:fault=stall@ep9#3"), std::string::npos) << error;
    EXPECT_NE(error.find("unknown point"), std::string::npos) << error;
    // What is refused says why: a number too large is too large, and a
    // short transfer as long as every transfer of its point could never fire.
    struct Refusal {
        const char* fault;
        const char* why;
    };
    const Refusal refusals[] = {
        {"stall@ep2#4294967295", "N is too large (at most 100000000)"},
        {"stall@ep2#100000001", "N is too large (at most 100000000)"},
        {"stall@ep2#0", "N must be a number from 1 (ms: from 0)"},
        {"replug@ms#1/99999999999", "ARG is too large (at most 100000000)"},
        {"short@ep1in#3/999999", "so ARG must be below that"},
        {"short@ep1in#3/64", "largest transfer of ep1in (64)"},
        {"short@ep1out#3/64", "largest transfer of ep1out (64)"},
        {"short@ep2#3/1024", "largest transfer of ep2 (1024)"},
        {"short@ctrl#3/65535", "largest transfer of ctrl (65535)"},
    };
    for (const Refusal& r : refusals) {
        std::string why;
        EXPECT_FALSE(Sim::parse_fault(r.fault, &f, &why)) << r.fault;
        EXPECT_NE(why.find(r.why), std::string::npos) << r.fault << ": " << why;
    }
    for (const char* g : {"short@ep1in#3/63", "short@ep2#1/1023", "short@ctrl#1/65534"})
        EXPECT_TRUE(Sim::parse_fault(g, &f, nullptr)) << g;
    for (const char* v : {"vanish=0", "vanish=", "vanish=3x"})
        EXPECT_FALSE(Sim::configure(std::string("AWG_KE:7:") + v)) << v;
    Sim::reset();
}

namespace {

struct Bound {
    Scratch_Dir dir;
    std::unique_ptr<Sim_Bus> bus;
    USB::UIDC2 usb;
    explicit Bound(const std::string& entry) : bus(new Sim_Bus(entry)) {
        usb.ini_sn(0x100, 7);
        EXPECT_TRUE(usb.is_device_exist());
    }
    Sim::Virtual_Module& m() { return bus->module(7); }
};

}  // namespace

// The search itself takes endpoint-1 transfers 1 and 2 (0xFD and its reply)
// and 3 and 4 (0xFF); a test's own transfers start at 3 (OUT) and 3 (IN).
TEST(Fault_Effects, each_kind_on_the_transfer_it_hits_and_after) {
    {
        Bound b("AWG_KE:7:fault=stall@ep1out#3");
        b.usb.cpu_command0(0x14);  // stalls
        EXPECT_EQ(b.usb.failed_transfers(), 1u);
        EXPECT_EQ(b.usb.last_transfer_error(), "EP1OUT: failed, TRANSFER_PIPE");
        b.usb.cpu_command0(0x14);  // the halt was cleared: goes through
        b.usb.cpu_command0(0x15);
        EXPECT_EQ(b.usb.failed_transfers(), 1u);
        EXPECT_EQ(Sim::fault_record(b.m()).halts_cleared, 1u);
        EXPECT_EQ(b.m().last_ep1(), (std::vector<uint8_t>{0x15, 0x00}));
    }
    {
        Bound b("AWG_KE:7:fault=short@ep1in#3/10");
        b.usb.write(0xFD, b.usb.word_buffer);
        uint8_t reply[64];
        b.usb.read_EP1(reply);
        EXPECT_EQ(b.usb.last_transfer_error(), "EP1IN: short transfer, 10 of 64 bytes");
        EXPECT_EQ(reply[0], 0xFD);
        EXPECT_EQ(reply[4], 7);   // serial number: within the ten bytes
        EXPECT_EQ(reply[10], 0);  // past them: zero ("AWG_KE" starts at byte 5)
        EXPECT_EQ(reply[9], 'K');
    }
    {
        Bound b("AWG_KE:7:fault=timeout@ep1in#3/5");
        b.usb.write(0xFD, b.usb.word_buffer);
        uint8_t reply[64];
        b.usb.read_EP1(reply);
        EXPECT_EQ(b.usb.last_transfer_error(), "EP1IN: failed, TRANSFER_TIMEOUT");
        EXPECT_EQ(reply[0], 0xFD);  // the five bytes that arrived stay
        EXPECT_EQ(reply[4], 7);
        EXPECT_EQ(reply[5], 0);  // the rest reads as zero ("AWG_KE" would start here)
    }
    {
        Bound b("AWG_KE:7:fault=garbage@ep1in#3");
        b.usb.write(0xFD, b.usb.word_buffer);
        uint8_t reply[64];
        b.usb.read_EP1(reply);
        EXPECT_EQ(b.usb.failed_transfers(), 0u);  // a whole transfer: nothing to tell
        EXPECT_FALSE(reply[0] == 0xFD && reply[4] == 7);
    }
    {
        Bound b("AWG_KE:7:fault=timeout@ep1out#3");
        const size_t before = b.m().received().size();
        b.usb.cpu_command0(0x14);  // lost
        EXPECT_EQ(b.m().received().size(), before);
        EXPECT_EQ(b.usb.last_transfer_error(), "EP1OUT: failed, TRANSFER_TIMEOUT");
    }
    {
        Bound b("AWG_KE:7:fault=unplug@ep1out#3");
        b.usb.cpu_command0(0x14);
        EXPECT_FALSE(b.m().attached());
        b.usb.cpu_command0(0x14);
        EXPECT_EQ(b.usb.failed_transfers(), 2u);
        b.usb.ini_sn(0x100, 7);  // gone for good
        EXPECT_FALSE(b.usb.is_device_exist());
    }
    {
        // vanish=N: the N-th data packet arrives, then the module is gone.
        Bound b("AWG_KE:7:vanish=2");
        uint8_t one[2] = {0x5A, 0x01}, two[2] = {0x5A, 0x02};
        b.usb.write_EP2(one, 2);
        b.usb.write_EP2(two, 2);
        EXPECT_EQ(b.usb.failed_transfers(), 0u);
        ASSERT_FALSE(b.m().received().empty());
        EXPECT_EQ(b.m().received().back().data, (std::vector<uint8_t>{0x5A, 0x02}));
        EXPECT_FALSE(b.m().attached());
        b.usb.cpu_command0(0x14);  // every later transfer fails
        EXPECT_EQ(b.usb.last_transfer_error(), "EP1OUT: failed, TRANSFER_NO_DEVICE");
        EXPECT_EQ(b.usb.failed_transfers(), 1u);
    }
}

TEST(Fault_Effects, a_replugged_module_is_back_after_its_time) {
    Bound b("AWG_KE:7:fault=replug@ep1out#3/200");
    b.usb.cpu_command0(0x14);
    EXPECT_EQ(b.usb.last_transfer_error(), "EP1OUT: failed, TRANSFER_NO_DEVICE");
    b.usb.ini_sn(0x100, 7);
    EXPECT_FALSE(b.usb.is_device_exist());  // not yet
    MOL::my_sleep(200);                     // virtual time
    b.usb.ini_sn(0x100, 7);
    ASSERT_TRUE(b.usb.is_device_exist());
    b.m().clear_received();
    b.usb.cpu_command0(0x14);
    EXPECT_EQ(b.m().last_ep1(), (std::vector<uint8_t>{0x14, 0x00}));
}

// A fault an hour into the module's life waits that hour of library time,
// on the first configuration of the process and on one after Sim::reset
// (each test runs in a process of its own). The module's birth was once
// read off the real clock just before time turned virtual, and the span
// wrapped: the fault fired at once.
namespace {
void expect_unplug_after_an_hour() {
    USB::UIDC2 usb;
    usb.ini_sn(0x100, 7);
    ASSERT_TRUE(usb.is_device_exist());
    usb.cpu_command0(0x14);
    EXPECT_EQ(usb.failed_transfers(), 0u) << "fired before its time";
    MOL::my_sleep(3599000);
    usb.cpu_command0(0x14);
    EXPECT_EQ(usb.failed_transfers(), 0u) << "fired before its time";
    MOL::my_sleep(1000);
    usb.cpu_command0(0x14);
    EXPECT_EQ(usb.failed_transfers(), 1u) << "an hour has passed";
}
}  // namespace

TEST(Fault_Effects, a_timed_fault_waits_its_time_on_the_first_configuration) {
    Scratch_Dir dir;
    ASSERT_TRUE(Sim::configure("AWG_KE:7:fault=unplug@ms#3600000"));
    expect_unplug_after_an_hour();
    Sim::reset();
}

TEST(Fault_Effects, a_timed_fault_waits_its_time_after_a_reset) {
    Scratch_Dir dir;
    ASSERT_TRUE(Sim::configure("AWG_KE:7"));
    MOL::my_sleep(5000);
    Sim::reset();
    ASSERT_TRUE(Sim::configure("AWG_KE:7:fault=unplug@ms#3600000"));
    expect_unplug_after_an_hour();
    Sim::reset();
}
