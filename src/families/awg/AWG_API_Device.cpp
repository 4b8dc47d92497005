// AWG_API with its own device object: the AWG device class, reached through
// the device-access interface for its DAC controls, front parser and stream
// output.
#include "families/awg/AWG_API.h"
#include "families/awg/AWG_Device_Access.h"
#include "families/awg/AWG_CLR.h"

namespace MOL {
namespace AWG {

namespace {

class AWG_CLR_Access : public AWG_Device_Access {
  public:
    explicit AWG_CLR_Access(AWG_CLR& d) : d_(d) {}
    void dac_reset(bool on) override { d_.muxdac.DAC_reset(on ? 1 : 0); }
    void dac_select(uint8_t v) override { d_.muxdac.DAC_select(v); }
    void dac_select_offset(uint8_t v) override { d_.muxdac.DAC_select_offset(v); }
    void parser(const char* line) override { d_.parser(line); }
    void dump_stream() override { d_.dump_stream(); }

  private:
    AWG_CLR& d_;
};

}  // namespace

AWG_API::AWG_API() : AWG_API(new AWG_CLR()) {}

AWG_API::AWG_API(AWG_CLR* d)
    : AWG_API(std::unique_ptr<MOL_Common_Parser>(d),
              std::unique_ptr<AWG_Device_Access>(new AWG_CLR_Access(*d))) {}

}  // namespace AWG
}  // namespace MOL
