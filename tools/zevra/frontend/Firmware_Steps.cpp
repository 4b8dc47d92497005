#include "frontend/Firmware_Steps.h"
#include "frontend/Stop_Signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "firmware/FW_Info.h"
#include "firmware/FW_Installer.h"
#include "log/MY_LOG.h"
#include "usb/USB_IDC.h"

namespace MOL {

namespace {
// Pads the label to 13 characters, then adds a blank and two hex digits per byte: 0x01 and 0xA0
// end the line with " 01 A0". The small buffer is reused for each byte, as out already holds a
// copy of the label.
std::string bytes_line(const char* label, const uint8_t* b, int n) {
    char line[64];
    std::snprintf(line, sizeof line, "%-13s", label);
    std::string out = line;
    for (int k = 0; k < n; ++k) {
        std::snprintf(line, sizeof line, " %02X", b[k]);
        out += line;
    }
    return out + "\n";
}
}  // namespace

namespace {
// Reads the whole image into memory, binary zeros included. A file that cannot be opened gives an
// empty string and so counts as having no marker.
bool has_marker(const std::string& image) {
    std::ifstream in(image, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return bytes.find(FW_Info::MARKER) != std::string::npos;
}
}  // namespace

bool firmware_info_text(const std::string& image, std::string& text, std::string& why) {
    FW_Info info;
    info.get_info(image.c_str());
    if (!info.image_path) {
        why = std::string(info.info_text1 ? info.info_text1 : "cannot read") + ": " + image;
        return false;
    }
    // The record reads as zeros where an image has no block: refused instead.
    if (!has_marker(image)) {
        why = image + ": no information block (no \"" + FW_Info::MARKER + "\" marker in the image)";
        return false;
    }
    auto t = [](const char* s) { return std::string(s ? s : ""); };
    char numbers[96];
    std::snprintf(numbers, sizeof numbers, "info_numbers %d %d %d %d\n", info.info_numbers[0],
                  info.info_numbers[1], info.info_numbers[2], info.info_numbers[3]);
    text = "image        " + t(info.image_path) + "\n" + "info_text1   " + t(info.info_text1) +
           "\n" + "info_text2   " + t(info.info_text2) + "\n" + numbers + "dev_name     " +
           t(info.dev_name) + "\n" + "dev_alias    " + t(info.dev_alias) + "\n" +
           bytes_line("dev_bytes", info.dev_bytes, 4) + "serial       " +
           std::to_string(info.dev_bytes[3]) + "\n" + "maker_text   " + t(info.maker_text) + "\n" +
           bytes_line("tail_bytes", info.tail_bytes, 5);
    return true;
}

const char* firmware_log_name() {
    return FW_Installer::LOG_NAME;
}

namespace {
// Standard output goes nowhere while it lives.
class Silenced_Stdout {
  public:
    Silenced_Stdout() {
        // Text already buffered must reach the real output before the descriptor is switched. The
        // destructor flushes for the opposite reason: text printed while silenced must go to
        // /dev/null before the output returns.
        std::fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        // Without a saved copy the output could not be restored, so it is then left as it is.
        if (saved_ >= 0 && null >= 0) dup2(null, STDOUT_FILENO);
        if (null >= 0) close(null);
    }
    ~Silenced_Stdout() {
        std::fflush(stdout);
        if (saved_ >= 0) {
            dup2(saved_, STDOUT_FILENO);
            close(saved_);
        }
    }

  private:
    int saved_ = -1;
};
}  // namespace

bool firmware_load(uint32_t pid, uint32_t sn, const std::string& file, bool quiet,
                   Firmware_Loaded& out, const Stop_Signals* signals) {
    std::unique_ptr<Silenced_Stdout> silence;
    if (quiet) silence = std::make_unique<Silenced_Stdout>();
    USB::USB_IDC device;
    if (signals) device.watch = signals->watch();
    device.ini_sn(pid, sn);
    MY_LOG log;
    log.ini("zevra_firmware");
    FW_Installer installer;
    if (signals) installer.connection().watch = signals->watch();
    const bool loaded = installer.load_hex(device, log, pid, sn, file.c_str());
    if (signals && signals->stopped()) {
        out.stopped =
            "the firmware load did not finish: the module's microcontroller may hold part of the "
            "image and is not running it (load it again)";
        log.log_report(stop_text(*signals, out.stopped).c_str(), "zevra firmware load: %s\n");
        return false;
    }
    if (!loaded) return false;
    out.device_name = device.di.name;
    out.firmware_name = device.fw_name;
    out.firmware_version = device.fw_ver;
    out.firmware_subversion = device.fw_subver;
    return true;
}

}  // namespace MOL
