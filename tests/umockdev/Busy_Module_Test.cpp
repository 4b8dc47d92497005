// A module that another process holds over libusb (two processes on the
// emulated usbfs): the second one lists it as busy and its bindings say the
// module is in use by another process. (Once the refused claim still gave a
// handle: `zevra list` showed a phantom "SN 0" module, opened, and a binding
// said only that no module had the serial number.)
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "sim/Sim.h"
#include "support/Test_Support.h"
#include "umockdev/Usbfs_Ops.h"
#include "umockdev/Usbfs_Rig.h"

using namespace zevra_test;

namespace {

TEST(Busy_Module, a_module_another_process_holds_is_listed_busy_and_not_bound) {
    Scratch_Dir dir;
    ASSERT_TRUE(Sim::configure("AWG_KE:7"));
    {
        Usbfs_Rig rig;
        ASSERT_TRUE(rig.ok()) << rig.error();
        // The holder: a shell bound to the module, reading its lines from a
        // FIFO that stays open here until the others have run.
        const std::string fifo = dir.file("hold.fifo");
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        const int keep_open = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);  // not in the children
        ASSERT_GE(keep_open, 0);
        Usbfs_Run holder;
        std::thread first([&] {
            holder =
                rig.run({"/bin/sh", "-c", std::string("exec ") + ZEVRA + " shell awg 7 < " + fifo});
        });
        const Sim::Virtual_Module& m = *Sim::module(0);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (rig.record(m).claims == 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_GE(rig.record(m).claims, 1u) << "the holder never claimed the module";

        const Usbfs_Run list = rig.run({ZEVRA, "list"});
        EXPECT_EQ(list.status, 0) << list.out;
        EXPECT_EQ(list.out, "PID 0100 busy: in use by another process (VID 5168)\n");
        const Usbfs_Run json = rig.run({ZEVRA, "list", "--json"});
        EXPECT_NE(json.out.find("\"sn\": null"), std::string::npos) << json.out;
        EXPECT_NE(json.out.find("\"opened\": false, \"busy\": true"), std::string::npos)
            << json.out;

        const Usbfs_Run download = rig.run({ZEVRA, "download", EXAMPLE, "awg", "7"});
        EXPECT_EQ(download.status, 1) << download.out;
        EXPECT_NE(download.out.find("zevra download: no module with serial number 7 (1 module on "
                                    "the bus is in use by another process)"),
                  std::string::npos)
            << download.out;
        const Usbfs_Run shell = rig.run({ZEVRA, "shell", "awg", "7"}, ":status\n");
        EXPECT_EQ(shell.status, 1) << shell.out;
        EXPECT_NE(shell.out.find("awg: no module with serial number 7 (1 module on the bus is in "
                                 "use by another process; the object stays unbound)"),
                  std::string::npos)
            << shell.out;

        ::close(keep_open);  // the holder reads the end of its input and leaves
        first.join();
        EXPECT_EQ(holder.status, 0) << holder.out;
        EXPECT_NE(holder.out.find("awg: AWG_KE SN 7"), std::string::npos) << holder.out;

        // Given back, the module is listed and bound as ever.
        const Usbfs_Run after = rig.run({ZEVRA, "list"});
        EXPECT_EQ(after.out.rfind("PID 0100 SN 7 AWG_KE", 0), 0u) << after.out;
    }
    Sim::reset();
}

}  // namespace
