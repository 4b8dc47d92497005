/*
 * Emulates Linux usbfs for the simulated modules on a umockdev testbed: attached modules appear in
 * sysfs, and the ioctls a program's libusb makes on their nodes are answered from the simulated
 * wire. run() starts the program and polls for its end, while umockdev's callbacks bring each
 * ioctl to handle(). A submitted URB is carried out at once by submit() and its result queued per
 * connection until it is reaped; a timed-out one waits until it is discarded. follow_modules()
 * retires and adds devices as modules leave and return. One mutex guards devices, records and
 * modules between the callbacks and the polling loop.
 */
#include "umockdev/Usbfs_Rig.h"

#include <fcntl.h>
#include <linux/ioctl.h>
#include <linux/usbdevice_fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <umockdev.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <thread>

#include "files/Time_Source.h"
#include "sim/Sim.h"
#include "sim/Sim_Backend.h"
#include "sim/Sim_Fault.h"
#include "sim/Virtual_Module.h"
#include "support/Test_Support.h"
#include "usb/USB_Pcapng.h"

namespace zevra_test {

namespace {

// handle() sleeps this long with the mutex held, so run()'s polling and other ioctls wait too.
constexpr int SETTLE_MS = 50;

// Reads the steady clock directly and not the program's time source, because libusb's time-outs
// and the limit of run() pass in real time.
uint64_t real_ms() {
    using namespace std::chrono;
    return static_cast<uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::string hex_of(const std::vector<uint8_t>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (uint8_t b : bytes) {
        // High half first: 0xA5 gives 'a', then '5'.
        s += digits[b >> 4];
        s += digits[b & 0xF];
    }
    return s;
}

// Device, configuration, interface 0 and its three endpoints.
std::vector<uint8_t> descriptors(uint16_t vid, uint16_t pid, bool ep1_interrupt) {
    // Transfer type codes of the USB standard: 3 is interrupt, 2 is bulk. Both directions of
    // endpoint 1 share the type and the interval.
    const uint8_t ep1_type = ep1_interrupt ? 0x03 : 0x02;
    const uint8_t interval = ep1_interrupt ? 1 : 0;
    uint8_t device[USB::DEVICE_DESCRIPTOR_SIZE];
    USB::device_descriptor(vid, pid, 0xA000, device);
    std::vector<uint8_t> all(device, device + sizeof device);
    const std::vector<uint8_t> rest = {
        9, 2,    39,       0,    1, 1,        0, 0x80, 50,       9,    4,    0,        0,
        3, 0xFF, 0xFF,     0xFF, 0, 7,        5, 0x01, ep1_type, 64,   0,    interval, 7,
        5, 0x81, ep1_type, 64,   0, interval, 7, 5,    0x02,     0x02, 0x00, 0x02,     0,
    };
    all.insert(all.end(), rest.begin(), rest.end());
    return all;
}

// One URB the handler holds: completed (to be reaped) or in flight (a
// time-out: until libusb discards it).
struct Urb {
    UMockdevIoctlData* data = nullptr;  // the struct usbdevfs_urb, owned
    uint64_t submitted_ms = 0;
};

// One sysfs device: a module at one device number.
struct Device {
    std::shared_ptr<Sim::Virtual_Module> module;
    // The module's generation when this device was added; a different one on the module means that
    // this device is out of date.
    uint32_t generation = 0;
    int devnum = 0;
    std::string node, syspath;
    bool present = false;              // in sysfs and answering
    std::string driver;                // bound kernel driver ("" none)
    const void* claimed_by = nullptr;  // the connection that claimed interface 0
    struct Connection {
        std::deque<Urb> done;    // completed, not yet reaped
        std::deque<Urb> flying;  // held (time-out)
    };
    std::map<const void*, Connection> connections;  // by umockdev client (one per open)
};

// Copying an Urb takes no new reference, so an entry that moves between queues must leave the old
// one, or its data would be released twice. Clearing the pointer makes a second call on the same
// object do nothing.
void urb_free(Urb& u) {
    if (u.data) umockdev_ioctl_data_unref(u.data);
    u.data = nullptr;
}

// A reference returned by umockdev_ioctl_data_resolve, released at scope end.
struct Resolved {
    UMockdevIoctlData* p;
    Resolved(UMockdevIoctlData* parent, size_t offset, size_t len)
        : p(umockdev_ioctl_data_resolve(parent, offset, len, nullptr)) {}
    ~Resolved() {
        if (p) umockdev_ioctl_data_unref(p);
    }
    // A copy would release the same reference a second time.
    Resolved(const Resolved&) = delete;
    Resolved& operator=(const Resolved&) = delete;
    explicit operator bool() const { return p != nullptr; }
    UMockdevIoctlData* operator->() const { return p; }
};

// A view and not a copy: what is written through it changes the held request itself.
struct usbdevfs_urb* urb_of(UMockdevIoctlData* d) {
    return reinterpret_cast<struct usbdevfs_urb*>(d->data);
}

}  // namespace

struct Usbfs_Rig::Impl {
    Usbfs_Options options;
    UMockdevTestbed* testbed = nullptr;
    UMockdevIoctlBase* handler = nullptr;
    std::mutex mutex;
    // Held by pointer so that a Device& or Device* stays valid when add() makes the vector grow.
    // Entries are not erased when a device leaves.
    std::vector<std::unique_ptr<Device>> devices;
    // Keyed by module and not by device, so the counters run on when a module comes back under a
    // new number.
    std::map<const Sim::Virtual_Module*, Usbfs_Record> records;
    // Only ever counts up, so a returning module gets a new node and by_node() cannot confuse it
    // with its retired device.
    int next_devnum = 2;
    std::string error;

    // Finds retired devices too: a connection opened before the removal still has requests to
    // finish there.
    Device* by_node(const char* node) {
        for (auto& d : devices)
            if (d->node == node) return d.get();
        return nullptr;
    }

    void add(const std::shared_ptr<Sim::Virtual_Module>& m) {
        auto d = std::make_unique<Device>();
        d->module = m;
        d->generation = m->generation();
        d->devnum = next_devnum++;
        char node[64], path[64];
        // Device number 2 gives /dev/bus/usb/001/002 and /devices/usb1/1-2.
        std::snprintf(node, sizeof node, "/dev/bus/usb/001/%03d", d->devnum);
        std::snprintf(path, sizeof path, "/devices/usb1/1-%d", d->devnum);
        d->node = node;
        // The testbed's description takes the path without /sys, while the uevent and removal
        // calls take it with /sys.
        d->syspath = std::string("/sys") + path;
        d->driver = options.kernel_driver;
        d->present = true;
        GError* err = nullptr;
        // Attached before the device is announced, so that a program opening the node on the
        // uevent already gets its ioctls answered.
        if (!umockdev_testbed_attach_ioctl(testbed, node, handler, &err)) {
            error = std::string("attach_ioctl ") + node + ": " + (err ? err->message : "?");
            if (err) g_error_free(err);
            return;
        }
        const Sim::Identity& id = m->identity();
        char text[1024];
        // umockdev's device description: P is the path, N the node, E a uevent property, A a text
        // attribute and H a hexadecimal one. The doubled backslash puts a literal \n into the
        // attribute value, while the plain one ends the line.
        std::snprintf(
            text, sizeof text,
            "P: %s\nN: bus/usb/001/%03d\nE: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\nE: DEVNAME=%s\n"
            "E: BUSNUM=001\nE: DEVNUM=%03d\nA: busnum=1\\n\nA: devnum=%d\\n\nA: "
            "bConfigurationValue=1\\n\n"
            "A: speed=480\\n\nH: descriptors=%s\n",
            path, d->devnum, node, d->devnum, d->devnum,
            hex_of(descriptors(id.vid, id.pid, options.ep1_interrupt)).c_str());
        if (!umockdev_testbed_add_from_string(testbed, text, &err)) {
            error = std::string("add ") + path + ": " + (err ? err->message : "?");
            if (err) g_error_free(err);
            return;
        }
        umockdev_testbed_uevent(testbed, d->syspath.c_str(), "add");
        records[m.get()].devices++;
        devices.push_back(std::move(d));
    }

    void remove(Device& d) {
        // submit() may already have retired the device when the wire reported it gone; a second
        // call must not send another event.
        if (!d.present) return;
        // Only the flag changes in the list; queued URBs stay with their connections, to be reaped
        // or discarded later.
        d.present = false;
        umockdev_testbed_uevent(testbed, d.syspath.c_str(), "remove");
        umockdev_testbed_remove_device(testbed, d.syspath.c_str());
    }

    // Brings sysfs in line with the modules: a module that left the bus
    // leaves sysfs, one that came back (re-enumeration, replug) appears under
    // a new device number.
    // True when a device came or went.
    bool follow_modules() {
        bool changed = false;
        for (auto& m : Sim::all_modules()) {
            Sim::replug_due(*m);  // attached again: added below
            Device* current = nullptr;
            for (auto& d : devices)
                if (d->module == m && d->present) current = d.get();
            // The generation catches a module that left and returned between two calls: added at
            // generation 0 and now attached at generation 1, it would look unchanged by attached()
            // alone.
            if (current && (!m->attached() || m->generation() != current->generation)) {
                remove(*current);
                current = nullptr;
                changed = true;
            }
            // Also taken right after the removal above, so a re-enumerated module loses its old
            // device and gets its new one in the same pass.
            if (!current && m->attached()) {
                add(m);
                changed = true;
            }
        }
        return changed;
    }

    bool handle(UMockdevIoctlClient* client);
    // A connection closed: its URBs and its claim go.
    void vanished(UMockdevIoctlClient* client) {
        std::lock_guard<std::mutex> hold(mutex);
        // Goes through retired devices as well, since a connection can outlast its device.
        for (auto& d : devices) {
            auto it = d->connections.find(client);
            if (it != d->connections.end()) {
                for (Urb& u : it->second.done) urb_free(u);
                for (Urb& u : it->second.flying) urb_free(u);
                d->connections.erase(it);
            }
            // A program that ends without releasing the interface must not block the next one's
            // claim.
            if (d->claimed_by == client) d->claimed_by = nullptr;
        }
    }
    // As the kernel before an endpoint URB: the interface is claimed by this
    // connection, or claimed for it now; EBUSY when another one holds it.
    int check_claim(Device& d, const void* client) {
        // Claiming again on the same connection succeeds. A bound kernel driver refuses the claim
        // just as another connection does. The error is a positive errno, as answer() expects.
        if (d.claimed_by == client) return 0;
        if (d.claimed_by || !d.driver.empty()) return EBUSY;
        d.claimed_by = client;
        return 0;
    }
    // Takes the URB; returns the errno of the submit (0: taken).
    int submit(UMockdevIoctlClient* client, Device& d, UMockdevIoctlData* arg);
};

namespace {

gboolean on_ioctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self) {
    return static_cast<Usbfs_Rig::Impl*>(self)->handle(client) ? TRUE : FALSE;
}

void on_vanished(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self) {
    static_cast<Usbfs_Rig::Impl*>(self)->vanished(client);
}

// Completes the ioctl: 0, or -1 with errno e.
void answer(UMockdevIoctlClient* client, int e) {
    umockdev_ioctl_client_complete(client, e ? -1 : 0, e);
}

}  // namespace

// Returns false, leaving the ioctl to umockdev, only for a node this rig did not create; on the
// other paths the ioctl is answered exactly once.
bool Usbfs_Rig::Impl::handle(UMockdevIoctlClient* client) {
    std::lock_guard<std::mutex> hold(mutex);
    const unsigned long request = umockdev_ioctl_client_get_request(client);
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    Device* d = by_node(umockdev_ioctl_client_get_devnode(client));
    if (!d) return false;
    Usbfs_Record& rec = records[d->module.get()];
    // On a device that has gone, a program may still collect, cancel and release what it holds, so
    // libusb can wind up its open transfers. Everything else, new submits included, gets ENODEV.
    if (!d->present && request != USBDEVFS_REAPURB && request != USBDEVFS_REAPURBNDELAY &&
        request != USBDEVFS_DISCARDURB && request != USBDEVFS_RELEASEINTERFACE) {
        answer(client, ENODEV);
        return true;
    }
    switch (request) {
        case USBDEVFS_GET_CAPABILITIES: {
            // The reap-after-disconnect capability announces what the exception for absent devices
            // above provides.
            Resolved caps(arg, 0, sizeof(guint32));
            if (!caps) break;
            *reinterpret_cast<guint32*>(caps->data) = USBDEVFS_CAP_BULK_CONTINUATION |
                                                      USBDEVFS_CAP_NO_PACKET_SIZE_LIM |
                                                      USBDEVFS_CAP_REAP_AFTER_DISCONNECT;
            // Opening a node is no ioctl, so opens are counted by this request, which libusb makes
            // when it opens a device.
            rec.opens++;
            answer(client, 0);
            return true;
        }
        case USBDEVFS_GETDRIVER: {
            Resolved g(arg, 0, sizeof(struct usbdevfs_getdriver));
            if (!g) break;
            auto* gd = reinterpret_cast<struct usbdevfs_getdriver*>(g->data);
            if (gd->interface != 0 || d->driver.empty()) {
                // The errno that libusb reads as "no kernel driver is bound".
                answer(client, ENODATA);
                return true;
            }
            std::snprintf(gd->driver, sizeof gd->driver, "%s", d->driver.c_str());
            answer(client, 0);
            return true;
        }
        case USBDEVFS_DISCONNECT_CLAIM: {
            Resolved c(arg, 0, sizeof(struct usbdevfs_disconnect_claim));
            if (!c) break;
            auto* dc = reinterpret_cast<struct usbdevfs_disconnect_claim*>(c->data);
            if (dc->interface != 0) {
                answer(client, EINVAL);
                return true;
            }
            const bool except = (dc->flags & USBDEVFS_DISCONNECT_CLAIM_EXCEPT_DRIVER) != 0;
            const bool only_if = (dc->flags & USBDEVFS_DISCONNECT_CLAIM_IF_DRIVER) != 0;
            // The name may fill its array without a terminating zero, hence the bounded length.
            const bool named =
                d->driver == std::string(dc->driver, strnlen(dc->driver, sizeof dc->driver));
            // Without a flag a bound driver is always detached. With the "except" flag and the
            // name usbfs, a bound cdc_acm is not the named driver, so it is detached; with the
            // "if" flag and the same name it stays, and the claim below fails with EBUSY.
            const bool take = !d->driver.empty() && (except ? !named : only_if ? named : true);
            if (take) {
                d->driver.clear();
                rec.driver_detached++;
            }
            if (check_claim(*d, client) != 0) {
                rec.claim_refused++;
                answer(client, EBUSY);
                return true;
            }
            rec.claims++;
            answer(client, 0);
            return true;
        }
        case USBDEVFS_IOCTL: {
            Resolved c(arg, 0, sizeof(struct usbdevfs_ioctl));
            if (!c) break;
            auto* io = reinterpret_cast<struct usbdevfs_ioctl*>(c->data);
            if (io->ifno != 0) {
                answer(client, EINVAL);
                return true;
            }
            // The field is a signed int and the request constant unsigned, so the cast makes both
            // sides compare alike.
            if (io->ioctl_code == static_cast<int>(USBDEVFS_DISCONNECT)) {
                if (d->driver.empty()) {
                    answer(client, ENODATA);
                    return true;
                }
                d->driver.clear();
                rec.driver_detached++;
                answer(client, 0);
                return true;
            }
            if (io->ioctl_code == static_cast<int>(USBDEVFS_CONNECT)) {
                // A driver cannot come back while a connection holds the interface; the program
                // has to release it first.
                if (d->claimed_by) {
                    answer(client, EBUSY);
                    return true;
                }
                if (d->driver.empty() && !options.kernel_driver.empty()) {
                    d->driver = options.kernel_driver;
                    rec.driver_attached++;
                }
                answer(client, 0);
                return true;
            }
            answer(client, ENOTTY);
            return true;
        }
        case USBDEVFS_CLAIMINTERFACE:
        case USBDEVFS_RELEASEINTERFACE: {
            Resolved c(arg, 0, sizeof(unsigned int));
            if (!c) break;
            if (*reinterpret_cast<unsigned int*>(c->data) != 0) {
                answer(client, EINVAL);
                return true;
            }
            if (request == USBDEVFS_RELEASEINTERFACE) {
                // Only the connection that holds the claim can give it up.
                if (d->claimed_by != client) {
                    answer(client, EINVAL);
                    return true;
                }
                d->claimed_by = nullptr;
                rec.releases++;
            } else if (check_claim(*d, client) != 0) {
                rec.claim_refused++;
                answer(client, EBUSY);
                return true;
            } else {
                rec.claims++;
            }
            answer(client, 0);
            return true;
        }
        case USBDEVFS_CLEAR_HALT: {
            Resolved c(arg, 0, sizeof(unsigned int));
            if (!c) break;
            // The argument is an endpoint address with its direction bit, such as 0x81, and fits
            // in eight bits.
            Sim::clear_halt(*d->module,
                            static_cast<uint8_t>(*reinterpret_cast<unsigned int*>(c->data)));
            rec.halts_cleared++;
            answer(client, 0);
            return true;
        }
        case USBDEVFS_SUBMITURB: {
            // The transfer is over when submit() returns: its result is queued, and a later reap
            // only hands it over.
            const int e = submit(client, *d, arg);
            // A module that left the bus or came back as something else
            // (re-enumeration) has its uevents sent before the transfer that
            // caused it completes; the short pause stands for the device's
            // re-enumeration time and lets the program's hotplug thread take
            // them in before it looks at the bus again.
            if (follow_modules()) std::this_thread::sleep_for(std::chrono::milliseconds(SETTLE_MS));
            answer(client, e);
            return true;
        }
        case USBDEVFS_REAPURB:
        case USBDEVFS_REAPURBNDELAY: {
            Device::Connection& c = d->connections[client];
            if (c.done.empty()) {
                // ENODEV tells the program that nothing more will come, so it is given only when
                // the device is gone and no URB is in flight. With one still held the answer is
                // EAGAIN, and its discard then makes it reapable.
                answer(client, d->present || !c.flying.empty() ? EAGAIN : ENODEV);
                return true;
            }
            Urb u = c.done.front();
            c.done.pop_front();
            Resolved ptr(arg, 0, sizeof(gpointer));
            if (!ptr) {
                urb_free(u);
                break;
            }
            // Hands the program the URB it submitted. The queue's reference is dropped only after
            // answer(), so the data is still held while the ioctl completes.
            umockdev_ioctl_data_set_ptr(ptr.p, 0, u.data);
            answer(client, 0);
            urb_free(u);
            return true;
        }
        case USBDEVFS_DISCARDURB: {
            // Here the argument is itself the URB's address in the program, so it is compared with
            // the address recorded at submit and not resolved.
            const gulong addr = *reinterpret_cast<gulong*>(arg->data);
            Device::Connection& c = d->connections[client];
            for (auto it = c.flying.begin(); it != c.flying.end(); ++it) {
                if (it->data->client_addr != addr) continue;
                // Copied before the erase, which ends the iterator; the reference passes on to the
                // done queue.
                Urb u = *it;
                c.flying.erase(it);
                // The kernel's status for a cancelled URB. The program still has to reap it.
                urb_of(u.data)->status = -ENOENT;
                rec.discarded++;
                rec.discard_after_ms.push_back(real_ms() - u.submitted_ms);
                c.done.push_back(u);
                answer(client, 0);
                return true;
            }
            // A URB that has already completed is no longer in flight, so it cannot be discarded,
            // only reaped.
            answer(client, EINVAL);
            return true;
        }
        // Accepted without touching the module, the claim or the counters.
        case USBDEVFS_RESET:
        case USBDEVFS_RESETEP:
        case USBDEVFS_SETCONFIGURATION:
            answer(client, 0);
            return true;
        default:
            answer(client, ENOTTY);
            return true;
    }
    // Reached by the breaks above, when an argument could not be resolved in the program's memory.
    answer(client, EFAULT);
    return true;
}

int Usbfs_Rig::Impl::submit(UMockdevIoctlClient* client, Device& d, UMockdevIoctlData* arg) {
    Usbfs_Record& rec = records[d.module.get()];
    Resolved u(arg, 0, sizeof(struct usbdevfs_urb));
    if (!u) {
        return EFAULT;
    }
    struct usbdevfs_urb* urb = urb_of(u.p);
    // A negative length from the program would turn into a huge size_t, so it counts as 0.
    const size_t len = urb->buffer_length > 0 ? static_cast<size_t>(urb->buffer_length) : 0;
    // Follows the pointer stored in the URB's buffer field to len bytes of the program's memory.
    Resolved buf(u.p, offsetof(struct usbdevfs_urb, buffer), len);
    const uint8_t ep = urb->endpoint;
    uint8_t* data = buf ? buf->data : nullptr;
    int result = 0;
    size_t arrived = 0;
    Sim::Virtual_Module& m = *d.module;
    if (urb->type == USBDEVFS_URB_TYPE_CONTROL) {
        rec.control++;
        // A control URB's buffer starts with the eight setup bytes, and its data stage follows at
        // data + 8.
        if (ep != 0 || len < 8 || !data) {
            return EINVAL;
        }
        // The 16-bit setup fields are little-endian: bytes 0x34 0x12 give 0x1234.
        USB::Control_Setup s{data[0], data[1], static_cast<uint16_t>(data[2] | data[3] << 8),
                             static_cast<uint16_t>(data[4] | data[5] << 8),
                             static_cast<uint16_t>(data[6] | data[7] << 8)};
        // The data stage must fit behind the setup bytes: a length of 64 needs a buffer of at
        // least 72, or the wire would run past its end.
        if (size_t(s.length) + 8 > len) {
            return EINVAL;
        }
        result = Sim::wire_control(m, s, data + 8, &arrived);
    } else {
        const bool known = ep == 0x01 || ep == 0x81 || ep == 0x02;
        const bool interrupt_ep = (ep & 0x0F) == 1 && options.ep1_interrupt;
        if (!known ||
            (urb->type != USBDEVFS_URB_TYPE_BULK && urb->type != USBDEVFS_URB_TYPE_INTERRUPT)) {
            return EINVAL;
        }
        // As the kernel: an interrupt URB needs an interrupt endpoint; a bulk
        // URB on one is taken (and counted here as not what the descriptor
        // says).
        if (urb->type == USBDEVFS_URB_TYPE_INTERRUPT && !interrupt_ep) {
            rec.type_mismatch++;
            return EINVAL;
        }
        if (urb->type == USBDEVFS_URB_TYPE_BULK && interrupt_ep) rec.type_mismatch++;
        // Reached by endpoints 1 and 2 only; control transfers need no claim. A claim made
        // implicitly here is not added to rec.claims.
        if (const int e = check_claim(d, client)) {
            rec.claim_refused++;
            return e;
        }
        (urb->type == USBDEVFS_URB_TYPE_BULK ? rec.bulk : rec.interrupt)++;
        result = (ep & 0x80) ? Sim::wire_in(m, ep, data, len, &arrived)
                             : Sim::wire_out(m, ep, data, len, &arrived);
    }
    // Takes a reference of its own, because the one in u ends with this function while the URB
    // must last until it is reaped or its connection closes.
    Urb held{umockdev_ioctl_data_ref(u.p), real_ms()};
    // On success the result is the byte count. On failure the bytes that did arrive are reported:
    // a negative result with arrived 3 gives a length of 3.
    urb->actual_length = result >= 0 ? result : static_cast<int>(arrived);
    // A failed transfer is still a successful submit: the program learns of the failure from the
    // URB's status when it reaps it.
    switch (result) {
        case USB::TRANSFER_TIMEOUT:
            urb->status = 0;  // set when libusb discards it
            d.connections[client].flying.push_back(held);
            return 0;
        case USB::TRANSFER_PIPE:
            urb->status = -EPIPE;
            break;
        case USB::TRANSFER_NO_DEVICE:
            urb->status = -ESHUTDOWN;
            // Retired at once, so the next submit gets ENODEV, while this URB is still queued
            // below for reaping.
            remove(d);
            break;
        default:
            // Any other negative result is reported as a protocol error.
            urb->status = result < 0 ? -EPROTO : 0;
            break;
    }
    d.connections[client].done.push_back(held);
    return 0;
}

Usbfs_Rig::Usbfs_Rig(Usbfs_Options options) : impl_(new Impl) {
    impl_->options = options;
    const char* preload = std::getenv("LD_PRELOAD");
    if (!preload || !std::strstr(preload, "libumockdev-preload")) {
        // Leaves testbed and handler null, which ok() and the destructor allow for.
        impl_->error = "not running under umockdev's preload library";
        return;
    }
    // The rig measures real time-outs, so the process-wide time source must not run on virtual
    // time.
    MOL::Time_Source::instance().set_virtual(false);
    impl_->testbed = umockdev_testbed_new();
    impl_->handler = umockdev_ioctl_base_new();
    g_signal_connect(impl_->handler, "handle-ioctl", G_CALLBACK(on_ioctl), impl_.get());
    g_signal_connect(impl_->handler, "client-vanished", G_CALLBACK(on_vanished), impl_.get());
    // The callbacks are connected by now, so the first devices are added under the lock like later
    // ones.
    std::lock_guard<std::mutex> hold(impl_->mutex);
    impl_->follow_modules();
}

Usbfs_Rig::~Usbfs_Rig() {
    {
        // The lock covers only the release of the URBs; it is free again before the testbed is
        // torn down, so a callback waiting for it can finish.
        std::lock_guard<std::mutex> hold(impl_->mutex);
        for (auto& d : impl_->devices)
            for (auto& c : d->connections) {
                for (Urb& u : c.second.done) urb_free(u);
                for (Urb& u : c.second.flying) urb_free(u);
            }
    }
    if (impl_->testbed) g_object_unref(impl_->testbed);
    if (impl_->handler) g_object_unref(impl_->handler);
}

bool Usbfs_Rig::ok() const {
    return impl_->error.empty() && impl_->testbed != nullptr;
}
std::string Usbfs_Rig::error() const {
    return impl_->error;
}
// The mutex is not recursive: a caller holding it must not call record() or run(), which take it
// themselves.
std::mutex& Usbfs_Rig::lock() {
    return impl_->mutex;
}

// Returns a copy, which does not follow later ioctls; a module without a record gets an empty one.
Usbfs_Record Usbfs_Rig::record(const Sim::Virtual_Module& m) {
    std::lock_guard<std::mutex> hold(impl_->mutex);
    return impl_->records[&m];
}

Usbfs_Run Usbfs_Rig::run(const std::vector<std::string>& argv, const std::string& input,
                         const std::vector<std::string>& env, uint64_t limit_ms) {
    Usbfs_Run r;
    if (argv.empty()) return r;
    char in_name[] = "/tmp/zevra_usbfs_in_XXXXXX";
    char out_name[] = "/tmp/zevra_usbfs_out_XXXXXX";
    // Files and not pipes: a child that writes a lot cannot block on a full pipe while this side
    // only polls for its end.
    const int in_fd = mkstemp(in_name);
    const int out_fd = mkstemp(out_name);
    if (in_fd < 0 || out_fd < 0) return r;
    if (!input.empty() &&
        write(in_fd, input.data(), input.size()) != static_cast<ssize_t>(input.size()))
        return r;
    // The child inherits the file offset, which stands at the end after the write.
    lseek(in_fd, 0, SEEK_SET);
    // The preload and its sanitizer option come from this process (Preload.cpp).
    std::vector<std::string> vars = {"ZEVRA_SIM=", "ZEVRA_VIRTUAL_TIME=1"};
    // The caller's variables come last, so they win over the defaults when putenv sets the same
    // name twice.
    vars.insert(vars.end(), env.begin(), env.end());
    const uint64_t start = real_ms();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(in_fd, 0);
        dup2(out_fd, 1);
        dup2(out_fd, 2);
        // putenv keeps the pointer and not a copy, so vars has to live until execv.
        for (const std::string& v : vars) putenv(const_cast<char*>(v.c_str()));
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        // No PATH search takes place: argv[0] must be a usable path.
        execv(args[0], args.data());
        // Reached only when execv fails; _exit leaves the parent's exit handlers and buffered
        // output alone, and 127 is the shell's status for a command it cannot find.
        _exit(127);
    }
    int status = 0;
    bool ended = false;
    std::condition_variable never;
    std::mutex idle;
    // A failed fork gives a negative pid, so the loop is skipped and the status becomes -1.
    while (pid > 0 && !ended) {
        const pid_t w = waitpid(pid, &status, WNOHANG);
        if (w == pid) {
            ended = true;
            break;
        }
        {
            std::lock_guard<std::mutex> hold(impl_->mutex);
            impl_->follow_modules();  // replugs that are due
        }
        // A killed child leaves ended false, so its status is reported as -1; the second waitpid
        // only collects it.
        if (real_ms() - start > limit_ms) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        // Nothing notifies this condition, so the wait is a 2 ms pause. The rig's mutex is free
        // meanwhile, which lets the child's ioctls through.
        std::unique_lock<std::mutex> wait(idle);
        never.wait_for(wait, std::chrono::milliseconds(2));  // poll for the child's end
    }
    r.elapsed_ms = real_ms() - start;
    r.status = ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = read_file(out_name);
    close(in_fd);
    close(out_fd);
    unlink(in_name);
    unlink(out_name);
    return r;
}

}  // namespace zevra_test
