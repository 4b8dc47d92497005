// A device class for the device-core and interpreter tests: the seven device
// operations record their calls instead of driving a family engine, and
// device_ini binds by serial number as the families do.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "interpreter/MOL_Common_Parser.h"

namespace zevra_test {

class Core_Test_Device : public MOL::MOL_Common_Parser {
  public:
    static constexpr uint32_t DEFAULT_PID = 0x100;

    void dump_data() override { calls.push_back("dump_data"); }
    void dump_data_gpio_wf(const char* file) override {
        calls.push_back(std::string("dump_data_gpio_wf ") + (file ? file : ""));
    }
    void dump_data_aux() override { calls.push_back("dump_data_aux"); }
    void dump_data_aux(uint32_t delay, uint32_t length) override {
        calls.push_back("dump_data_aux " + std::to_string(delay) + " " + std::to_string(length));
    }
    void device_ini(uint32_t sn) override { device_ini(DEFAULT_PID, sn); }
    void device_ini(uint32_t pid_, uint32_t sn) override {
        calls.push_back("device_ini " + std::to_string(pid_) + " " + std::to_string(sn));
        pid = pid_;
        usb.ini_sn(pid_, sn);
        module_0.sn = sn;
    }
    void fw_data() override { calls.push_back("fw_data"); }

    std::vector<std::string> calls;
};

}  // namespace zevra_test
