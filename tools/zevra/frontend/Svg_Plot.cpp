/*
 * Draws a waveform and its three markers as an SVG picture of bounded size, however many samples
 * there are. add() folds each sample into one of at most WIDTH columns, which keep the lowest and
 * highest code and whether a marker was set. write() and text() then render those columns through
 * emit(), to a file or to a string. Both are const, so a plot can be rendered more than once.
 */
#include "frontend/Svg_Plot.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace zevra_cli {

namespace {

// Escapes the characters that would be read as markup inside element text. Quotes are left alone,
// so the result does not suit an attribute value.
void put_escaped(FILE* f, const std::string& text) {
    for (char c : text) {
        switch (c) {
            case '<':
                std::fputs("&lt;", f);
                break;
            case '>':
                std::fputs("&gt;", f);
                break;
            case '&':
                std::fputs("&amp;", f);
                break;
            default:
                std::fputc(c, f);
        }
    }
}

}  // namespace

// One column per sample up to WIDTH, and one column for an empty plot, so emit() never divides by
// zero.
Svg_Plot::Svg_Plot(uint64_t total)
    : total_(total),
      col_(static_cast<size_t>(
          total == 0 ? 1 : std::min<uint64_t>(total, static_cast<uint64_t>(WIDTH)))) {}

void Svg_Plot::add(uint64_t n, uint32_t code, bool marker1, bool marker2, bool marker3) {
    // Also returns for every sample when total_ is 0, which keeps the division below valid.
    if (n >= total_) return;
    // Scales the index to a column. With 10000 samples in 1000 columns, samples 0 to 9 share
    // column 0 and sample 9999 lands in column 999.
    Column& c = col_[static_cast<size_t>(n * col_.size() / total_)];
    c.lo = std::min(c.lo, code);
    c.hi = std::max(c.hi, code);
    c.used = true;
    c.marker[0] = c.marker[0] || marker1;
    c.marker[1] = c.marker[1] || marker2;
    c.marker[2] = c.marker[2] || marker3;
}

bool Svg_Plot::write(const std::string& file, const std::string& title) const {
    FILE* f = std::fopen(file.c_str(), "w");
    if (!f) return false;
    emit(f, title);
    const bool written = std::ferror(f) == 0;
    // fclose() flushes what is still buffered and can fail itself. It stands on the left of && so
    // that the file is closed even after an earlier write error.
    return std::fclose(f) == 0 && written;
}

std::string Svg_Plot::text(const std::string& title) const {
    char* buffer = nullptr;
    size_t size = 0;
    FILE* f = open_memstream(&buffer, &size);
    if (!f) return "";
    emit(f, title);
    // The buffer and size are only final once the stream is closed, so the string is built after
    // this. The buffer then belongs to the caller and is freed below.
    std::fclose(f);
    std::string out(buffer != nullptr ? buffer : "", size);
    std::free(buffer);
    return out;
}

void Svg_Plot::emit(FILE* f, const std::string& title) const {
    // Plot area and the three marker lanes under it.
    const int left = 70, top = 30, width = WIDTH, height = 400, lane = 14, lane_gap = 4;
    // The gap of 30 leaves room for the tick labels. The lanes start at 30 + 400 + 30 = 460, and
    // the picture is 460 + 3 * 18 + 40 = 554 high.
    const int lanes_top = top + height + 30;
    const uint64_t columns = col_.size();
    const int total_width = left + width + 30;
    const int total_height = lanes_top + 3 * (lane + lane_gap) + 40;
    // Stretches the columns over the full width, so a plot with few samples still fills the area.
    auto x_of = [&](double column) { return left + column * width / static_cast<double>(columns); };
    // SVG y grows downwards, so the code is subtracted: code 0 lies at 430, code 4095 at 30.
    auto y_of = [&](double code) { return top + height - code * height / 4095.0; };
    const double step = static_cast<double>(width) / static_cast<double>(columns);
    std::fprintf(f,
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                 "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" "
                 "viewBox=\"0 0 %d %d\" font-family=\"sans-serif\" font-size=\"11\">\n"
                 "<rect width=\"100%%\" height=\"100%%\" fill=\"white\"/>\n",
                 total_width, total_height, total_width, total_height);
    std::fprintf(f, "<text x=\"%d\" y=\"18\" font-size=\"13\">", left);
    put_escaped(f, title);
    std::fprintf(f, "</text>\n");
    // Axes, ticks and labels.
    std::fprintf(
        f, "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"none\" stroke=\"black\"/>\n",
        left, top, width, height);
    // Grid lines every 512 codes. The last step, 4096, is past the scale and is drawn as 4095, so
    // the top label reads FFF.
    for (int code = 0; code <= 4096; code += 512) {
        int shown = code > 4095 ? 4095 : code;
        double y = y_of(shown);
        std::fprintf(f,
                     "<line x1=\"%d\" y1=\"%.1f\" x2=\"%d\" y2=\"%.1f\" stroke=\"#ddd\"/>"
                     "<text x=\"%d\" y=\"%.1f\" text-anchor=\"end\">%03X</text>\n",
                     left, y, left + width, y, left - 6, y + 4, shown);
    }
    for (int t = 0; t <= 10; ++t) {
        double x = left + t * width / 10.0;
        // The label at the right edge is total_ itself, one past the last sample index: 1000
        // samples give 0, 100, up to 1000.
        unsigned long long n =
            static_cast<unsigned long long>(total_ * static_cast<uint64_t>(t) / 10);
        std::fprintf(f,
                     "<line x1=\"%.1f\" y1=\"%d\" x2=\"%.1f\" y2=\"%d\" stroke=\"black\"/>"
                     "<text x=\"%.1f\" y=\"%d\" text-anchor=\"middle\">%llu</text>\n",
                     x, top + height, x, top + height + 5, x, top + height + 17, n);
    }
    std::fprintf(f, "<text x=\"%d\" y=\"%d\" text-anchor=\"middle\">sample index</text>\n",
                 left + width / 2, total_height - 8);
    std::fprintf(f,
                 "<text x=\"16\" y=\"%d\" text-anchor=\"middle\" transform=\"rotate(-90 16 "
                 "%d)\">DAC code</text>\n",
                 top + height / 2, top + height / 2);
    // The samples: one vertical min/max stroke per column, joined column to
    // column.
    std::fprintf(f, "<path fill=\"none\" stroke=\"#1f5fbf\" stroke-width=\"1\" d=\"");
    bool started = false;
    for (uint64_t c = 0; c < columns; ++c) {
        const Column& k = col_[static_cast<size_t>(c)];
        // Columns without samples are skipped, and the next used column is joined to the previous
        // one by a straight line across the gap.
        if (!k.used) continue;
        double x = x_of(static_cast<double>(c) + 0.5);
        // The first point is a move, later ones are lines. Each column goes from its lowest to its
        // highest code at its centre, so short peaks stay visible when many samples share a
        // column.
        std::fprintf(f, "%s%.1f %.1f L%.1f %.1f ", started ? "L" : "M", x, y_of(k.lo), x,
                     y_of(k.hi));
        started = true;
    }
    std::fprintf(f, "\"/>\n");
    // Marker lanes: a filled run wherever the window covers a column.
    static const char* const LANE_NAMES[3] = {"marker 1", "marker 2", "marker 3"};
    for (int m = 0; m < 3; ++m) {
        int y = lanes_top + m * (lane + lane_gap);
        std::fprintf(
            f,
            "<text x=\"%d\" y=\"%d\" text-anchor=\"end\">%s</text>"
            "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"none\" stroke=\"#999\"/>\n",
            left - 6, y + lane - 3, LANE_NAMES[m], left, y, width, lane);
        // The header has no increment because the body advances c, either past one unmarked column
        // or past a whole run. Marked columns 3 to 5 give start 3 and c 6, drawn as one rectangle
        // three steps wide.
        for (uint64_t c = 0; c < columns;) {
            if (!col_[static_cast<size_t>(c)].marker[m]) {
                ++c;
                continue;
            }
            uint64_t start = c;
            while (c < columns && col_[static_cast<size_t>(c)].marker[m]) ++c;
            std::fprintf(
                f, "<rect x=\"%.1f\" y=\"%d\" width=\"%.1f\" height=\"%d\" fill=\"#d9822b\"/>\n",
                x_of(static_cast<double>(start)), y, static_cast<double>(c - start) * step, lane);
        }
    }
    std::fprintf(f, "</svg>\n");
}

}  // namespace zevra_cli
