// The parts of `zevra demo` that look inside the virtual module: which
// module the demo drives, the comparison of its SRAMs with the image the
// host computes from the generator, and the waveform rebuilt from its
// memory. Also the example definition built into the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace MOL {
namespace AWG {
class AWG_API;
}

// The example definition file the demo loads (examples/sine_markers.wfa,
// built into the program).
extern const char* const DEMO_EXAMPLE_NAME;
extern const char* const DEMO_EXAMPLE_TEXT;

// Puts the default bus (AWG_KE:7) on when ZEVRA_SIM names none, and finds
// the demo's module: the first one of the bus, which must be an AWG. False
// with the reason (usage true when ZEVRA_SIM itself was refused).
bool demo_module(uint32_t& sn, std::string& model, std::string& why, bool& usage);

struct Demo_Memory {
    size_t compared = 0, differ = 0;
    uint32_t streams = 0, addresses = 0;
};

// Compares what the virtual module's SRAMs hold with the host's image of
// the download (SRAMs a one-channel download leaves alone are not compared).
// False when the API object holds no AWG device.
bool demo_compare(AWG::AWG_API& api, Demo_Memory& out);

// Writes the samples and marker windows rebuilt from the module's memory as
// SVG. 0 when written (samples set), 1 when the file cannot be written, 2
// when the model does not pack with six words (no rebuild).
int demo_plot(AWG::AWG_API& api, const std::string& path, const std::string& title,
              uint64_t& samples);

}  // namespace MOL
