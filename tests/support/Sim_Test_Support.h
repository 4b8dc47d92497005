// Test helpers around the virtual module: a scoped virtual bus and a scoped
// traffic trace.
#pragma once

#include <string>
#include <vector>

#include "sim/Sim.h"

namespace zevra_test {

// Configures the virtual bus for the life of the object (entries as in
// ZEVRA_SIM) and resets it afterwards. A refused configuration fails the
// test that made it.
class Sim_Bus {
  public:
    explicit Sim_Bus(const std::string& entries);
    ~Sim_Bus();
    Sim::Virtual_Module& module(uint32_t sn);  // the module with this serial number
};

// Routes the traffic trace to a file for the life of the object.
class Trace_File {
  public:
    explicit Trace_File(const std::string& path);
    ~Trace_File();
    std::vector<std::string> lines() const;

  private:
    std::string path_;
};

std::vector<std::string> split_lines(const std::string& text);
// Hexadecimal bytes "AA BB CC".
std::string hex_bytes(const std::vector<uint8_t>& bytes);

}  // namespace zevra_test
