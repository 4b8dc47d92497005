// zevra list: one line per module with a Zevra vendor id, in bus order, and
// one per unprogrammed FX2.
#include <cstdio>
#include <string>
#include <vector>

#include "Cli_Command.h"
#include "sim/Sim.h"
#include "usb/USB_Group.h"

namespace zevra_cli {
namespace {

int cmd_list(const std::vector<std::string>&) {
    if (Sim::active() && !Sim::last_error().empty()) return 2;  // message already printed
    const std::vector<USB::Bus_Entry> bus = USB::list_bus();
    if (bus.empty()) {
        std::printf("No Zevra module found\n");
        return 0;
    }
    for (const USB::Bus_Entry& e : bus) {
        if (!USB::is_zevra_vid(e.vid)) {
            std::printf("FX2 %04X:%04X unprogrammed microcontroller\n", e.vid, e.pid);
            continue;
        }
        std::printf("PID %04X SN %u %s cat %u subcat %u aux %u (VID %04X%s)\n", e.pid, e.info.sn,
                    e.info.name.empty() ? "-" : e.info.name.c_str(), e.info.cat, e.info.subcat, e.info.aux, e.vid,
                    e.opened ? "" : ", not opened");
    }
    return 0;
}

ZEVRA_CLI_COMMAND("list", "", "list the attached modules (ZEVRA_SIM selects virtual ones)", cmd_list);

}  // namespace
}  // namespace zevra_cli
