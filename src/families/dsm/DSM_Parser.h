// The DSM family command parser: ASIC reset and restart requests ("..",
// "."), the DDS phase reset ("R"), the record's data length and memory depth
// ("xdlen", "xmdep", hexadecimal), and the "!" keywords of the DDS reset by
// memory and the IQ selection lines. Every line also goes to the common
// interpreter.
#pragma once

#include <cstdint>

#include "families/dsm/DSM_Engine.h"

namespace MOL::DSM {

class DSM_Parser : public DSM_Engine {
  public:
    DSM_Parser();

    // 1 when the family recognised the line, otherwise the common
    // interpreter's result.
    int32_t parser(const char* line);
};

}  // namespace MOL::DSM
