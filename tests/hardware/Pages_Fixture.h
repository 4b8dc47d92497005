// A user-page manager with its sibling components, bound to a virtual module.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "hardware/FW_ASIC.h"
#include "hardware/Module.h"
#include "hardware/Module_FPGA.h"
#include "hardware/SRAM_PORT.h"
#include "hardware/uPage_Manager.h"
#include "sim/Sim_FPGA.h"
#include "sim/Sim_SRAM.h"
#include "support/Module_Rig.h"

namespace pages_test {

using Bytes = std::vector<uint8_t>;
using Words = std::vector<uint32_t>;

// The components share one rig: usb and log are references into it, and the later members are
// built from them. C++ initialises members in declaration order, so rig has to stay first, fpga
// has to come before module, and mgr has to come last because it takes sram, asic, fpga and
// module.
class Pages : public ::testing::Test {
  protected:
    Sim::Sim_SRAM& sram_model() { return rig.sim<Sim::Sim_SRAM>(); }
    std::vector<Bytes> ep1() const { return rig.ep1(); }
    std::vector<Bytes> ep2() const { return rig.ep2(); }

    zevra_test::Module_Rig rig;
    USB::UIDC2& usb = rig.usb;
    MOL::MY_LOG& log = rig.log;
    Sim::Virtual_Module* vm = &rig.module();
    MOL::Module_FPGA fpga{usb, log};
    MOL::SRAM_PORT sram{usb};
    MOL::FW_ASIC asic{usb};
    MOL::Module module{usb, log, fpga};
    MOL::uPage_Manager mgr{usb, log, sram, asic, fpga, module};
};

}  // namespace pages_test
