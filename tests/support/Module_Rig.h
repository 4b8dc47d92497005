// A connection bound to one virtual module in a scratch working directory,
// with a function log, for testing hardware-model components alone.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "log/MY_LOG.h"
#include "sim/Virtual_Module.h"
#include "support/Test_Support.h"
#include "usb/UIDC2.h"

namespace zevra_test {

using Packet = std::vector<uint8_t>;

// "CA 17 2B 05 00": upper-case bytes separated by one blank.
std::string hex(const Packet& p);
std::string hex(const uint8_t* p, size_t n);

class Module_Rig {
  public:
    // entry as for the virtual module ("AWG_KE:7"); binds by product id and
    // serial number and forgets the discovery traffic.
    explicit Module_Rig(const char* entry = "AWG_KE:7", uint32_t pid = 0x100, uint32_t sn = 7);
    ~Module_Rig();

    Sim::Virtual_Module& module() { return *module_; }
    template <class T>
    T& sim() {
        return module_->state<T>();
    }

    // Transfers the module received since construction or the last clear.
    std::vector<Packet> ep1() const;
    std::vector<Packet> ep2() const;
    std::vector<std::string> ep1_hex() const;
    void clear() { module_->clear_received(); }

    // Everything the function log wrote so far.
    std::string log_text() const;

    Scratch_Dir dir;
    USB::UIDC2 usb;
    MOL::MY_LOG log;

  private:
    Sim::Virtual_Module* module_ = nullptr;
};

}  // namespace zevra_test
