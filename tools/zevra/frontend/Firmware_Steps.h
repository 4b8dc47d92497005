// The firmware steps of `zevra firmware`: the information block of a
// boot-memory image as text, and a RAM firmware load through the installer
// (the loader "downloader.hex" in the working directory first).
#pragma once

#include <cstdint>
#include <string>

namespace MOL {

// The lines "image ...", "info_text1 ...", ... of the image's information
// block. False, with the block reader's message, when it cannot be read.
bool firmware_info_text(const std::string& image, std::string& text, std::string& why);

struct Firmware_Loaded {
    std::string device_name, firmware_name;
    uint32_t firmware_version = 0, firmware_subversion = 0;
    std::string stopped;  // a signal stopped the load: what it left in the module
};

class Stop_Signals;

// Loads file into the RAM of the module (pid, sn); its logs (the installer's
// and "zevra_firmware") go to the log folder. The installer's progress lines
// on standard output are left out when quiet. False when the installer
// refused or failed. With signals, a signal stops the load after the current
// transfer: false, out.stopped says what the module holds, and the
// "zevra_firmware" log says it too.
bool firmware_load(uint32_t pid, uint32_t sn, const std::string& file, bool quiet,
                   Firmware_Loaded& out, const Stop_Signals* signals = nullptr);
const char* firmware_log_name();

}  // namespace MOL
