// AWG_Parser: the AWG family command parser. It runs the family keywords
// (AWG_Command_Set) on the device's components and hands every line on to
// the common interpreter.
#pragma once

#include <cstdint>
#include <memory>

#include "families/awg/AWG_Commands.h"
#include "families/awg/AWG_Engine.h"

namespace MOL::AWG {

class AWG_Parser : public AWG_Engine {
  public:
    AWG_Parser();
    ~AWG_Parser() override;

    // Cuts line at its first line end (in place), runs the family keyword it
    // names and the common interpreter; 1 when the family recognised the
    // line, otherwise the common interpreter's result.
    int32_t parser(char* line);

  private:
    std::unique_ptr<AWG_Commands> commands_;
};

}  // namespace MOL::AWG
