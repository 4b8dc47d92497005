// A test device bound to one virtual module, with its function log in a
// scratch working directory.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sim/Sim.h"
#include "support/Core_Test_Device.h"
#include "support/Core_Wire.h"
#include "support/Test_Support.h"

namespace zevra_test {

// Binds a fresh recording device to one virtual module before each test and releases both
// afterwards. A test may call bind again for another module, then drives dev and compares wire(),
// log_text() or dev->calls. clear() empties all three records between steps.
class Core_Fixture : public ::testing::Test {
  protected:
    static constexpr const char* FUNCTION_LOG = "core_function";

    void SetUp() override { bind("AWG_KB:5", 5); }
    void TearDown() override {
        dev.reset();
        Sim::reset();
    }

    void bind(const std::string& entry, uint32_t sn) {
        // The old device goes first, while the bus its usb connection was bound to still stands.
        dev.reset();
        Sim::reset();
        ASSERT_TRUE(Sim::configure(entry));
        dev = std::make_unique<Core_Test_Device>();
        dev->log.ini(FUNCTION_LOG);
        dev->device_ini(sn);
        ASSERT_TRUE(dev->usb.is_device_exist());
        dev->fpga.is_fpga_exist = true;
        vm = Sim::find(sn);
        ASSERT_NE(vm, nullptr);
        // Drops what binding itself recorded, such as the device_ini call, so a test sees only its
        // own.
        vm->clear_received();
        dev->calls.clear();
        dev->log.log_purge();
    }

    std::vector<std::string> wire() const { return ep1_packets(*vm); }
    std::string log_text() const { return read_file(std::string(FUNCTION_LOG) + ".log"); }
    void clear() {
        vm->clear_received();
        dev->log.log_purge();
        dev->calls.clear();
    }

    Scratch_Dir dir;
    std::unique_ptr<Core_Test_Device> dev;
    Sim::Virtual_Module* vm = nullptr;
};

// Lines of text in order.
inline bool contains_in_order(const std::string& text, const std::vector<std::string>& parts) {
    size_t at = 0;
    for (const std::string& p : parts) {
        size_t f = text.find(p, at);
        if (f == std::string::npos) return false;
        // Resuming behind the match bars overlap: "ab" then "b" is not found in "ab".
        at = f + p.size();
    }
    return true;
}

}  // namespace zevra_test
