// The AWG download and the engine's file outputs, written against the
// requests of AWG_Ports: the download with its prelude and finale, the guard
// page, the memory image file, the firmware tables, the stream file and the
// download report.
//
// Two ways to produce the RAM words: the reference walk asks the generator
// for every RAM word (wave_function per RAM and address, so every sample is
// computed once per RAM and pass), the fast path computes each address's
// sample group once per download and packs every RAM's words of every pass
// from it (AWG_Ports::prepare_fast_words). Both give the same words; the fast
// path is used whenever the generator offers it and the fast-path switch
// (files/Fast_Paths.h) is on.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "families/awg/AWG_Ports.h"

namespace MOL {
class MY_LOG;
}

namespace MOL::AWG {

class AWG_Download {
  public:
    AWG_Download(AWG_Ports& ports, MY_LOG& log);

    void dump_data();
    void dump_data_prelude();
    void dump_data_finale();
    void dump_data_report();
    void dump_data_aux(uint32_t delay, uint32_t length);
    void dump_data_gpio_wf(const char* file);
    void fw_data();
    void dump_stream();
    // Words every RAM receives (computed wide: see AWG::waveform_padding).
    uint64_t waveform_padding();

    // Saved during a download's prelude, restored by its finale.
    uint8_t saved_pe = 0;
    uint8_t saved_ck2s = 0;
    bool saved_rsel = false;
    uint8_t saved_ate = 0;
    uint32_t saved_vref = 0;
    uint32_t saved_datan = 0;
    uint8_t saved_doff = 0;

  private:
    // True (and logged) when a count of words is past what 32 bits hold.
    bool too_large(uint64_t count);
    // Before the first pass: the generator's restart flag and, when the
    // fast path is on and offered, the sample groups of the download.
    void prepare_words(uint32_t n, uint32_t code);
    // Before the words of a RAM: the restart flag on the walk.
    void begin_ram();
    // Words of RAM r at the current pass for addresses first .. first+count-1
    // (count at most WORD_BLOCK), in address order.
    const uint32_t* ram_words(uint32_t r, uint32_t first, uint32_t count, uint32_t code);
    // The n words of RAM r into the page stream, a block at a time (and
    // into the memory dump when one is open).
    void stream_ram(FILE* dump, uint32_t r, uint32_t n, uint32_t code);
    void release_words();
    void poll_usb_status();
    void dump_ram(FILE* dump, uint32_t first, const uint32_t* words, uint32_t count);

    // Words computed and streamed at a time.
    static constexpr uint32_t WORD_BLOCK = 4096;

    AWG_Ports& ports_;
    MY_LOG& log_;
    bool fast_ready_ = false;
    std::vector<uint32_t> ram_words_;       // one block of RAM words
    std::vector<uint32_t> transfer_words_;  // the same block as transfer words
};

}  // namespace MOL::AWG
