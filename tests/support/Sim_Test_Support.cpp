/*
 * Ties the virtual bus and the traffic trace to the lifetime of test objects, and turns trace text
 * and bytes into forms that are easy to compare. Both act on state outside the objects, so two
 * live objects of the same kind would interfere.
 */
#include "support/Sim_Test_Support.h"

#include <gtest/gtest.h>

#include "support/Test_Support.h"
#include "usb/USB_Trace.h"

namespace zevra_test {

Sim_Bus::Sim_Bus(const std::string& entries) {
    std::string error;
    // EXPECT rather than ASSERT, which cannot return from a constructor.
    EXPECT_TRUE(Sim::configure(entries, &error)) << error;
}

Sim_Bus::~Sim_Bus() {
    Sim::reset();
}

Sim::Virtual_Module& Sim_Bus::module(uint32_t sn) {
    Sim::Virtual_Module* m = Sim::find(sn);
    if (!m) {
        ADD_FAILURE() << "no virtual module with SN " << sn;
        static Sim::Virtual_Module none{Sim::Identity{}};
        return none;
    }
    return *m;
}

Trace_File::Trace_File(const std::string& path) : path_(path) {
    USB::trace_set_file(path.c_str());
}

Trace_File::~Trace_File() {
    USB::trace_set_file(nullptr);
}

std::vector<std::string> Trace_File::lines() const {
    USB::trace_flush();  // the writer holds its lines back
    return split_lines(read_file(path_));
}

// A final line end adds no empty line, but blank lines inside are kept: "a\n\nb\n" gives "a", ""
// and "b".
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t nl = text.find('\n', start);
        if (nl == std::string::npos) nl = text.size();
        out.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
    return out;
}

std::string hex_bytes(const std::vector<uint8_t>& bytes) {
    std::string s;
    char b[4];
    for (size_t i = 0; i < bytes.size(); i++) {
        std::snprintf(b, sizeof b, "%02X", bytes[i]);
        if (i) s += ' ';
        s += b;
    }
    return s;
}

}  // namespace zevra_test
