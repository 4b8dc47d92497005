// The operations the emulated-usbfs tests run: through the zevra program
// (on the virtual backend with ZEVRA_SIM, or through the rig over libusb) and
// the same in this process on the virtual backend; and what a module holds
// afterwards.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Sim {
class Virtual_Module;
}

namespace zevra_test {

inline constexpr const char* ZEVRA = ZEVRA_BINARY_DIR "/zevra";
inline constexpr const char* EXAMPLE = ZEVRA_SOURCE_DIR "/examples/sine_markers.wfa";

// The zevra program on the virtual backend (ZEVRA_SIM=entries), input on its
// standard input, trace to the file (none when empty); output and status.
struct Sim_Run {
    int status = -1;
    std::string out;
};
Sim_Run run_virtual(const std::string& entries, const std::vector<std::string>& args,
                    const std::string& input, const std::string& trace);

// What a module holds: every SRAM (both halves of the two-pass models), the
// DSM banks, the controller's RAM and boot memory.
struct Held {
    std::vector<std::vector<uint32_t>> words;
    std::vector<uint8_t> ram, boot;
    bool operator==(const Held& o) const {
        return words == o.words && ram == o.ram && boot == o.boot;
    }
};
Held held(Sim::Virtual_Module& m);
std::vector<Held> held_all();

// In this process, on the virtual bus configured now:
// a shell session of zevra shell FAMILY SN with these lines;
void shell_replay(const std::string& family, int32_t sn, const std::string& input);
// zevra download EXAMPLE awg SN; with check, the module must then hold the
// image the host computed (gtest failures otherwise);
void download_replay(int32_t sn, bool check = true);
// zevra firmware load awg.hex --sn SN (PID 0100); true when the module came back.
bool firmware_replay(uint32_t sn);
// The files firmware_replay and zevra firmware load use, in the working directory.
void write_firmware_files();

}  // namespace zevra_test
