// zevra firmware: load Intel HEX firmware into a module's RAM (through the
// loader "downloader.hex" in the current directory) and print the
// information block of a boot-memory image.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Cli_Command.h"
#include "frontend/Cli_Steps.h"
#include "firmware/FW_Info.h"
#include "firmware/FW_Installer.h"
#include "log/MY_LOG.h"
#include "usb/USB_IDC.h"

namespace zevra_cli {
namespace {

void print_bytes(const char* label, const uint8_t* b, int n) {
    std::printf("%-13s", label);
    for (int k = 0; k < n; ++k) std::printf(" %02X", b[k]);
    std::printf("\n");
}

int firmware_info(const std::string& image) {
    // A missing image is the information block's own message; a directory
    // or an unreadable file is refused here.
    std::error_code ec;
    if (std::filesystem::exists(image, ec) && !input_file_ok("zevra firmware info", image, "firmware image"))
        return 1;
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

struct Load_Options {
    std::string file;
    std::string sn;
    uint32_t pid = 0x100;
    std::string log_dir;
};

int firmware_load(const Load_Options& o) {
    const char* cmd = "zevra firmware load";
    if (!input_file_ok(cmd, o.file, "Intel HEX file")) return 1;
    const uint32_t sn = static_cast<uint32_t>(std::strtoul(o.sn.c_str(), nullptr, 0));
    const uint32_t pid = o.pid;
    const std::string& file = o.file;
    std::string logs, why;
    if (!MOL::use_log_folder(o.log_dir, logs, why)) {
        error(cmd, why);
        return 1;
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

void setup_firmware(CLI::App& app) {
    describe(app, {"zevra firmware load fw.hex --sn 7", "zevra firmware info device_tmp.iic"});

    CLI::App* info = app.add_subcommand("info", "print the information block of a boot-memory image");
    auto image = std::make_shared<std::string>();
    info->add_option("IMAGE", *image, "firmware image (device_tmp.iic)")->required()->type_name("FILE");
    describe(*info, {"zevra firmware info device_tmp.iic"});
    set_action(*info, [image] { return firmware_info(*image); });

    CLI::App* load = app.add_subcommand(
        "load", "load Intel HEX firmware into a module's RAM (through the loader downloader.hex in the working directory)");
    auto o = std::make_shared<Load_Options>();
    load->add_option("FILE", o->file, "Intel HEX file")->required()->type_name("FILE");
    load->add_option("--sn", o->sn, "serial number of the module (0 .. 255)")
        ->required()
        ->check(CLI::Validator(
            [](std::string& v) {
                char* end = nullptr;
                const long n = std::strtol(v.c_str(), &end, 0);
                return v.empty() || *end || n < 0 || n > 255 ? "bad serial number '" + v + "' (0 .. 255)"
                                                             : std::string();
            },
            "N"));
    load->add_option("--pid", o->pid, "USB product id of the module (default 0x100)")
        ->check(CLI::Range(0u, 0xFFFFu))
        ->type_name("P");
    add_log_dir(*load, o->log_dir);
    describe(*load, {"zevra firmware load fw.hex --sn 7", "ZEVRA_SIM='FX2:7>AWG_KE' zevra firmware load fw.hex --sn=7 --log-dir ."});
    set_action(*load, [o] { return firmware_load(*o); });
}

ZEVRA_CLI_COMMAND("firmware", "load RAM firmware into a module / print an image's information block", setup_firmware);

}  // namespace
}  // namespace zevra_cli
