// zevra list: one line per module with a Zevra vendor id, in bus order, and
// one per unprogrammed FX2.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "Cli_Command.h"
#include "sim/Sim.h"
#include "usb/USB_Group.h"

namespace zevra_cli {
namespace {

// The family of a module, from its product id and device category: the API
// class (and `zevra shell` family) that drives it.
struct Family_Row {
    uint16_t pid;
    int cat;  // -1: any category
    const char* family;
};
constexpr Family_Row FAMILY_ROWS[] = {
    {0x0100, -1, "awg"}, {0x0101, 3, "dsm"}, {0x0101, 5, "dst"}, {0x0101, 4, "dsm2"},
    {0x0101, 6, "syn"},  {0x0002, -1, "wm"}, {0x0004, -1, "fhm"},
};

const char* family_of(uint16_t pid, uint32_t cat) {
    for (const Family_Row& r : FAMILY_ROWS)
        if (r.pid == pid && (r.cat < 0 || static_cast<uint32_t>(r.cat) == cat)) return r.family;
    return "unknown";
}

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
        std::printf("PID %04X SN %u %s cat %u subcat %u aux %u family %s (VID %04X%s)\n", e.pid, e.info.sn,
                    e.info.name.empty() ? "-" : e.info.name.c_str(), e.info.cat, e.info.subcat, e.info.aux,
                    family_of(e.pid, e.info.cat), e.vid, e.opened ? "" : ", not opened");
    }
    return 0;
}

ZEVRA_CLI_COMMAND("list", "", "list the attached modules (ZEVRA_SIM selects virtual ones)", cmd_list);

}  // namespace
}  // namespace zevra_cli
