// Steps the zevra front-end commands share: loading a definition file into
// the current waveform through the library, the terminal progress bar of a
// download, and the module status as text.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "usb/USB_Trace.h"

namespace MOL {
namespace AWG {
class AWG_API;
}

// Makes the definition file at path the current waveform: the library lists
// the file's folder and the entry for the file is copied into the current
// record. False, with the reason, when the file is not there or the library
// does not list it.
bool load_definition(AWG::AWG_API& api, const std::string& path, std::string& why);

// The names of the set MODULE_STATUS bits, separated by blanks ("-" when none).
std::string status_text(uint32_t status);

// Draws "[####      ]  42%" on one terminal line, redrawn on every data
// transfer to the module while the percentage changes.
class Progress_Bar : public USB::Trace_Writer {
public:
    Progress_Bar(std::function<unsigned()> progress, FILE* out, unsigned width = 40)
        : progress_(std::move(progress)), out_(out), width_(width) {}
    void open(uint16_t, uint16_t) override {}
    void close() override {}
    void transfer(const USB::Trace_Transfer& t) override {
        if (t.endpoint == 0x02) draw(progress_());
    }
    // Draws p (0 to 100) if it differs from the last drawn value.
    void draw(unsigned p);
    // Draws the final value and ends the line.
    void finish(unsigned p);
    int drawn() const { return drawn_; }

private:
    std::function<unsigned()> progress_;
    FILE* out_;
    unsigned width_;
    int last_ = -1;
    int drawn_ = 0;
};

}  // namespace MOL
