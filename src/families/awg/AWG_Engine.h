// AWG_Engine: the family engine of the AWG device object. It holds the DAC
// controls (MUXDAC) and the fast word path, and fills the device slots 0, 1,
// 2, 3 and 6 (download, image file, guard page, firmware tables) through
// AWG_Download, which it serves with the device's components.
#pragma once

#include <cstdint>
#include <memory>

#include "families/awg/AWG_Download.h"
#include "families/awg/AWG_Pass_Words.h"
#include "families/shared/AWG_Words.h"
#include "families/awg/MUXDAC.h"
#include "interpreter/MOL_Common_Parser.h"

namespace MOL::AWG {

class AWG_Engine : public MOL_Common_Parser {
  public:
    AWG_Engine();
    ~AWG_Engine() override;

    // ---- device slots
    void dump_data() override;
    void dump_data_gpio_wf(const char* file) override;
    void dump_data_aux() override;
    void dump_data_aux(uint32_t delay, uint32_t length) override;
    void fw_data() override;

    // ---- engine operations
    void dump_stream();
    uint64_t waveform_padding();
    static uint32_t pack(uint32_t word) { return AWG::pack(word); }
    void dump_data_prelude();
    void dump_data_finale();
    void dump_data_report();

    // The download, its saved settings and its choice of word path.
    AWG_Download& download() { return *download_; }

    MUXDAC muxdac;

  private:
    // The generator packs for the module the device is: its module type and
    // device AUX code follow the identity before each use.
    void generator_identity();

    AWG_Fast_Words fast_words_;
    std::unique_ptr<AWG_Ports> ports_;
    std::unique_ptr<AWG_Download> download_;
    friend class AWG_Engine_Ports;
};

}  // namespace MOL::AWG
