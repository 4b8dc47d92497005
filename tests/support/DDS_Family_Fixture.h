// A DDS-family device object (DSM_CLR, DSM2_CLR, SYN_CLR) bound to one
// virtual module in a scratch working directory, with the FPGA marked present
// as the family API's categorisation would.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "sim/Sim.h"
#include "sim/Virtual_Module.h"
#include "support/Core_Wire.h"
#include "support/Test_Support.h"

namespace zevra_test {

template <class Device>
class DDS_Family_Fixture : public ::testing::Test {
  protected:
    // function_log: the file name the device class's function log writes.
    void bind(const std::string& entry, uint32_t sn, const char* function_log, bool fpga = true) {
        dev.reset();
        Sim::reset();
        ASSERT_TRUE(Sim::configure(entry));
        log_file = function_log;
        dev = std::make_unique<Device>();
        dev->device_ini(sn);
        ASSERT_TRUE(dev->usb.is_device_exist());
        dev->fpga.is_fpga_exist = fpga;
        vm = Sim::find(sn);
        ASSERT_NE(vm, nullptr);
        clear();
    }
    void TearDown() override {
        dev.reset();
        Sim::reset();
    }

    void clear() {
        vm->clear_received();
        dev->log.log_purge();
    }
    std::vector<std::string> wire() const { return ep1_packets(*vm); }
    std::string log_text() const { return read_file(log_file); }
    // Runs one line through the front function and tells whether the family
    // logged it as caught (catch_prefix: the catch line up to the line).
    bool caught(const std::string& line, const std::string& catch_prefix) {
        dev->log.log_purge();
        dev->parser(line.c_str());
        return log_text().find(catch_prefix + line + " )\n") != std::string::npos;
    }
    // Endpoint-1 packets that begin with prefix ("CA 17 0A").
    std::vector<std::string> wire_starting(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const std::string& p : wire())
            if (p.compare(0, prefix.size(), prefix) == 0) out.push_back(p);
        return out;
    }

    Scratch_Dir dir;
    std::unique_ptr<Device> dev;
    Sim::Virtual_Module* vm = nullptr;
    std::string log_file;
};

}  // namespace zevra_test
