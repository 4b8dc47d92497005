/*
 * Presents the virtual bus through the USB backend interfaces, so callers enumerate, open and
 * transfer as with any other backend. An enumeration takes a snapshot of the attached modules,
 * open turns one of them into a handle, and the handle passes transfers to the wire functions.
 * Handles and enumerations share ownership of the modules, so a module dropped from the bus stays
 * valid memory for them, and attachment is checked again at open and at each transfer.
 */
#include "sim/Sim_Backend.h"

#include <vector>

#include "sim/Sim.h"
#include "sim/Sim_Fault.h"

namespace Sim {

namespace {

// An open virtual device. It dies when its module leaves the bus (detach,
// re-enumeration, reset): every later transfer fails with NO_DEVICE.
class Sim_Handle : public USB::Device_Handle {
  public:
    // generation_ has to read through m_, since m is already moved from; this works because m_ is
    // declared before it.
    explicit Sim_Handle(std::shared_ptr<Virtual_Module> m)
        : m_(std::move(m)), generation_(m_->generation()) {}

    int write_endpoint(uint8_t endpoint, const uint8_t* data, size_t n, unsigned) override {
        if (!alive()) return USB::TRANSFER_NO_DEVICE;
        return after(endpoint, wire_out(*m_, endpoint, data, n, &arrived_));
    }
    int read_endpoint(uint8_t endpoint, uint8_t* data, size_t n, unsigned) override {
        if (!alive()) return USB::TRANSFER_NO_DEVICE;
        return after(endpoint, wire_in(*m_, endpoint, data, n, &arrived_));
    }
    // Does not pass through after(), so a stall here clears no endpoint.
    int control(const USB::Control_Setup& s, uint8_t* data, unsigned) override {
        arrived_ = 0;
        if (!alive()) return USB::TRANSFER_NO_DEVICE;
        return wire_control(*m_, s, data, &arrived_);
    }
    size_t arrived_before_failure() const override { return arrived_; }

  private:
    // Also zeroes arrived_, so a refused transfer never reports the byte count of the one before
    // it. The generation test catches a module that left and came back: it is attached again, but
    // not for this handle.
    bool alive() {
        arrived_ = 0;
        return m_->attached() && m_->generation() == generation_;
    }
    // A halted endpoint is cleared at once, as the libusb backend does, so
    // a stall costs the one transfer it hit.
    int after(uint8_t endpoint, int result) {
        // Attachment is tested again because the transfer itself may have taken the module off the
        // bus.
        if (result == USB::TRANSFER_PIPE && m_->attached()) clear_halt(*m_, endpoint);
        return result;
    }
    std::shared_ptr<Virtual_Module> m_;
    uint32_t generation_;
    size_t arrived_ = 0;
};

class Sim_Enumeration : public USB::Device_Enumeration {
  public:
    explicit Sim_Enumeration(USB::Interface_Class cls) {
        // Runs for detached modules too and finishes before the snapshot below, so a hook that
        // changes which modules are attached still affects this enumeration.
        for (auto& m : all_modules()) run_on_enumerate(*m);
        for (auto& m : attached_modules()) {
            // The generic class lists only modules with the Cypress vendor id; other classes list
            // every attached module.
            if (cls == USB::Interface_Class::generic && m->identity().vid != USB::CYPRESS_VID)
                continue;
            modules_.push_back(m);
        }
    }
    int count() const override { return static_cast<int>(modules_.size()); }
    USB::Device_Ids ids(int index) const override {
        if (index < 0 || index >= count()) return {};
        return {modules_[index]->identity().vid, modules_[index]->identity().pid};
    }
    std::unique_ptr<USB::Device_Handle> open(int index) override {
        error_.clear();
        // A bad index returns nullptr with an empty error text, unlike a module that has left.
        if (index < 0 || index >= count()) return nullptr;
        if (!modules_[index]->attached()) {
            error_ = "virtual module left the bus";
            return nullptr;
        }
        return std::make_unique<Sim_Handle>(modules_[index]);
    }
    const std::string& last_error() const override { return error_; }
    std::string summary() const override {
        std::string s = "virtual bus: " + std::to_string(modules_.size()) + " modules";
        if (!last_error_env().empty()) s += " (" + last_error_env() + ")";
        return s;
    }

  private:
    // The Sim:: is needed: a plain last_error() would name the member of this class.
    static const std::string& last_error_env() { return Sim::last_error(); }
    std::vector<std::shared_ptr<Virtual_Module>> modules_;
    std::string error_;
};

class Sim_Bus_Backend : public USB::USB_Backend {
  public:
    const char* name() const override { return "virtual"; }
    std::unique_ptr<USB::Device_Enumeration> enumerate(USB::Interface_Class cls) override {
        return std::make_unique<Sim_Enumeration>(cls);
    }
};

}  // namespace

USB::USB_Backend& backend() {
    static Sim_Bus_Backend b;
    return b;
}

}  // namespace Sim
