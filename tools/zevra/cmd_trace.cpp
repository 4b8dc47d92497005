// zevra trace convert IN OUT: a text traffic trace (ZEVRA_TRACE=file.txt) as
// a pcapng capture for Wireshark and tshark.
#include <cstdio>
#include <string>
#include <vector>

#include "Cli_Command.h"
#include "usb/USB_Pcapng.h"

namespace zevra_cli {
namespace {

int cmd_trace(const std::vector<std::string>& args) {
    if (args.size() != 3 || args[0] != "convert") {
        std::fprintf(stderr, "usage: zevra trace convert IN.txt OUT.pcapng\n");
        return 2;
    }
    std::string why;
    if (!USB::trace_convert_text_to_pcapng(args[1], args[2], why)) {
        std::fprintf(stderr, "zevra trace: %s\n", why.c_str());
        return 1;
    }
    return 0;
}

ZEVRA_CLI_COMMAND("trace", "convert IN.txt OUT.pcapng", "convert a text traffic trace into a pcapng capture",
                  cmd_trace);

}  // namespace
}  // namespace zevra_cli
