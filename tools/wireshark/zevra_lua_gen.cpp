// Writes the Wireshark dissector of the module's protocol: the tables the
// library sends by (the endpoint-1 commands and sub-commands with their
// argument names, the endpoint-2 frame kinds, the FPGA register fields)
// followed by the dissector body from the template.
//
//   zevra_lua_gen TEMPLATE OUT
//
// The line "-- @ZEVRA_TABLES@" of the template is replaced by the tables.
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "hardware/Module_FPGA.h"
#include "usb/EP1_Commands.h"
#include "usb/USB_Backend.h"

namespace {

// A Lua string literal.
std::string quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

std::string hex(unsigned v) {
    char b[8];
    std::snprintf(b, sizeof b, "0x%02X", v);
    return b;
}

std::string arg_list(const char* args) {
    std::string out = "{";
    std::string item;
    std::istringstream in(args);
    bool first = true;
    while (std::getline(in, item, ',')) {
        if (item.empty()) continue;
        out += (first ? "" : ", ") + quoted(item);
        first = false;
    }
    return out + "}";
}

std::string tables() {
    std::ostringstream o;
    o << "-- Generated from the library's wire-protocol and register tables; do not edit.\n";
    // The modules' vendor and product ids (vid << 16 | pid), as discovery knows them.
    o << "local PRODUCTS = {";
    for (uint16_t vid : USB::ZEVRA_VIDS)
        for (const USB::Module_Product& p : USB::MODULE_PRODUCTS) {
            char id[16];
            std::snprintf(id, sizeof id, "0x%04X%04X", vid, p.pid);
            o << id << ", ";
        }
    o << "}\n";
    o << "local EXTENDED = {";
    for (const USB::EP1_Extended& e : USB::EP1_EXTENDED) o << "[" << hex(e.cmd) << "] = true, ";
    o << "}\n";
    o << "local COMMANDS = {\n";
    for (const USB::EP1_Command& c : USB::EP1_COMMANDS)
        if (c.sub < 0)
            o << "    [" << hex(c.cmd) << "] = {" << quoted(c.name) << ", " << arg_list(c.args)
              << "},\n";
    o << "}\n";
    o << "local SUBCOMMANDS = {\n";
    for (const USB::EP1_Extended& e : USB::EP1_EXTENDED) {
        const uint8_t ext = e.cmd;
        o << "    [" << hex(ext) << "] = {\n";
        for (const USB::EP1_Command& c : USB::EP1_COMMANDS)
            if (c.cmd == ext && c.sub >= 0)
                o << "        [" << hex(static_cast<unsigned>(c.sub)) << "] = {" << quoted(c.name)
                  << ", " << arg_list(c.args) << "},\n";
        o << "    },\n";
    }
    o << "}\n";
    o << "local EP2_KINDS = {";
    for (const USB::EP2_Frame_Kind& k : USB::EP2_FRAME_KINDS)
        o << "[" << unsigned(k.kind) << "] = " << quoted(k.name) << ", ";
    o << "}\n";
    o << "local EP2_HEADER_BYTES = " << USB::EP2_HEADER_BYTES << "\n";
    o << "local EP2_WORD_BYTES = " << USB::EP2_WORD_BYTES << "\n";
    // Register names: the labels of each register's fields, lowest bit first.
    std::map<unsigned, std::map<unsigned, std::string>> names[2];
    for (const MOL::Fpga_Report_Field& f : MOL::fpga_report_fields()) {
        for (unsigned byte = 0; byte * 8 < f.width; byte++) {
            std::string label = f.label;
            if (f.width > 8) label += " byte " + std::to_string(byte);
            names[f.hsr][f.reg + byte][f.lo] = label;
        }
    }
    const char* const table_names[2] = {"SFR_NAMES", "HSR_NAMES"};
    for (int h = 0; h < 2; h++) {
        o << "local " << table_names[h] << " = {\n";
        for (const auto& reg : names[h]) {
            std::string joined;
            for (const auto& field : reg.second)
                joined += (joined.empty() ? "" : ", ") + field.second;
            o << "    [" << reg.first << "] = " << quoted(joined) << ",\n";
        }
        o << "}\n";
    }
    return o.str();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: zevra_lua_gen TEMPLATE OUT\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "zevra_lua_gen: cannot read %s\n", argv[1]);
        return 1;
    }
    std::ostringstream out;
    std::string line;
    bool placed = false;
    while (std::getline(in, line)) {
        if (line == "-- @ZEVRA_TABLES@") {
            out << tables();
            placed = true;
        } else {
            out << line << "\n";
        }
    }
    if (!placed) {
        std::fprintf(stderr, "zevra_lua_gen: %s has no '-- @ZEVRA_TABLES@' line\n", argv[1]);
        return 1;
    }
    std::ofstream f(argv[2], std::ios::binary);
    f << out.str();
    if (!f) {
        std::fprintf(stderr, "zevra_lua_gen: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
