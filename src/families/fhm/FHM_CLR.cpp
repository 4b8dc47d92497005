/*
 * Drives an FHM module over USB: gains go out as microcontroller commands, DDS lines as single
 * FPGA register bits, and the test table as a packet stream. parser() matches a text line against
 * FHM_TABLE, where "!D" leads to dump_data(). That method opens the stream, appends bytes, sends
 * them through flush_packet() and waits for the module, in that order.
 */
#include "families/fhm/FHM_CLR.h"

#include "families/shared/Family_Front.h"
#include "interpreter/Command_Keywords.h"
#include "interpreter/Command_Table.h"
#include "log/Debug_Dump.h"

namespace MOL {
namespace FHM {

namespace {

// SFR 12 bit of each channel's I/Q select and return-to-zero line.
struct Channel_Bits {
    uint8_t iq;
    uint8_t rz;
};
// Indexed by channel: dds_iq(1, on) changes bit 2 and dds_rz(1, on) bit 3. The channel limit
// follows the length of this array.
constexpr Channel_Bits CHANNELS[] = {{0, 1}, {2, 3}};
constexpr uint8_t CHANNEL_COUNT = sizeof CHANNELS / sizeof CHANNELS[0];

using K = Keyword<FHM_CLR>;

void kw_download(FHM_CLR& d, const Args&) {
    d.dump_data();
    d.log.log_report("Dump Data\n");
}
void kw_accept(FHM_CLR&, const Args&) {}

// Only the character after "!" is compared.
constexpr K FHM_TABLE[] = {
    {"!D", FORM::NONE, "download the test words", kw_download},
    {"!A", FORM::NONE, "accepted, does nothing", kw_accept},
};
ZEVRA_FAMILY_KEYWORDS("fhm", FHM_TABLE);

}  // namespace

// Kept as spelled: "initiadted", the function log's first line as the
// family has always written it.
FHM_CLR::FHM_CLR() : stream(usb, log, usb_cpu) {
    family_logs_open(*this, "FHM_KA.log", "FHM_KA Default Log File initiated!!\n",
                     "FHM_KA_function", "FHM generic function log file initiadted\n");
}

void FHM_CLR::device_ini(uint32_t pid_, uint32_t sn) {
    usb.ini_sn(pid_, sn);
}

void FHM_CLR::gain_i(uint8_t v) {
    usb.cpu_command2(GAIN_COMMAND, GAIN_I, v);
    log.log_report(static_cast<uint32_t>(v), "Gain I: %02X\n");
}

void FHM_CLR::gain_q(uint8_t v) {
    usb.cpu_command2(GAIN_COMMAND, GAIN_Q, v);
}

void FHM_CLR::dds_reset(bool on) {
    fpga.fpga_sfr_set_bit(FHM_REG::DDS_CONTROL, FHM_REG::DDS_RESET_BIT, on);
}
void FHM_CLR::dds_sync(bool on) {
    fpga.fpga_sfr_set_bit(FHM_REG::DDS_SYNC, 0, on);
}

void FHM_CLR::dds_iq(uint8_t ch, bool on) {
    if (ch < CHANNEL_COUNT) fpga.fpga_sfr_set_bit(FHM_REG::DDS_CONTROL, CHANNELS[ch].iq, on);
}

void FHM_CLR::dds_rz(uint8_t ch, bool on) {
    if (ch < CHANNEL_COUNT) fpga.fpga_sfr_set_bit(FHM_REG::DDS_CONTROL, CHANNELS[ch].rz, on);
}

// A closing packet logs its byte count before the hex dump, any other packet after it.
void FHM_CLR::flush_packet(bool closing, const char* format) {
    const uint32_t n = stream.send(closing);
    if (closing) log.log_report(n, format);
    log.print_hex(stream.packet(), stream.packet_size());
    if (!closing) log.log_report(n, format);
}

void FHM_CLR::dump_data() {
    stream.open(0);
    for (uint32_t i = 0; i < TEST_WORDS; ++i) {
        // Makes room before a whole word is appended, so no word is split between packets. At 1016
        // bytes the sum is 1019 and the word still fits; at 1020 it is 1023 and the packet goes
        // out first. The 128 words take 512 bytes, so the closing packet carries them all.
        if (stream.count() + 3 >= MAX_DATA + 1) flush_packet(false, "Dump_Stream dumps %d bytes\n");
        // The index lands in the top byte and is sent last: word 5 is 0x05000000, sent as 00 00 00
        // 05.
        const uint32_t word = fc(i) << 24;
        for (int b = 0; b < 4; ++b) stream.append(static_cast<uint8_t>(word >> (8 * b)));
    }
    flush_packet(true, "Dump_Finale dumps %d bytes\n");
    stream.wait_ready(true);
}

void FHM_CLR::parser(const char* line) {
    family_front(*this, FHM_TABLE, line, "FHM_Parser::parser( %s )\n",
                 "FHM_CLR::parser catches: ( %s )\n");
}

void FHM_CLR::debugdump(FILE* f) {
    if (!f) return;
    debugdump_title(f, "FHM_CLR");
    debugdump_content(f, "stream_first", stream.first());
    debugdump_content(f, "stream_count", stream.count());
    debugdump_end(f, "FHM_CLR");
    MOL_Common_Parser::debugdump(f);
}

}  // namespace FHM
}  // namespace MOL
