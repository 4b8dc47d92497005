// Wire traces of `zevra demo` and of a short `zevra shell` session on every
// family, against traces recorded before the code was rearranged: moving
// code must not change one byte that reaches a module.
//
// Only the lines of completed transfers and of opening and closing a device
// are compared (their form never changes); lines of any other form, such as
// reports of failed transfers, are passed over. A trailing run of zero bytes
// is written "00*k" in the stored traces, which keeps them small and loses
// nothing (each line carries its byte count).
//
// ZEVRA_GOLDEN_RECORD=1 writes the stored traces instead of comparing; only
// a deliberate change of what the modules receive calls for that.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/Test_Support.h"

using namespace zevra_test;

namespace {

const std::string GOLDEN = ZEVRA_SOURCE_DIR "/tests/golden/";

struct Run_Case {
    const char* name;  // stored trace <name>.trace; shell input common.in + <name>.in
    const char* bus;
    const char* args;
};
void PrintTo(const Run_Case& c, std::ostream* os) {
    *os << c.name << " on " << c.bus;
}

constexpr Run_Case CASES[] = {
    {"demo", "AWG_KE:7", "demo"},       {"awg", "AWG_KE:5", "shell awg 5"},
    {"dsm", "DSM_KB:5", "shell dsm 5"}, {"dsm2", "DSM_KC:5", "shell dsm2 5"},
    {"syn", "SYN_KA:5", "shell syn 5"}, {"wm", "WM_KA:5", "shell wm 5"},
    {"fhm", "FHM_KA:5", "shell fhm 5"},
};

bool transfer_line(const std::string& l) {
    static const std::regex FORMS(
        "OPEN [0-9A-F]{4}:[0-9A-F]{4}|CLOSE|"
        "(EP1OUT|EP1IN|EP2OUT|CTRL [0-9A-F]{2} [0-9A-F]{2} [0-9A-F]{4} [0-9A-F]{4}) [0-9]+:( "
        "[0-9A-F]{2})*");
    return std::regex_match(l, FORMS);
}

// "EP1IN 64: FD 01 00 00 00" -> "EP1IN 64: FD 01 00*3"
std::string compact(const std::string& l) {
    size_t end = l.size(), k = 0;
    while (end >= 3 && l.compare(end - 3, 3, " 00") == 0) {
        end -= 3;
        ++k;
    }
    if (k < 2) return l;
    return l.substr(0, end) + " 00*" + std::to_string(k);
}

std::vector<std::string> compared_lines(const std::string& trace) {
    std::vector<std::string> out;
    std::istringstream in(trace);
    std::string l;
    while (std::getline(in, l))
        if (transfer_line(l)) out.push_back(compact(l));
    return out;
}

std::vector<std::string> stored_lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string l;
    while (std::getline(in, l)) out.push_back(l);
    return out;
}

// Runs zevra in the scratch folder with the virtual bus and the trace on.
std::string traced_run(const Run_Case& c) {
    std::string input;
    if (std::string(c.args).rfind("shell", 0) == 0)
        input = read_file(GOLDEN + "common.in") + read_file(GOLDEN + c.name + ".in");
    write_file("stdin.txt", input);
    const std::string cmd = std::string("ZEVRA_SIM='") + c.bus +
                            "' ZEVRA_TRACE=trace.txt " ZEVRA_BINARY_DIR "/zevra " + c.args +
                            " < stdin.txt > out.txt 2>&1";
    const int status = std::system(cmd.c_str());
    // A shell exits 1 when a line of the shared input names a property the
    // family lacks; the wire traffic is what is compared.
    const int allowed = std::string(c.args).rfind("shell", 0) == 0 ? 1 : 0;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) <= allowed) << cmd << "\n"
                                                                     << read_file("out.txt");
    return read_file("trace.txt");
}

class Golden_Trace : public testing::TestWithParam<Run_Case> {};

TEST_P(Golden_Trace, WireTrafficUnchanged) {
    const Run_Case& c = GetParam();
    Scratch_Dir dir;
    const std::vector<std::string> now = compared_lines(traced_run(c));
    const std::string stored_path = GOLDEN + c.name + ".trace";
    if (const char* rec = std::getenv("ZEVRA_GOLDEN_RECORD"); rec && std::string(rec) == "1") {
        std::string text;
        for (const std::string& l : now) text += l + "\n";
        write_file(stored_path, text);
        GTEST_SKIP() << "recorded " << stored_path;
    }
    const std::vector<std::string> stored = stored_lines(read_file(stored_path));
    // A session that reached the module: opened it, and more than identity.
    ASSERT_GT(stored.size(), 20u) << stored_path;
    for (size_t i = 0; i < stored.size() && i < now.size(); ++i)
        ASSERT_EQ(now[i], stored[i]) << c.name << ": first difference at compared line " << i + 1;
    EXPECT_EQ(now.size(), stored.size()) << c.name << ": compared line counts differ";
}

INSTANTIATE_TEST_SUITE_P(Runs, Golden_Trace, testing::ValuesIn(CASES),
                         [](const testing::TestParamInfo<Run_Case>& i) {
                             return std::string(i.param.name);
                         });

// The comparison reads only the stable line forms, and reads them all.
TEST(Golden_Trace_Lines, FormsAndCompaction) {
    const struct {
        const char* line;
        bool compared;
        const char* stored;
    } cases[] = {
        {"OPEN 5168:0100", true, "OPEN 5168:0100"},
        {"CLOSE", true, "CLOSE"},
        {"EP1OUT 0:", true, "EP1OUT 0:"},
        {"EP1OUT 3: 32 00 00", true, "EP1OUT 3: 32 00*2"},
        {"EP1IN 4: FD 01 00 05", true, "EP1IN 4: FD 01 00 05"},
        {"EP1IN 2: 00 00", true, "EP1IN 2: 00*2"},
        {"EP2OUT 2: 01 00", true, "EP2OUT 2: 01 00"},
        {"CTRL C0 A9 0000 0000 2: 00 00", true, "CTRL C0 A9 0000 0000 2: 00*2"},
        {"EP1OUT failed 3: LIBUSB_ERROR_TIMEOUT", false, ""},
        {"EP1IN 64: fd", false, ""},
        {"FAIL EP2OUT 2: 01 00", false, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(transfer_line(c.line), c.compared) << c.line;
        if (c.compared) {
            EXPECT_EQ(compact(c.line), c.stored) << c.line;
        }
    }
}

}  // namespace
