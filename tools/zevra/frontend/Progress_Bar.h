// The terminal progress bar of a download: a traffic-tap writer that redraws
// on every data transfer to the module and counts the memory words the SRAM
// packets carried.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>

#include "usb/USB_Trace.h"

namespace MOL {

// Draws "[####      ]  42%" on one terminal line, redrawn with "\r" on every
// data transfer to the module while the percentage changes. Where out is not
// a terminal (a file, a pipe) only the last state is written, once, as a
// line of its own (out nullptr: draws nothing). Counts the memory words the
// SRAM packets carried.
class Progress_Bar : public USB::Trace_Writer {
  public:
    enum class Frames { Auto, Terminal, Final_Line };  // Auto: Terminal when out is a tty
    Progress_Bar(std::function<unsigned()> progress, FILE* out, unsigned width = 40,
                 Frames frames = Frames::Auto);
    void open(uint16_t, uint16_t) override {}
    void close() override {}
    void transfer(const USB::Trace_Transfer& t) override;
    // Draws p (0 to 100) if it differs from the last drawn value.
    void draw(unsigned p);
    // Draws the final value and ends the line.
    void finish(unsigned p);
    int drawn() const { return drawn_; }
    uint64_t words() const { return words_; }
    uint64_t packets() const { return packets_; }

  private:
    std::function<unsigned()> progress_;
    FILE* out_;
    unsigned width_;
    bool terminal_;
    int last_ = -1;
    int drawn_ = 0;
    uint64_t words_ = 0;
    uint64_t packets_ = 0;
};

}  // namespace MOL
