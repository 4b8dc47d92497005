// Debug dumps and the plain reports of the hardware-model components.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "hardware/Common_ENV.h"
#include "hardware/FW_ASIC.h"
#include "hardware/Module_Debug.h"
#include "hardware/Module_EPROM.h"
#include "hardware/Module_FPGA.h"
#include "hardware/Module_USB_CPU.h"
#include "log/MY_LOG.h"
#include "support/Module_Rig.h"

using zevra_test::Module_Rig;

namespace {

std::string dump_of(const std::function<void(FILE*)>& dump) {
    char* buf = nullptr;
    size_t len = 0;
    FILE* f = open_memstream(&buf, &len);
    dump(f);
    std::fclose(f);
    std::string s(buf, len);
    std::free(buf);
    return s;
}

std::string hex_of(const uint8_t* b, size_t n) {
    return dump_of([&](FILE* f) { MOL::print_hex_to(f, b, n); });
}

}  // namespace

TEST(Hardware_Dumps, SectionsAndEntries) {
    Module_Rig rig;
    MOL::Module_FPGA fpga(rig.usb, rig.log);
    fpga.is_fpga_exist = true;
    fpga.version_fpga = 1;
    fpga.sfr[3] = 0xAB;
    fpga.hsr[4] = 0xCD;
    MOL::FW_ASIC asic(rig.usb);
    asic.set_reg2(0x33);
    asic.div(9);
    asic.ke(true);
    MOL::Module_EPROM eprom(rig.usb, rig.log);
    eprom.set_eprom_id_model("KE");
    eprom.set_eprom_id_year(2010);
    const uint8_t conf[8] = {1, 0x22, 3, 4, 5, 6, 7, 0xF0};
    eprom.set_eprom_id_configuration(conf);
    MOL::Module_USB_CPU cpu(rig.usb, rig.log, fpga);
    MOL::Module_Debug debug(rig.usb, rig.log);
    MOL::Common_ENV env;
    char cwd[1024];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);

    struct Dump_Case {
        const char* name;
        std::function<void(FILE*)> dump;
        std::vector<std::string> parts;  // in order
    };
    const Dump_Case cases[] = {
        {"Module_FPGA",
         [&](FILE* f) { fpga.debugdump(f); },
         {"Module_FPGA::\n", "\t                    version_fpga        1 (         1)\n",
          "\t                   is_fpga_exist     true\n",
          "\t                        CPU_FREQ    4.800000e+01\n",
          hex_of(fpga.sfr, 64) + hex_of(fpga.hsr, 64), "End of Module_FPGA\n\n"}},
        {"FW_ASIC",
         [&](FILE* f) { asic.debugdump(f); },
         {"FW_ASIC::\n", "\t                            REG0        8 (         8)\n",
          "\t                            REG2       33 (        51)\n",
          "\t                              WR        9 (         9)\n",
          "\t                              KE     true\n", "End of FW_ASIC\n\n"}},
        {"Module_EPROM",
         [&](FILE* f) { eprom.debugdump(f); },
         {"Module_EPROM::\n", "\t                  eprom_id_exist    false\n",
          "\t                  eprom_id_model KE\n",
          "\t                   eprom_id_year      7da (      2010)\n",
          "\t          eprom_id_configuration  1 22  3  4  5  6  7 F0 \n",
          "End of Module_EPROM\n\n"}},
        {"Module_USB_CPU",
         [&](FILE* f) { cpu.debugdump(f); },
         {"Module_USB_CPU::\nEnd of Module_USB_CPU\n\n"}},
        {"Module_Debug",
         [&](FILE* f) { debug.debugdump(f); },
         {"Module_Debug::\nEnd of Module_Debug\n\n"}},
        {"Common_ENV",
         [&](FILE* f) { env.debugdump(f); },
         {"Common_ENV::\n", std::string("\t                  program_folder ") + cwd + "\n",
          "End of Common_ENV\n\n"}},
    };
    for (const Dump_Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = dump_of(c.dump);
        size_t at = 0;
        for (const std::string& part : c.parts) {
            size_t found = text.find(part, at);
            ASSERT_NE(found, std::string::npos) << part << "\nin\n" << text;
            at = found + part.size();
        }
        EXPECT_EQ(at, text.size());
    }
    EXPECT_EQ(rig.ep1().size(), 3u);  // only the three ASIC commands above
}

TEST(Hardware_Dumps, SfrMapReportFromTheCopy) {
    Module_Rig rig;
    MOL::Module_FPGA fpga(rig.usb, rig.log);
    for (int i = 0; i < 64; ++i) fpga.fpga_sfr_set(i, 0x20 + i);
    fpga.fpga_sfr_map_report();
    EXPECT_EQ(rig.log_text(), "Reporting SFR ...\n" + hex_of(fpga.sfr, 64));
    EXPECT_TRUE(rig.ep1().empty());
}
