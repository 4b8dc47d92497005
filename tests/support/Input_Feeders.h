// Drivers that push arbitrary bytes through every reader of outside input:
// the text file reader in its modes, the parameter-file lookup, waveform
// definition files, user-data files, signature files, EEPROM identity files,
// Intel HEX files, firmware images, virtual-module entries, command lines
// and module replies. Used by the fuzz targets (fuzz/) and by the
// deterministic robustness test (tests/robustness).
//
// Each feeder writes its input where the reader expects it (in the working
// directory), runs the reader and then checks only what must hold whatever
// the input: a text copied into a caller's buffer stays inside it, a count
// the reader reports matches what it stored. It returns "" when everything
// held, otherwise a description of the first broken property. Crashes, leaks
// and overruns are left to the sanitizers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zevra_test {

using Feeder = std::string (*)(const uint8_t* data, size_t size);

struct Named_Feeder {
    const char* name;
    Feeder feed;
};

// The first byte of the input selects options (modes, buffer sizes, channels)
// where a reader has them; the rest is the file or the text.
std::string feed_tp(const uint8_t* data, size_t size);
std::string feed_para_setup(const uint8_t* data, size_t size);
std::string feed_wf(const uint8_t* data, size_t size);
std::string feed_user_data(const uint8_t* data, size_t size);
std::string feed_signature(const uint8_t* data, size_t size);
std::string feed_eprom_id(const uint8_t* data, size_t size);
std::string feed_intel_hex(const uint8_t* data, size_t size);
std::string feed_fw_info(const uint8_t* data, size_t size);
std::string feed_sim_entries(const uint8_t* data, size_t size);
// Lines separated by '\n' handed to an AWG object bound to a virtual module.
std::string feed_command_lines(const uint8_t* data, size_t size);
// Lines handed to the DSM, DST, DSM2 and SYN device objects.
std::string feed_family_lines(const uint8_t* data, size_t size);
// The bytes become every endpoint-1 reply of a virtual module (64 at a time,
// wrapping) while an object runs the commands that answer: with selector
// bits 5-7 clear a fresh object binds under those replies too; otherwise a
// kept binding runs them.
std::string feed_module_replies(const uint8_t* data, size_t size);

// A text traffic trace: every line the reader takes reads the same once the
// text writer has written it back; `trace convert` converts exactly the
// traces whose every line is taken.
std::string feed_trace_text(const uint8_t* data, size_t size);
// Sample files (read_sample_file): selector bits 0-1 the kind (npy, csv,
// uda, an unknown one); the rest the file's bytes.
std::string feed_sample_file(const uint8_t* data, size_t size);

const Named_Feeder* feeders(size_t& count);
// The line and reply feeders keep the module objects they bind from one
// input to the next (as long as an input leaves the object's state as it
// was bound); this ends them, before the virtual bus is reset from outside.
void release_kept_bindings();
Feeder find_feeder(const std::string& name);

}  // namespace zevra_test
