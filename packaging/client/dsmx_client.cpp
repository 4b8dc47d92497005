// Binds the DSM module with serial number 3 and prints its name and clock.
#include <zevra/DSMX.h>
#include <zevra/Sim_Config.h>

#include <cstdio>

int main() {
    MOL::DSM::DSMX dsm;
    dsm.ini(3);
    dsm.set_Clock_Frequency(1e9);
    std::printf("%s SN 3 clock %.0f%s\n", dsm.get_module_name_string().c_str(),
                dsm.get_Clock_Frequency(), Sim::active() ? " (virtual)" : "");
}
