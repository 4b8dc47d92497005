// The libusb-1.0 backend: real modules. Each opened device has its kernel
// driver detached (if one is bound) and interface 0 claimed (connections of
// the process to the same module share that one open); endpoints are
// driven as bulk or interrupt according to their descriptors. Errors are
// returned as libusb's codes and named with libusb_error_name. A stalled
// endpoint is cleared right after the failed transfer. After a
// LIBUSB_ERROR_NO_DEVICE the handle stays dead: a vanished module fails every
// later transfer at once, until the connection searches again.
#include "usb/USB_Backend.h"

#ifdef ZEVRA_HAVE_LIBUSB

#include <libusb-1.0/libusb.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace USB {

namespace {

class Libusb_Context {
  public:
    // Never destroyed: a connection released during static destruction must
    // still find the context its handle belongs to.
    static Libusb_Context& get() {
        static Libusb_Context* c = new Libusb_Context;
        return *c;
    }
    libusb_context* ctx = nullptr;
    int init_result = 0;

  private:
    Libusb_Context() {
        init_result = libusb_init(&ctx);
        if (init_result != 0) ctx = nullptr;
    }
};

// One open of a device, shared by every connection of the process to it:
// usbfs gives interface 0 to one open file only, so a second libusb_open of
// the same module (the firmware installer and the module's own connection
// during a load) would have every transfer refused with LIBUSB_ERROR_BUSY.
struct Open_Device {
    libusb_device* dev = nullptr;
    libusb_device_handle* h = nullptr;
    bool claimed = false;
    bool dead = false;                 // NO_DEVICE seen: the module left the bus
    std::map<uint8_t, uint8_t> types;  // endpoint address -> transfer type
    ~Open_Device() {
        if (claimed) libusb_release_interface(h, 0);
        libusb_close(h);
        libusb_unref_device(dev);
    }
};

std::map<libusb_device*, std::weak_ptr<Open_Device>>& open_devices() {
    static auto* m = new std::map<libusb_device*, std::weak_ptr<Open_Device>>;
    return *m;
}

class Libusb_Handle : public Device_Handle {
  public:
    explicit Libusb_Handle(std::shared_ptr<Open_Device> d) : d_(std::move(d)), h_(d_->h) {}
    int write_endpoint(uint8_t endpoint, const uint8_t* data, size_t n,
                       unsigned timeout_ms) override {
        return transfer(endpoint, const_cast<uint8_t*>(data), n, timeout_ms);
    }
    int read_endpoint(uint8_t endpoint, uint8_t* data, size_t n, unsigned timeout_ms) override {
        return transfer(endpoint, data, n, timeout_ms);
    }
    int control(const Control_Setup& s, uint8_t* data, unsigned timeout_ms) override {
        arrived_ = 0;
        if (d_->dead) return LIBUSB_ERROR_NO_DEVICE;
        int r = libusb_control_transfer(h_, s.request_type, s.request, s.value, s.index, data,
                                        s.length, timeout_ms);
        note(r);
        return r;
    }
    std::string error_name(int code) const override { return libusb_error_name(code); }
    size_t arrived_before_failure() const override { return arrived_; }

  private:
    int transfer(uint8_t endpoint, uint8_t* data, size_t n, unsigned timeout_ms) {
        arrived_ = 0;
        if (d_->dead) return LIBUSB_ERROR_NO_DEVICE;
        int done = 0;
        auto it = d_->types.find(endpoint);
        const bool interrupt =
            it != d_->types.end() && it->second == LIBUSB_TRANSFER_TYPE_INTERRUPT;
        int r = interrupt ? libusb_interrupt_transfer(h_, endpoint, data, static_cast<int>(n),
                                                      &done, timeout_ms)
                          : libusb_bulk_transfer(h_, endpoint, data, static_cast<int>(n), &done,
                                                 timeout_ms);
        note(r);
        // A halted endpoint is cleared at once: the stall costs the transfer
        // it hit (which is lost, like any failed one), not every later one.
        if (r == LIBUSB_ERROR_PIPE) libusb_clear_halt(h_, endpoint);
        // A transfer that timed out or failed after part of it moved keeps
        // that part: the caller reads it through arrived_before_failure.
        arrived_ = r < 0 && done > 0 ? static_cast<size_t>(done) : 0;
        return r < 0 ? r : done;
    }
    void note(int r) {
        if (r == LIBUSB_ERROR_NO_DEVICE) d_->dead = true;
    }
    std::shared_ptr<Open_Device> d_;
    libusb_device_handle* h_;
    size_t arrived_ = 0;
};

class Libusb_Enumeration : public Device_Enumeration {
  public:
    explicit Libusb_Enumeration(Interface_Class cls) {
        Libusb_Context& c = Libusb_Context::get();
        if (!c.ctx) {
            summary_ = std::string("libusb: init failed: ") + libusb_error_name(c.init_result);
            return;
        }
        libusb_device** list = nullptr;
        ssize_t n = libusb_get_device_list(c.ctx, &list);
        if (n < 0) {
            summary_ = std::string("libusb: device list failed: ") +
                       libusb_error_name(static_cast<int>(n));
            return;
        }
        for (ssize_t i = 0; i < n; i++) {
            libusb_device_descriptor d{};
            if (libusb_get_device_descriptor(list[i], &d) != 0) continue;
            const bool listed = cls == Interface_Class::generic
                                    ? d.idVendor == CYPRESS_VID
                                    : is_zevra_vid(d.idVendor) || d.idVendor == CYPRESS_VID;
            if (!listed) continue;
            devices_.push_back({libusb_ref_device(list[i]),
                                {d.idVendor, d.idProduct},
                                libusb_get_bus_number(list[i]),
                                libusb_get_device_address(list[i])});
        }
        libusb_free_device_list(list, 1);
        // libusb lists in no fixed order; bus and device number give one that
        // holds from run to run (the order the modules were plugged in).
        std::stable_sort(devices_.begin(), devices_.end(), [](const Entry& a, const Entry& b) {
            return std::make_pair(a.bus, a.address) < std::make_pair(b.bus, b.address);
        });
        summary_ = "libusb: " + std::to_string(devices_.size()) + " of " + std::to_string(n) +
                   " devices listed";
    }
    ~Libusb_Enumeration() override {
        for (auto& d : devices_) libusb_unref_device(d.dev);
    }
    int count() const override { return static_cast<int>(devices_.size()); }
    Device_Ids ids(int index) const override {
        return index >= 0 && index < count() ? devices_[index].ids : Device_Ids();
    }
    std::unique_ptr<Device_Handle> open(int index) override {
        error_.clear();
        busy_ = false;
        if (index < 0 || index >= count()) return nullptr;
        // Only modules and the unprogrammed FX2 are opened: other devices of
        // the listed vendors keep their drivers (their ids are still read).
        const Device_Ids id = devices_[index].ids;
        if (!is_zevra_vid(id.vid) && !(id.vid == CYPRESS_VID && id.pid == FX2_PID)) return nullptr;
        libusb_device* dev = devices_[index].dev;
        auto& opens = open_devices();
        for (auto it = opens.begin(); it != opens.end();)
            it = it->second.expired() ? opens.erase(it) : std::next(it);
        auto& shared = opens[dev];
        if (auto open = shared.lock()) {
            if (!open->dead) return std::make_unique<Libusb_Handle>(open);
        }
        libusb_device_handle* h = nullptr;
        int r = libusb_open(dev, &h);
        if (r != 0) {
            error_ = std::string("libusb_open: ") + libusb_error_name(r);
            return nullptr;
        }
        auto open = std::make_shared<Open_Device>();
        open->dev = libusb_ref_device(dev);
        open->h = h;
        // Detach a bound kernel driver (re-attached when the interface is
        // released); where automatic detach is not offered, detach by hand.
        if (libusb_set_auto_detach_kernel_driver(h, 1) != LIBUSB_SUCCESS &&
            libusb_kernel_driver_active(h, 0) == 1) {
            r = libusb_detach_kernel_driver(h, 0);
            if (r != 0)
                error_ = std::string("libusb_detach_kernel_driver: ") + libusb_error_name(r);
        }
        r = libusb_claim_interface(h, 0);
        open->claimed = r == 0;
        if (!open->claimed) {
            // Without interface 0 no transfer goes through: the device is
            // not opened (BUSY: another program holds it).
            error_ = std::string("libusb_claim_interface: ") + libusb_error_name(r);
            busy_ = r == LIBUSB_ERROR_BUSY;
            return nullptr;
        }
        open->types = endpoint_types(dev);
        shared = open;
        return std::make_unique<Libusb_Handle>(open);
    }
    const std::string& last_error() const override { return error_; }
    bool busy() const override { return busy_; }
    std::string summary() const override { return summary_; }

  private:
    static std::map<uint8_t, uint8_t> endpoint_types(libusb_device* dev) {
        std::map<uint8_t, uint8_t> types;
        libusb_config_descriptor* cfg = nullptr;
        if (libusb_get_active_config_descriptor(dev, &cfg) != 0 || !cfg) return types;
        if (cfg->bNumInterfaces > 0 && cfg->interface[0].num_altsetting > 0) {
            const libusb_interface_descriptor& alt = cfg->interface[0].altsetting[0];
            for (int e = 0; e < alt.bNumEndpoints; e++)
                types[alt.endpoint[e].bEndpointAddress] = alt.endpoint[e].bmAttributes & 0x3;
        }
        libusb_free_config_descriptor(cfg);
        return types;
    }
    struct Entry {
        libusb_device* dev;
        Device_Ids ids;
        uint8_t bus, address;
    };
    std::vector<Entry> devices_;
    std::string error_;
    bool busy_ = false;
    std::string summary_;
};

class Libusb_Backend : public USB_Backend {
  public:
    const char* name() const override { return "libusb"; }
    std::unique_ptr<Device_Enumeration> enumerate(Interface_Class cls) override {
        return std::make_unique<Libusb_Enumeration>(cls);
    }
};

}  // namespace

USB_Backend* libusb_backend() {
    static Libusb_Backend b;
    return &b;
}

}  // namespace USB

#else

namespace USB {
USB_Backend* libusb_backend() {
    return nullptr;
}
}  // namespace USB

#endif
