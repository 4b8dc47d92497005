#include "sim/Sim_Backend.h"

#include <cstring>
#include <vector>

#include "sim/Sim.h"

namespace Sim {

namespace {

// An open virtual device. It dies when its module leaves the bus (detach,
// re-enumeration, reset): every later transfer fails with NO_DEVICE.
class Sim_Handle : public USB::Device_Handle {
public:
    explicit Sim_Handle(std::shared_ptr<Virtual_Module> m) : m_(std::move(m)), generation_(m_->generation()) {}

    int write_endpoint(uint8_t endpoint, const uint8_t* data, size_t n, unsigned) override {
        if (!alive()) return USB::TRANSFER_NO_DEVICE;
        Received r{endpoint == 0x02 ? Received::EP2 : Received::EP1, std::vector<uint8_t>(data, data + n), {}};
        m_->record(std::move(r));
        if (endpoint == 0x02)
            dispatch_ep2(*m_, data, n);
        else
            dispatch_ep1(*m_, data, n);
        return static_cast<int>(n);
    }
    int read_endpoint(uint8_t, uint8_t* data, size_t n, unsigned) override {
        if (!alive()) return USB::TRANSFER_NO_DEVICE;
        uint8_t reply[Virtual_Module::REPLY_SIZE];
        m_->take_reply(reply);
        size_t k = n < sizeof reply ? n : sizeof reply;
        std::memcpy(data, reply, k);
        return static_cast<int>(k);
    }
    int control(const USB::Control_Setup& s, uint8_t* data, unsigned) override {
        if (!alive()) return USB::TRANSFER_NO_DEVICE;
        const bool in = (s.request_type & 0x80) != 0;
        Received r{Received::CONTROL, in ? std::vector<uint8_t>() : std::vector<uint8_t>(data, data + s.length), s};
        m_->record(std::move(r));
        if (in) std::memset(data, 0, s.length);
        return dispatch_control(*m_, s, data);
    }

private:
    bool alive() const { return m_->attached() && m_->generation() == generation_; }
    std::shared_ptr<Virtual_Module> m_;
    uint32_t generation_;
};

class Sim_Enumeration : public USB::Device_Enumeration {
public:
    explicit Sim_Enumeration(USB::Interface_Class cls) {
        for (auto& m : all_modules()) run_on_enumerate(*m);
        for (auto& m : attached_modules()) {
            if (cls == USB::Interface_Class::generic && m->identity().vid != USB::CYPRESS_VID) continue;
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
