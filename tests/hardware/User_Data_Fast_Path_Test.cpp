// The one-pass .uda import (fast paths on) against the counting and reading
// passes (fast paths off), and the stream import in both modes: same result,
// channel contents and log lines on generated files.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "files/Fast_Paths.h"
#include "files/TP.h"
#include "hardware/USER_DATA.h"
#include "log/MY_LOG.h"
#include "support/Reader_Inputs.h"
#include "support/Test_Support.h"

using MOL::TP;
using MOL::USER_DATA;

namespace {

// A .uda text: a header from a small set (refused ones included), then
// sample lines in the header's notation with comments, blocks, blank and
// separator-only lines, '#' lines among the samples and mixed line ends.
std::string uda_text(unsigned seed) {
    std::mt19937 engine(seed);
    auto rng = [&engine] { return static_cast<unsigned>(engine()); };
    static const char* HEADERS[] = {"",
                                    "#type=5\n#hex=1\n",
                                    "#TYPE=6\r\n#hex=0\r\n",
                                    "#type=3\n#hex=0\n",
                                    "#type=2\n",
                                    "#type=9\n",
                                    "#hex=2\n",
                                    "#type=x\n",
                                    "  #type= 7.9 ; note\n#other=1\n"};
    std::string t = HEADERS[rng() % (sizeof HEADERS / sizeof HEADERS[0])];
    const int n = static_cast<int>(rng() % 300);
    for (int i = 0; i < n; ++i) {
        char line[64];
        switch (rng() % 14) {
            case 0:
                t += "; comment only\n";
                continue;
            case 1:
                t += "\r\n\r\n";
                continue;
            case 2:
                t += " \t,\n";
                continue;
            case 3:
                t += "{block\nspanning}";
                continue;
            case 4:
                t += "#late header\n";
                continue;
            case 5:
                std::snprintf(line, sizeof line, "0x%X\t%u ; c\r\n", rng() % 0x1000, rng() % 8);
                break;
            case 6:
                std::snprintf(line, sizeof line, "%.3f %u\n", (rng() % 2000) / 1000.0 - 1.0,
                              rng() % 8);
                break;
            case 7:
                std::snprintf(line, sizeof line, "-%u\n", rng() % 100);
                break;
            case 8:
                std::snprintf(line, sizeof line, "%X%s\r", rng(), rng() % 2 ? " FF" : "");
                break;
            default:
                std::snprintf(line, sizeof line, "%X %X\n", rng() % 0x1000, rng() % 8);
                break;
        }
        t += line;
    }
    if (rng() % 3 == 0 && !t.empty())
        t.resize(t.size() - 1 - rng() % 3 % t.size());  // ends mid-line
    return t;
}

// .uda files that stress the importer's rules, each read by the fast
// paths and by the reference: values that do not parse (the one before
// stands, the first gets 0), absent and odd marker columns, "0x" and long
// hexadecimal values, upper case, NUL bytes, lines past the 127 characters
// a sample line holds, separator-only, blank and comment-only lines, every
// line end, a file that ends without one or in a comment, and header lines
// among the samples.
std::vector<std::string> uda_edge_texts() {
    const std::string h = "#type=5\n#hex=1\n";
    std::vector<std::string> t = {
        h + "7FF 1\t; [     0]\n800 0\t; [     1]\n",
        h + "zz 1\n7FF 2\nqq 3\n",        // unparsed: 0 first, then the one before
        h + "7FF\n800 \t\n801 ;c\n",      // no marker column
        h + "7FF zz\n800 -1\n801 0x5\n",  // markers that are not plain digits
        h + "0x7FF 1\n0X10 2\n0x 3\n0xg 4\n",
        h + "FFFFFFFF 1\n123456789ABCDEF 2\n123456789ABCDEF0 3\n1234567890ABCDEF12 4\n",
        h + "abc DEF\nAbC dEf\n",
        h + std::string("7FF\0 1\n80\0\n\0 5\n802 \0\n", 21),
        h + std::string(126, '1') + " 3\n" + std::string(200, 'F') + " 2\n" + "1 " +
            std::string(300, '7') + "\n5 1\n",
        h + " \t,\n,,7FF, 1\n\t 800\t2\n,\t\n",
        h + "\n\n7FF 1\r\n\r\n800 2\r801 3\n\r802 4",
        h + "7FF 1\n;last",
        h + "7FF 1\n#type=1\n800 2\n#hex=0\n",
        h + "7FF 1 {block\n} 800 2\n{x}801 3\n",
        h + "7FF 1 ;c{\n}802 3\n",
        "#type=6\n#hex=0\n12.7 1\n-3 2\nx 3\n1e3 4\n",
        "#TYPE=7\n#HEX=1\n0 1\n7FFFFFFF 2\n80000000 3\n",
        "7ff\n800 1\n",
        "#type=2\n#hex=0\n500000000\n",
        "#type=5\n#hex=1",
        "",
    };
    // Long files, so that the refills fall everywhere and the room the
    // arrays get after the first lines is too little (short lines first)
    // and too much (long lines first).
    std::string short_first = h, long_first = h, regular = h;
    for (int i = 0; i < 6000; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "%X %X\n", i & 0xFFF, i & 7);
        (i < 1500 ? short_first : long_first) += line;
        std::snprintf(line, sizeof line, "%03X %X\t; [%6d] %s\n", i & 0xFFF, i & 7, i,
                      i < 1500 ? "" : "and a longer comment after it");
        (i < 1500 ? long_first : short_first) += line;
        std::snprintf(line, sizeof line, "%03X %01X\t; [%6d]\n", (i * 37) & 0xFFF, i & 7, i);
        regular += line;
        if (i % 700 == 0) regular += ";---- Body\n";
    }
    t.push_back(short_first);
    t.push_back(long_first);
    t.push_back(regular);
    return t;
}

std::string describe(const USER_DATA& ud, int32_t result, const std::string& log) {
    std::string out = "result " + std::to_string(result) + "\n" + log;
    for (int32_t ch = 0; ch < USER_DATA::CHANNELS; ++ch) {
        const auto& c = ud.channel(ch);
        out += "ch" + std::to_string(ch) + " size " + std::to_string(c.size) + " markers " +
               std::to_string(c.has_control) + ":";
        for (uint32_t w : c.data) out += " " + std::to_string(w);
        out += " |";
        for (uint32_t w : c.control) out += " " + std::to_string(w);
        out += "\n";
    }
    return out;
}

// Imports into a channel that already holds data, so that what a refused or
// empty file leaves behind is compared too.
std::string import(const std::string& file, bool fast, bool stream) {
    zevra_test::Scratch_Dir dir;
    MOL::set_fast_paths(fast);
    std::string log_text;
    std::string out;
    {
        MOL::MY_LOG log;
        USER_DATA ud(log);
        const uint32_t before[3] = {7, 8, 9}, markers[3] = {1, 2, 3};
        ud.bulk_dump(1, before, markers, 3);
        const int32_t n = stream ? ud.import_user_data_stream(1, file.c_str())
                                 : ud.import_user_data(1, file.c_str(), 2000000000.0, 0x800);
        log.close();
        out = describe(ud, n, zevra_test::read_file("MY_LOG.log"));
    }
    MOL::set_fast_paths(true);
    return out;
}

TEST(User_Data_Fast_Path, UdaImportMatchesTheTwoPasses) {
    zevra_test::Scratch_Dir dir;
    std::vector<std::string> texts = uda_edge_texts();
    for (unsigned seed = 1; seed <= 80; ++seed) texts.push_back(uda_text(seed));
    for (const auto& in : zevra_test::edge_inputs()) texts.push_back(in.bytes);
    for (const auto& in : zevra_test::line_inputs()) texts.push_back(in.bytes);
    for (size_t n = 0; n < texts.size(); ++n) {
        const std::string file = dir.file("in" + std::to_string(n) + ".uda");
        zevra_test::write_file(file, texts[n]);
        EXPECT_EQ(import(file, true, false), import(file, false, false)) << "file " << n << ":\n"
                                                                         << texts[n];
    }
    EXPECT_EQ(import(dir.file("absent.uda"), true, false),
              import(dir.file("absent.uda"), false, false));
}

// The .uda reader of bytes in memory (what the sample file reader uses)
// gives the channel the file import fills, with fast paths on and off.
TEST(User_Data_Fast_Path, UdaTextInMemoryMatchesTheFileImport) {
    zevra_test::Scratch_Dir dir;
    std::vector<std::string> texts = uda_edge_texts();
    for (unsigned seed = 1; seed <= 80; ++seed) texts.push_back(uda_text(seed));
    for (const auto& in : zevra_test::edge_inputs()) texts.push_back(in.bytes);
    for (bool fast : {true, false}) {
        MOL::set_fast_paths(fast);
        for (size_t n = 0; n < texts.size(); ++n) {
            const std::string file = dir.file("m" + std::to_string(n) + ".uda");
            zevra_test::write_file(file, texts[n]);
            MOL::MY_LOG log;
            USER_DATA ud(log);
            const int32_t imported = ud.import_user_data(0, file.c_str(), 2000000000.0, 0x800);
            MOL::Uda_Content u;
            USER_DATA::read_uda(texts[n], 2000000000.0, 0x800, u);
            SCOPED_TRACE("fast " + std::to_string(fast) + ", file " + std::to_string(n) + ":\n" +
                         texts[n]);
            if (!u.refusal.empty() || u.count == 0) {
                EXPECT_EQ(imported, 0);
                continue;
            }
            const MOL::User_Data_Channel& c = ud.channel(0);
            EXPECT_EQ(imported, static_cast<int32_t>(u.count));
            EXPECT_EQ(c.data, u.data);
            EXPECT_EQ(c.has_control, u.has_control);
            if (c.has_control) {
                EXPECT_EQ(c.control, u.control);
            }
        }
    }
    MOL::set_fast_paths(true);
}

TEST(User_Data_Fast_Path, StreamImportMatchesTheWalk) {
    zevra_test::Scratch_Dir dir;
    for (size_t size : {0u, 1u, 5u, 16383u, 16384u, 16385u, 40001u}) {
        const std::string file = dir.file("s" + std::to_string(size) + ".udas");
        zevra_test::write_file(file, zevra_test::random_text(static_cast<unsigned>(size), size));
        EXPECT_EQ(import(file, true, true), import(file, false, true)) << size << " bytes";
    }
}

}  // namespace
