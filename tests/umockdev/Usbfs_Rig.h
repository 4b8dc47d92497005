// An emulated usbfs over the virtual modules of this process (umockdev): one
// sysfs USB device per attached module of the virtual bus (its vendor and
// product id, interface 0 with endpoints 0x01, 0x81 and 0x02 and their
// transfer types, bus 001 and a device number, the node /dev/bus/usb/001/DDD)
// and an ioctl handler that answers what libusb asks of the kernel: the
// capabilities, get driver / disconnect / connect, claim and release of
// interface 0, clear halt, submit, reap and discard of control, bulk and
// interrupt URBs. Each transfer goes through Sim::wire_out / wire_in /
// wire_control, so the module's handlers answer it and its fault keys apply:
// a time-out keeps the URB until libusb discards it, a stall completes it
// with -EPIPE, an unplug with -ESHUTDOWN (the device then leaves sysfs and
// its node answers ENODEV), a short transfer with its actual length.
//
// A module that re-enumerates (a firmware load) or is replugged comes back
// as a new sysfs device under a new device number. Programs run by run() see
// the bus through libusb with the virtual bus off (ZEVRA_SIM empty) and with
// virtual time for the library's own waits (ZEVRA_VIRTUAL_TIME=1; libusb's
// time-outs stay real); the rig's own process keeps the modules, whose state
// a test reads afterwards (under lock()).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Sim {
class Virtual_Module;
}

namespace zevra_test {

// What the emulated usbfs saw of one module (all its device numbers).
struct Usbfs_Record {
    uint32_t opens = 0;            // connections that asked for the capabilities
    uint32_t driver_detached = 0;  // the bound kernel driver was taken off
    uint32_t driver_attached = 0;  // ... and put back (release with auto detach)
    uint32_t claims = 0, releases = 0;
    uint32_t claim_refused = 0;  // claim while a kernel driver was bound (EBUSY)
    uint32_t halts_cleared = 0;
    uint32_t control = 0, bulk = 0, interrupt = 0;  // URBs by type
    uint32_t type_mismatch = 0;                     // URB type other than the endpoint's descriptor
    uint32_t discarded = 0;
    std::vector<uint64_t> discard_after_ms;  // submit to discard, real time
    uint32_t devices = 0;                    // sysfs devices it appeared as
};

struct Usbfs_Options {
    // Transfer type of endpoint 1 (both directions) in the descriptors;
    // endpoint 2 is always bulk.
    bool ep1_interrupt = false;
    // A kernel driver bound to interface 0 when the device appears ("" none).
    std::string kernel_driver = "usbtest";
};

struct Usbfs_Run {
    int status = -1;  // exit status (-1: did not end normally)
    std::string out;  // standard output and error
    uint64_t elapsed_ms = 0;
};

class Usbfs_Rig {
  public:
    // Over the modules Sim::configure set up in this process; switches the
    // process to real time (library waits in the rig are real, as for the
    // programs it runs).
    explicit Usbfs_Rig(Usbfs_Options options = {});
    ~Usbfs_Rig();
    Usbfs_Rig(const Usbfs_Rig&) = delete;
    Usbfs_Rig& operator=(const Usbfs_Rig&) = delete;

    // Runs argv (argv[0] a path) in the working directory with the testbed's
    // environment plus env ("NAME=value"), input on its standard input;
    // returns when it ended or after limit_ms (then it is killed).
    Usbfs_Run run(const std::vector<std::string>& argv, const std::string& input = "",
                  const std::vector<std::string>& env = {}, uint64_t limit_ms = 60000);

    // What the usbfs saw of module m.
    Usbfs_Record record(const Sim::Virtual_Module& m);
    // Guards the modules while a program runs (the handler runs on
    // umockdev's worker thread).
    std::mutex& lock();
    bool ok() const;            // the testbed came up
    std::string error() const;  // why not

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace zevra_test
