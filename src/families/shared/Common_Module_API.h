// Intermediate API classes between Common_API and the family classes. Each
// sets its family's waveform-file extension and, where the family has them,
// its run-control defaults (ini, run by the family constructor after
// Common_API::ini).
#pragma once

#include <memory>

#include "Common_API.h"

namespace MOL {

class Common_Module_API : public Common_API {
  protected:
    explicit Common_Module_API(std::unique_ptr<MOL_Common_Parser> device_object);
};

class Common_API_AWG : public Common_Module_API {
  public:
    // intnp_bit 15, mux_factor 4.
    void ini();

  protected:
    // Sets the waveform extension "wfa".
    explicit Common_API_AWG(std::unique_ptr<MOL_Common_Parser> device_object);
};

// The DSM family: extension "wf"; its ini does nothing.
class Common_API_DSM : public Common_Module_API {
  public:
    void ini() {}

  protected:
    explicit Common_API_DSM(std::unique_ptr<MOL_Common_Parser> device_object);
};

// The DSM2 family: extension "wf2"; ini names the module "DSM2".
class Common_API_DSM2 : public Common_API {
  public:
    void ini();

  protected:
    explicit Common_API_DSM2(std::unique_ptr<MOL_Common_Parser> device_object);
};

// The SYN family: extension "???"; ini names the module "SYN".
class Common_API_SYN : public Common_API {
  public:
    void ini();

  protected:
    explicit Common_API_SYN(std::unique_ptr<MOL_Common_Parser> device_object);
};

}  // namespace MOL
