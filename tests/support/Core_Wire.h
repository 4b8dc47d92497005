// Reading what a virtual module received, for the device-core and
// interpreter tests.
#pragma once

#include <string>
#include <vector>

namespace Sim {
class Virtual_Module;
}

namespace zevra_test {

// Endpoint-1 packets received since the last clear, each as upper-case hex
// bytes separated by blanks. A full 64-byte packet is written without its
// trailing zeros and marked "/64" ("04 1F 02/64").
std::vector<std::string> ep1_packets(const Sim::Virtual_Module& m);

}  // namespace zevra_test
