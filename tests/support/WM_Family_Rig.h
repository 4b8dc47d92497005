// A WM or FHM device object bound to one virtual module in a scratch
// working directory, with an FPGA, ready for its family operations.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "sim/Sim.h"
#include "sim/Virtual_Module.h"
#include "support/Core_Wire.h"
#include "support/Test_Support.h"

namespace zevra_test {

template <class Device>
class WM_Family_Rig {
  public:
    WM_Family_Rig(const std::string& entry, uint32_t sn, bool with_fpga = true) {
        Sim::reset();
        Sim::configure(entry);
        dev = std::make_unique<Device>();
        dev->device_ini(sn);
        dev->fpga.is_fpga_exist = with_fpga;
        dev->common.version_asic = 0;
        vm = Sim::find(sn);
        clear();
    }
    ~WM_Family_Rig() {
        dev.reset();
        Sim::reset();
    }

    template <class T>
    T& sim() {
        return vm->state<T>();
    }
    void clear() {
        if (vm) vm->clear_received();
        dev->log.log_purge();
    }
    std::vector<std::string> ep1() const {
        return vm ? ep1_packets(*vm) : std::vector<std::string>{};
    }
    // EP1 packets that begin with prefix ("CA 17 0E").
    std::vector<std::string> ep1_starting(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const std::string& p : ep1())
            if (p.compare(0, prefix.size(), prefix) == 0) out.push_back(p);
        return out;
    }
    std::vector<std::vector<uint8_t>> ep2() const {
        std::vector<std::vector<uint8_t>> out;
        if (!vm) return out;
        for (const Sim::Received& r : vm->received())
            if (r.kind == Sim::Received::EP2) out.push_back(r.data);
        return out;
    }
    std::string log_text() const { return read_file(dev->log.name() + ".log"); }

    Scratch_Dir dir;
    std::unique_ptr<Device> dev;
    Sim::Virtual_Module* vm = nullptr;
};

// Number of times text occurs in s.
inline size_t occurrences(const std::string& s, const std::string& text) {
    size_t n = 0;
    for (size_t at = s.find(text); at != std::string::npos; at = s.find(text, at + text.size()))
        ++n;
    return n;
}

}  // namespace zevra_test
