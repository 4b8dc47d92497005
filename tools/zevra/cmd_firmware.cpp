// zevra firmware: load Intel HEX firmware into a module's RAM (through the
// loader "downloader.hex" in the current directory) and print the
// information block of a boot-memory image.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Cli_Command.h"
#include "firmware/FW_Info.h"
#include "firmware/FW_Installer.h"
#include "log/MY_LOG.h"
#include "usb/USB_IDC.h"

namespace zevra_cli {
namespace {

bool parse_number(const std::string& text, unsigned long max, uint32_t* out) {
    if (text.empty()) return false;
    char* end = nullptr;
    unsigned long v = std::strtoul(text.c_str(), &end, 0);
    if (!end || *end || v > max) return false;
    *out = static_cast<uint32_t>(v);
    return true;
}

void print_bytes(const char* label, const uint8_t* b, int n) {
    std::printf("%-13s", label);
    for (int k = 0; k < n; ++k) std::printf(" %02X", b[k]);
    std::printf("\n");
}

int firmware_info(const std::string& image) {
    MOL::FW_Info info;
    info.get_info(image.c_str());
    if (!info.image_path) {
        std::fprintf(stderr, "zevra firmware info: %s: %s\n", info.info_text1, image.c_str());
        return 1;
    }
    auto text = [](const char* t) { return t ? t : ""; };
    std::printf("image        %s\n", text(info.image_path));
    std::printf("info_text1   %s\n", text(info.info_text1));
    std::printf("info_text2   %s\n", text(info.info_text2));
    std::printf("info_numbers %d %d %d %d\n", info.info_numbers[0], info.info_numbers[1], info.info_numbers[2],
                info.info_numbers[3]);
    std::printf("dev_name     %s\n", text(info.dev_name));
    std::printf("dev_alias    %s\n", text(info.dev_alias));
    print_bytes("dev_bytes", info.dev_bytes, 4);
    std::printf("serial       %d\n", info.dev_bytes[3]);
    std::printf("maker_text   %s\n", text(info.maker_text));
    print_bytes("tail_bytes", info.tail_bytes, 5);
    return 0;
}

int firmware_load(const std::vector<std::string>& args) {
    std::string file;
    uint32_t sn = 0, pid = 0x100;
    bool have_sn = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        if ((a == "--sn" || a == "--pid") && i + 1 < args.size()) {
            bool ok = a == "--sn" ? (have_sn = parse_number(args[++i], 255, &sn))
                                  : parse_number(args[++i], 0xFFFF, &pid);
            if (!ok) {
                std::fprintf(stderr, "zevra firmware load: bad value for %s: %s\n", a.c_str(), args[i].c_str());
                return 2;
            }
        } else if (file.empty() && a.compare(0, 2, "--") != 0) {
            file = a;
        } else {
            std::fprintf(stderr, "zevra firmware load: unexpected argument %s\n", a.c_str());
            return 2;
        }
    }
    if (file.empty() || !have_sn) {
        std::fprintf(stderr, "usage: zevra firmware load FILE.hex --sn N [--pid P]\n");
        return 2;
    }
    USB::USB_IDC device;
    device.ini_sn(pid, sn);
    MOL::MY_LOG log;
    log.ini("zevra_firmware");
    MOL::FW_Installer installer;
    bool back = installer.load_hex(device, log, pid, sn, file.c_str());
    if (!back) {
        std::printf("firmware load failed: module PID %04X SN %u (see %s and zevra_firmware.log)\n",
                    pid, sn, MOL::FW_Installer::LOG_NAME);
        return 1;
    }
    std::printf("firmware loaded: PID %04X SN %u, device %s, firmware %s V%u.%u\n", pid, sn,
                device.di.name.c_str(), device.fw_name.c_str(), device.fw_ver,
                device.fw_subver);
    return 0;
}

int cmd_firmware(const std::vector<std::string>& args) {
    if (!args.empty() && args[0] == "info" && args.size() == 2) return firmware_info(args[1]);
    if (!args.empty() && args[0] == "load") return firmware_load(args);
    std::fprintf(stderr,
                 "usage: zevra firmware load FILE.hex --sn N [--pid P]\n"
                 "       zevra firmware info IMAGE\n");
    return 2;
}

ZEVRA_CLI_COMMAND("firmware", "load FILE.hex --sn N [--pid P] | info IMAGE",
                  "load RAM firmware into a module / print an image's information block", cmd_firmware);

}  // namespace
}  // namespace zevra_cli
