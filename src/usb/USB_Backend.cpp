/*
 * Chooses who serves the next enumeration, with an empty bus as the last resort so that callers
 * get a backend without a null check.
 */
#include "usb/USB_Backend.h"

#include "sim/Sim.h"
#include "sim/Sim_Backend.h"

namespace USB {

namespace {

// The bus of a library built without libusb and with no virtual module.
class Empty_Enumeration : public Device_Enumeration {
  public:
    int count() const override { return 0; }
    Device_Ids ids(int) const override { return {}; }
    std::unique_ptr<Device_Handle> open(int) override { return nullptr; }
    const std::string& last_error() const override { return error_; }
    std::string summary() const override { return "no USB backend (built without libusb)"; }

  private:
    std::string error_;
};

class Empty_Backend : public USB_Backend {
  public:
    const char* name() const override { return "none"; }
    std::unique_ptr<Device_Enumeration> enumerate(Interface_Class) override {
        return std::make_unique<Empty_Enumeration>();
    }
};

}  // namespace

USB_Backend& active_backend() {
    // Asked afresh on each call, so a virtual module configured later serves the next enumeration,
    // while lists already taken stay with their backend.
    if (Sim::active()) return Sim::backend();
    if (USB_Backend* b = libusb_backend()) return *b;
    // Static, so the returned reference outlives the call.
    static Empty_Backend none;
    return none;
}

}  // namespace USB
