// Binds the AWG module with serial number 7, arms it and prints its status.
#include <zevra/AWG_API.h>
#include <zevra/Sim_Config.h>

#include <cstdio>

int main() {
    MOL::AWG::AWG_API awg;
    awg.ini(7);
    awg.arm();
    std::printf("%s SN 7 status 0x%02X%s\n", awg.get_module_name_string().c_str(),
                static_cast<unsigned>(awg.get_status()), Sim::active() ? " (virtual)" : "");
}
