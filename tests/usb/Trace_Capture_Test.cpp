// The pcapng form of the traffic trace and the dissector, read by tshark:
// zevra sessions on the virtual module written as captures, the converter
// from the text form, and the wire-protocol table against what the library
// really sends.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "support/Sim_Test_Support.h"
#include "support/Test_Support.h"
#include "sim/Sim_Config.h"
#include "usb/EP1_Commands.h"
#include "usb/USB_Backend.h"
#include "usb/USB_Trace.h"

using namespace zevra_test;

namespace {

const std::string ZEVRA = ZEVRA_BINARY_DIR "/zevra";
const std::string LUA = ZEVRA_BINARY_DIR "/share/zevra/wireshark/zevra.lua";

struct Cmd_Run {
    int rc;
    std::string out;  // standard output only (tshark as root warns on standard error)
};

Cmd_Run run(const std::string& cmd) {
    Cmd_Run r{-1, ""};
    FILE* p = popen((cmd + " 2>/dev/null").c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    const int st = pclose(p);
    r.rc = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

bool have_tshark() {
    return run("command -v tshark").rc == 0;
}

// One zevra run on the virtual bus with its trace written to trace_file.
Cmd_Run zevra(const std::string& bus, const std::string& trace_file, const std::string& args,
              const std::string& input = "") {
    write_file("stdin.txt", input);
    return run("ZEVRA_SIM='" + bus + "' ZEVRA_TRACE='" + trace_file + "' " + ZEVRA + " " + args +
               " < stdin.txt");
}

// The values of one field, one line per packet (packets without it give "").
std::vector<std::string> fields(const std::string& capture, const std::string& field,
                                const std::string& filter = "", bool lua = false) {
    std::string cmd = "tshark -r '" + capture + "'";
    if (lua) cmd += " -X lua_script:" + LUA;
    if (!filter.empty()) cmd += " -Y '" + filter + "'";
    return split_lines(run(cmd + " -T fields -e " + field).out);
}

// The bytes a text trace line gives for the transfer, as tshark prints them
// ("EP1OUT 3: 34 01 00" -> "340100").
std::string capdata_of(const std::string& line) {
    USB::Trace_Text_Event e;
    std::string why;
    EXPECT_TRUE(USB::trace_parse_line(line, e, why)) << line << ": " << why;
    std::string out;
    char b[4];
    for (uint8_t v : e.bytes) {
        std::snprintf(b, sizeof b, "%02x", v);
        out += b;
    }
    return out;
}

size_t transfer_lines(const std::vector<std::string>& lines) {
    size_t n = 0;
    for (const std::string& l : lines)
        if (l != "CLOSE" && l.rfind("OPEN ", 0) != 0) n++;
    return n;
}

#define REQUIRE_TSHARK() \
    if (!have_tshark()) GTEST_SKIP() << "tshark is not installed"

TEST(Trace_Capture, shell_session_reads_in_tshark_as_the_text_trace_says) {
    REQUIRE_TSHARK();
    Scratch_Dir dir;
    const std::string session = "!arm\n:status\n!usb_purge\n!stop\n";
    // !stop after !usb_purge sends nowhere: the shell refuses that line.
    ASSERT_EQ(zevra("AWG_KE:7", "shell.txt", "shell awg 7", session).rc, 1);
    ASSERT_EQ(zevra("AWG_KE:7", "shell.pcapng", "shell awg 7", session).rc, 1);
    const std::vector<std::string> text = split_lines(read_file("shell.txt"));
    const size_t transfers = transfer_lines(text);
    ASSERT_GT(transfers, 20u);

    // Transfers that never went out (no module open) never reached a bus:
    // the capture leaves them out, so Wireshark shows no error for them; the
    // text trace keeps its FAIL ... not sent lines.
    size_t unsent = 0;
    for (const std::string& l : text)
        if (l.find("not sent (no connection)") != std::string::npos) unsent++;
    EXPECT_GT(unsent, 0u);
    // Every other transfer is a submit and a complete; so is the device
    // descriptor the first OPEN of the module adds.
    EXPECT_EQ(fields("shell.pcapng", "frame.number").size(), 2 * (transfers - unsent) + 2);
    EXPECT_EQ(fields("shell.pcapng", "frame.number", "usb.urb_type == 83").size(),
              transfers - unsent + 1);  // 'S'
    EXPECT_EQ(fields("shell.pcapng", "frame.number", "usb.urb_status == -19").size(), 0u);

    // Payload of the OUT transfers, in order, as the text trace has them.
    std::vector<std::string> out_text;
    for (const std::string& l : text)
        if ((l.find("EP1OUT") != std::string::npos || l.find("EP2OUT") != std::string::npos) &&
            l.find("not sent") == std::string::npos)
            out_text.push_back(capdata_of(l));
    const std::vector<std::string> out_capture = fields(
        "shell.pcapng", "usb.capdata", "usb.urb_type == 83 && usb.endpoint_address.direction == 0");
    EXPECT_EQ(out_capture, out_text);
    // "!arm": 34 01 00, then 15 00.
    bool arm = false;
    for (size_t i = 0; i + 1 < out_capture.size(); i++)
        arm |= out_capture[i] == "340100" && out_capture[i + 1] == "1500";
    EXPECT_TRUE(arm);
    // The device-information reply, with the data of the complete event.
    const std::vector<std::string> replies =
        fields("shell.pcapng", "usb.capdata", "usb.urb_type == 67 && usb.endpoint_address == 0x81");
    ASSERT_FALSE(replies.empty());
    EXPECT_EQ(replies[0].substr(0, 34),
              "fd010501074157475f4b45005a65767261");  // FD, cat 1.5 aux 1 SN 7, "AWG_KE", "Zevra"
}

TEST(Trace_Capture, download_carries_every_data_packet_and_the_dissector_names_them) {
    REQUIRE_TSHARK();
    Scratch_Dir dir;
    const std::string wfa = ZEVRA_SOURCE_DIR "/examples/sine_markers.wfa";
    ASSERT_EQ(zevra("AWG_KE:7", "dl.txt", "download " + wfa + " awg 7").rc, 0);
    ASSERT_EQ(zevra("AWG_KE:7", "dl.pcapng", "download " + wfa + " awg 7").rc, 0);
    std::vector<std::string> data_text;
    for (const std::string& l : split_lines(read_file("dl.txt")))
        if (l.find("EP2OUT") != std::string::npos) data_text.push_back(capdata_of(l));
    ASSERT_GT(data_text.size(), 2u);
    const std::vector<std::string> data =
        fields("dl.pcapng", "usb.capdata", "usb.endpoint_address == 0x02 && usb.urb_type == 83");
    EXPECT_EQ(data, data_text);

    // With the dissector: the data packets' word counts and the commands' names.
    const std::vector<std::string> words =
        fields("dl.pcapng", "zevra.ep2.words", "zevra.ep2.words", true);
    ASSERT_EQ(words.size(), data_text.size());
    for (size_t i = 0; i < words.size(); i++) {
        const std::string& hex = data_text[i];
        const unsigned length = std::stoul(hex.substr(4, 2) + hex.substr(2, 2), nullptr, 16);
        EXPECT_EQ(words[i], std::to_string(length / 3)) << i;
    }
    const std::vector<std::string> names =
        fields("dl.pcapng", "zevra.command_name", "zevra.command_name", true);
    auto has = [&names](const char* n) {
        return std::find(names.begin(), names.end(), n) != names.end();
    };
    EXPECT_TRUE(has("arm"));
    EXPECT_TRUE(has("FPGA register write"));
    EXPECT_TRUE(has("device information"));
    // The arm command, found by its name, is the packet 15 00.
    const std::vector<std::string> arm =
        fields("dl.pcapng", "zevra.command", "zevra.command_name == \"arm\"", true);
    ASSERT_FALSE(arm.empty());
    EXPECT_EQ(arm[0], "0x15");
}

TEST(Trace_Capture, control_transfers_carry_their_setup_packet) {
    REQUIRE_TSHARK();
    Scratch_Dir dir;
    // The loader stage and a two-record firmware file.
    write_file("downloader.hex", ":03000000020010EB\n:00000001FF\n");
    write_file("awg.hex", ":0120000011CE\n:0100000002FD\n:00000001FF\n");
    ASSERT_EQ(zevra("FX2:7>AWG_KE", "fw.pcapng", "firmware load awg.hex --sn 7").rc, 0);
    const std::vector<std::string> requests =
        fields("fw.pcapng", "usb.setup.bRequest", "usb.transfer_type == 2 && usb.urb_type == 83");
    ASSERT_FALSE(requests.empty());
    size_t a0 = 0;
    for (const std::string& r : requests) a0 += r == "160";  // 0xA0
    EXPECT_GE(a0, 3u);                                       // hold the CPU, a record, release it
    // The CPU control register write: wValue E600, one data byte.
    EXPECT_FALSE(
        fields("fw.pcapng", "frame.number", "usb.setup.wValue == 0xe600 && usb.setup.wLength == 1")
            .empty());
}

// The dissector decodes the modules' vendor and product ids only: another
// vendor-specific device in the same capture is left alone.
TEST(Trace_Capture, the_dissector_takes_the_modules_ids_and_no_other_device) {
    REQUIRE_TSHARK();
    Scratch_Dir dir;
    write_file("two.txt",
               "OPEN 5168:0100\nEP1OUT 3: 34 01 00\nCLOSE\n"
               "OPEN 1234:5678\nEP1OUT 3: 34 01 00\nCLOSE\n"
               "OPEN 5555:0101\nEP1OUT 2: 15 00\nCLOSE\n");
    ASSERT_EQ(run(ZEVRA + " trace convert two.txt two.pcapng").rc, 0);
    // Devices 1, 2, 3 in the order opened; each learns its ids from the
    // descriptor the first OPEN adds.
    EXPECT_EQ(fields("two.pcapng", "usb.idVendor", "usb.idVendor"),
              (std::vector<std::string>{"0x5168", "0x1234", "0x5555"}));
    EXPECT_EQ(fields("two.pcapng", "usb.device_address", "zevra", true),
              (std::vector<std::string>{"1", "3"}));
    EXPECT_EQ(fields("two.pcapng", "zevra.command_name", "zevra", true),
              (std::vector<std::string>{"ASIC PE line", "arm"}));
}

// The dissector's ids are those of the library's table, and every
// programmed model of the virtual module is among them.
TEST(Trace_Capture, the_dissector_registers_the_library_table_of_module_ids) {
    const std::string lua = read_file(LUA);
    std::vector<uint32_t> ids;
    for (uint16_t vid : USB::ZEVRA_VIDS)
        for (const USB::Module_Product& p : USB::MODULE_PRODUCTS) {
            char id[16];
            std::snprintf(id, sizeof id, "0x%04X%04X", vid, p.pid);
            EXPECT_NE(lua.find(id), std::string::npos) << id;
            ids.push_back(uint32_t(vid) << 16 | p.pid);
        }
    EXPECT_EQ(lua.find("usb.bulk"), std::string::npos) << "no registration by interface class";
    size_t n = 0;
    const Sim::Model_Row* rows = Sim::models(n);
    for (size_t i = 0; i < n; ++i) {
        if (!USB::is_zevra_vid(rows[i].vid)) continue;  // the unprogrammed FX2
        const uint32_t id = uint32_t(rows[i].vid) << 16 | rows[i].pid;
        EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << rows[i].model;
    }
}

TEST(Trace_Capture, converting_the_text_form_gives_the_capture_of_the_same_traffic) {
    REQUIRE_TSHARK();
    Scratch_Dir dir;
    ASSERT_EQ(zevra("AWG_KE:7", "s.txt", "shell awg 7", "!arm\n").rc, 0);
    ASSERT_EQ(zevra("AWG_KE:7", "s.pcapng", "shell awg 7", "!arm\n").rc, 0);
    ASSERT_EQ(run(ZEVRA + " trace convert s.txt c.pcapng").rc, 0);
    for (const char* field :
         {"usb.capdata", "usb.endpoint_address", "usb.urb_type", "usb.urb_status", "usb.urb_len"})
        EXPECT_EQ(fields("c.pcapng", field), fields("s.pcapng", field)) << field;

    write_file("bad.txt", "OPEN 5168:0100\nEP1OUT 2: 14 00\nEP1OUT 2: 14\n");
    const Cmd_Run refused = run(ZEVRA + " trace convert bad.txt bad.pcapng 2>&1");
    EXPECT_EQ(refused.rc, 1);
    EXPECT_FALSE(file_exists("bad.pcapng"));
}

// Faults of the virtual module's wire, as the text and the capture record
// them: a reply that times out after three bytes, a short command, a stall.
TEST(Trace_Capture, faults_on_the_wire_are_failed_transfers_in_both_forms) {
    Scratch_Dir dir;
    const std::string bus =
        "AWG_KE:7:fault=timeout@ep1in#3/3:fault=short@ep1out#5/1:fault=stall@ep1out#6";
    zevra(bus, "f.txt", "shell awg 7", ":status\n");
    std::vector<std::string> fails;
    for (const std::string& l : split_lines(read_file("f.txt")))
        if (l.rfind("FAIL ", 0) == 0 && l.find("not sent") == std::string::npos) fails.push_back(l);
    ASSERT_EQ(fails.size(), 3u) << read_file("f.txt");
    auto one = [&fails](const std::string& head, const std::string& part) {
        size_t n = 0;
        for (const std::string& l : fails)
            n += l.rfind(head, 0) == 0 && l.find(part) != std::string::npos;
        return n == 1;
    };
    EXPECT_TRUE(one("FAIL EP1IN 64: ", ": TRANSFER_TIMEOUT got 3: ")) << read_file("f.txt");
    EXPECT_TRUE(one("FAIL EP1OUT ", ": short got 1: ")) << read_file("f.txt");
    EXPECT_TRUE(one("FAIL EP1OUT ", ": TRANSFER_PIPE got 0: ")) << read_file("f.txt");

    if (!have_tshark()) GTEST_SKIP() << "tshark is not installed";
    zevra(bus, "f.pcapng", "shell awg 7", ":status\n");
    const std::vector<std::string> timed_out =
        fields("f.pcapng", "usb.urb_len", "usb.urb_type == 67 && usb.urb_status == -110");
    ASSERT_EQ(timed_out, std::vector<std::string>{"3"});
    EXPECT_EQ(
        fields("f.pcapng", "frame.number", "usb.urb_type == 67 && usb.urb_status == -32").size(),
        1u);
    EXPECT_EQ(fields("f.pcapng", "frame.comment", "frame.comment contains \"short got 1\"").size(),
              1u);
}

TEST(Trace_Capture, format_follows_the_name_unless_forced) {
    Scratch_Dir dir;
    const std::string magic("\x0A\x0D\x0D\x0A", 4);
    zevra("AWG_KE:7", "a.pcapng", "shell awg 7", "!arm\n");
    EXPECT_EQ(read_file("a.pcapng").substr(0, 4), magic);
    run("ZEVRA_TRACE_FORMAT=pcapng ZEVRA_SIM=AWG_KE:7 ZEVRA_TRACE=b.txt " + ZEVRA + " list");
    EXPECT_EQ(read_file("b.txt").substr(0, 4), magic);
    run("ZEVRA_TRACE_FORMAT=text ZEVRA_SIM=AWG_KE:7 ZEVRA_TRACE=c.pcapng " + ZEVRA + " list");
    EXPECT_EQ(read_file("c.pcapng").substr(0, 15), "OPEN 5168:0100\n");
}

// Every command packet the library sends in sessions of every family is in
// the wire-protocol table, so the dissector names it.
TEST(Wire_Protocol_Table, lists_every_command_the_library_sends) {
    Scratch_Dir dir;
    const struct {
        const char* bus;
        const char* args;
    } sessions[] = {
        {"AWG_KE:7", "shell awg 7"},  {"AWG_KA:3", "shell awg 3"}, {"DSM_KB:5", "shell dsm 5"},
        {"DSM_KC:4", "shell dsm2 4"}, {"SYN_KA:6", "shell syn 6"}, {"WM_KA:2", "shell wm 2"},
        {"FHM_KA:8", "shell fhm 8"},  {"AWG_KE:7", "demo"},
    };
    for (const auto& s : sessions)
        zevra(s.bus, "all.txt", s.args, "!arm\n!stop\n:status\n!usb_status\n");
    size_t commands = 0;
    for (const std::string& line : split_lines(read_file("all.txt"))) {
        USB::Trace_Text_Event e;
        std::string why;
        ASSERT_TRUE(USB::trace_parse_line(line, e, why)) << line << ": " << why;
        if (e.kind != USB::Trace_Text_Event::TRANSFER || e.endpoint != 0x01 || e.bytes.empty())
            continue;
        const uint8_t byte1 = e.bytes.size() > 1 ? e.bytes[1] : 0;
        EXPECT_NE(USB::ep1_lookup(e.bytes[0], byte1), nullptr) << line;
        commands++;
    }
    EXPECT_GT(commands, 200u);
}

}  // namespace
