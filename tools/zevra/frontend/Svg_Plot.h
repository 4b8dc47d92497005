// The SVG picture of a waveform the zevra commands draw: the 12-bit DAC codes
// as a min/max envelope over at most 1000 pixel columns (any record length
// draws the same number of strokes), labelled axes, and the three marker
// windows as lanes under the plot.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace zevra_cli {

class Svg_Plot {
  public:
    static constexpr int WIDTH = 1000;  // pixel columns of the plot area

    // A plot of total samples, indexed 0 .. total - 1.
    explicit Svg_Plot(uint64_t total);
    // Sample n (any order) with its code and the marker flags at it.
    void add(uint64_t n, uint32_t code, bool marker1, bool marker2, bool marker3);
    // Writes the picture with the title (escaped for XML); false when the
    // file cannot be written.
    bool write(const std::string& file, const std::string& title) const;
    // The same picture as text.
    std::string text(const std::string& title) const;

  private:
    void emit(FILE* f, const std::string& title) const;
    struct Column {
        uint32_t lo = 0xFFF, hi = 0;
        bool used = false;
        bool marker[3] = {false, false, false};
    };
    uint64_t total_;
    std::vector<Column> col_;
};

}  // namespace zevra_cli
