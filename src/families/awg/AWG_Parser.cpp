/*
 * Connects the family's keyword parser to the device. AWG_Parser::parser passes each line to
 * awg_family_parser together with a Device_Commands object, whose overrides forward the actions to
 * the module, waveform generator, MUXDAC, FPGA and ASIC components, or back to the common
 * interpreter. The adapter keeps no state of its own beyond a reference to the parser that owns
 * it.
 */
#include "families/awg/AWG_Parser.h"

#include "families/awg/AWG_Command_Set.h"

namespace MOL::AWG {

namespace {

// The family keyword actions on the device's components.
class Device_Commands : public AWG_Commands {
  public:
    explicit Device_Commands(AWG_Parser& d) : d_(d) {}

    void module_mux_sel(uint32_t n, uint32_t v) override { d_.module.module_mux_sel(n, v); }
    void module_mux_sel(uint32_t v) override { d_.module.module_mux_sel(v); }
    // Any nonzero value counts as on here: 1 and 2 both become true.
    void module_mux_rst(uint32_t n, uint32_t on) override { d_.module.module_mux_rst(n, on != 0); }
    void module_mux_rst(uint32_t on) override { d_.module.module_mux_rst(on != 0); }
    void module_mux_ckoe(uint32_t on) override { d_.module.module_mux_ckoe(on != 0); }
    void module_muxdac_ckoe(uint32_t on) override { d_.module.module_muxdac_ckoe(on != 0); }
    void module_la_oe(uint32_t n, uint32_t on) override { d_.module.module_la_oe(n, on != 0); }
    void module_la_oe(uint32_t on) override { d_.module.module_la_oe(on != 0); }
    void module_la_pol(uint32_t n, uint32_t on) override { d_.module.module_la_pol(n, on != 0); }
    void module_la_pol(uint32_t on) override { d_.module.module_la_pol(on != 0); }
    void set_filter_on(bool on) override { d_.wave.filter_on = on ? 1 : 0; }
    void filter_isinc_ini(int32_t taps) override { d_.wave.filter_isinc_ini(taps); }
    void set_full_scale(uint32_t v) override { d_.wave.WV_FULL_SCALE = v; }
    void set_sinc_xscale(double x) override { d_.wave.WV_SINC_XSCALE = x; }
    void set_kc1(uint32_t v) override { d_.module.set_kc1(v); }
    void set_doff(uint32_t on) override { d_.module.set_doff(on); }
    void set_bws1(uint32_t v) override { d_.module.set_bws1(v); }
    void set_bws0(uint32_t v) override { d_.module.set_bws0(v); }
    void DAC_reset(uint32_t on) override { d_.muxdac.DAC_reset(on); }
    void DAC_select(uint32_t sel) override { d_.muxdac.DAC_select(sel); }
    bool is_fpga_exist() override { return d_.fpga.is_fpga_exist; }
    void asic_ke(bool on) override { d_.asic.ke(on); }
    void asic_wr(bool on) override { d_.asic.wr(on); }
    // The qualified call reaches the base class's parser; AWG_Parser::parser hides that name and
    // would lead back into the family parser.
    int32_t common_parser(const char* line) override { return d_.MOL_Common_Parser::parser(line); }

  private:
    AWG_Parser& d_;
};

}  // namespace

// The base class with its components is built before commands_ and destroyed after it, so the
// adapter's reference stays valid for the adapter's whole life.
AWG_Parser::AWG_Parser() : commands_(std::make_unique<Device_Commands>(*this)) {}

AWG_Parser::~AWG_Parser() = default;

int32_t AWG_Parser::parser(char* line) {
    return awg_family_parser(*commands_, log, line);
}

}  // namespace MOL::AWG
