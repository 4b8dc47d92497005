// The virtual module: access to the modules of the virtual bus. Selection
// and the entry syntax: sim/Sim_Config.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/Sim_Config.h"
#include "sim/Virtual_Module.h"

namespace Sim {

// The identity a fresh module of this model reports with serial number sn;
// false for a name not in the table.
bool model_identity(const std::string& model, uint32_t sn, Identity* out);

// Adds one module at the end of the bus (entry syntax as in Sim_Config.h).
Virtual_Module* add(const std::string& entry, std::string* error = nullptr);

// Modules in bus order (including detached ones).
size_t count();
Virtual_Module* module(size_t index);
// The first module whose serial number is sn (any model), or nullptr.
Virtual_Module* find(uint32_t sn);
// The first module with this product id and serial number, or nullptr.
Virtual_Module* find(uint16_t pid, uint32_t sn);

}  // namespace Sim
