// Intel HEX files read with the reader's fast paths give the same records,
// or the same refusal, as with the walk.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "files/Fast_Paths.h"
#include "files/TP.h"
#include "firmware/Intel_HEX.h"
#include "support/Hex_Builder.h"
#include "support/Test_Support.h"

namespace zevra_test {
namespace {

using MOL::Intel_HEX;
using MOL::TP;

std::string outcome(const char* path) {
    Intel_HEX h;
    std::string out = h.read(path) ? "ok" : "refused";
    out += " " + std::to_string(h.error_line) + " " + h.error + "\n";
    for (const MOL::HEX_Record& r : h.records()) {
        out += std::to_string(r.line) + " " + r.text + " " + std::to_string(r.count) + " " +
               std::to_string(r.address) + " " + std::to_string(r.type) + ":";
        for (uint8_t b : r.data) out += std::to_string(b) + ",";
        out += "\n";
    }
    return out;
}

TEST(Intel_HEX_Fast_Path, RecordsAndRefusalsMatchTheWalk) {
    std::mt19937 rng(11);
    std::vector<std::string> files;
    for (int f = 0; f < 30; ++f) {
        std::vector<std::string> lines;
        const int n = 1 + static_cast<int>(rng() % 400);
        for (int i = 0; i < n; ++i) {
            std::vector<uint8_t> data(1 + rng() % 32);
            for (auto& b : data) b = static_cast<uint8_t>(rng());
            lines.push_back(hex_data(static_cast<uint16_t>((i * 32) % 0xE000), data));
        }
        lines.push_back(hex_eof());
        std::string text = hex_file(lines);
        // Damage some: a lower-case digit, a LF-only or CR-only line end, a
        // blank line, a cut record, a stray character, a file cut short.
        switch (f % 8) {
            case 1:
                text[text.size() / 2] = static_cast<char>(std::tolower(text[text.size() / 2]));
                break;
            case 2:
                text.erase(text.find('\r'), 1);
                break;
            case 3:
                text.replace(text.find("\r\n"), 2, "\r");
                break;
            case 4:
                text.insert(text.find('\n') + 1, "\r\n\n");
                break;
            case 5:
                text.erase(text.find('\r') - 3, 1);
                break;
            case 6:
                text.insert(text.size() / 3, "x");
                break;
            case 7:
                text.resize(text.size() - 1 - rng() % 40);
                break;
            default:
                break;
        }
        files.push_back(text);
    }
    for (size_t n = 0; n < files.size(); ++n) {
        Scratch_Dir dir;
        write_file("f.hex", files[n]);
        MOL::set_fast_paths(false);
        const std::string walk = outcome("f.hex");
        MOL::set_fast_paths(true);
        EXPECT_EQ(outcome("f.hex"), walk) << "file " << n;
    }
}

}  // namespace
}  // namespace zevra_test
