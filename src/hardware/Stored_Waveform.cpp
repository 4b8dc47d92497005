#include "hardware/Stored_Waveform.h"

#include "log/MY_LOG.h"

namespace MOL {

namespace {

// Where each value of Stored_Waveform_Fields goes: packet (0 or 1), byte
// offset and size. The pointer-to-member picks the value.
struct Layout_Row {
    uint8_t packet, offset, size;
    // A plain function pointer is enough because the lambdas capture nothing, which also lets the
    // table be constexpr.
    uint32_t (*get)(const Stored_Waveform_Fields&);
};

#define SW_FIELD(expr) [](const Stored_Waveform_Fields& f) -> uint32_t { return (expr); }

// Bytes that no row covers, such as 36-47 of the first packet, go out as the zeros
// pack_stored_waveform writes first. A data_length of 0x012345 lands in bytes 5-7 as 45 23 01.
constexpr Layout_Row LAYOUT[] = {
    {0, 0, 1, SW_FIELD(f.clock_100mhz)},
    {0, 1, 2, SW_FIELD(f.mark)},
    {0, 3, 2, SW_FIELD(f.code)},
    {0, 5, 3, SW_FIELD(f.data_length)},
    {0, 8, 3, SW_FIELD(f.upage_size)},
    {0, 11, 3, SW_FIELD(f.delay)},
    {0, 14, 3, SW_FIELD(f.marker_start[0])},
    {0, 17, 3, SW_FIELD(f.marker_width[0])},
    {0, 20, 3, SW_FIELD(f.marker_start[1])},
    {0, 23, 3, SW_FIELD(f.marker_width[1])},
    {0, 26, 3, SW_FIELD(f.marker_start[2])},
    {0, 29, 3, SW_FIELD(f.marker_width[2])},
    {0, 32, 2, SW_FIELD(f.intnp_delay)},
    {0, 34, 1, SW_FIELD(f.hw_control)},
    {0, 35, 1, SW_FIELD(f.loop_count)},
    {0, 48, 1, SW_FIELD(f.signature[0])},
    {0, 49, 1, SW_FIELD(f.signature[1])},
    {0, 50, 1, SW_FIELD(f.signature[2])},
    {0, 51, 1, SW_FIELD(f.signature[3])},
    {0, 56, 1, SW_FIELD(f.cntrl[0])},
    {0, 57, 1, SW_FIELD(f.cntrl[1])},
    {0, 58, 1, SW_FIELD(f.cntrl[2])},
    {0, 59, 1, SW_FIELD(f.cntrl[3])},
    {0, 60, 1, SW_FIELD(f.cntrl[4])},
    {0, 61, 1, SW_FIELD(f.cntrl[5])},
    {0, 62, 1, SW_FIELD(f.cntrl[6])},
    {0, 63, 1, SW_FIELD(f.cntrl[7])},
    {1, 0, 3, SW_FIELD(f.reset_t[0])},
    {1, 3, 3, SW_FIELD(f.reset_t[1])},
    {1, 6, 3, SW_FIELD(f.reset_t[2])},
    {1, 9, 4, SW_FIELD(f.chirp[0])},
    {1, 13, 4, SW_FIELD(f.chirp[1])},
    {1, 17, 4, SW_FIELD(f.chirp[2])},
};
#undef SW_FIELD

// One line of a report: a value line (format with one conversion, packet,
// offset, size) or, with size 0, a byte list (title, then count bytes from
// offset each as " %02X", then a line end).
struct Report_Row {
    const char* format;
    uint8_t packet, offset, size, count;
};

constexpr Report_Row READ_BACK[] = {
    {"Clock:         %-2X\n", 0, 0, 1, 0},  {"ID:            %-4X\n", 0, 1, 2, 0},
    {"CODE:          %-4X\n", 0, 3, 2, 0},  {"DATA LENGTH:   %-6X\n", 0, 5, 3, 0},
    {"INTNP DELAY:   %-4X\n", 0, 32, 2, 0}, {"MEMORY_DEPTH:  %-6X\n", 0, 8, 3, 0},
    {"DELAY:         %-6X\n", 0, 11, 3, 0}, {"MARKER1_START: %-6X\n", 0, 14, 3, 0},
    {"MARKER1_WIDTH: %-6X\n", 0, 17, 3, 0}, {"MARKER2_START: %-6X\n", 0, 20, 3, 0},
    {"MARKER2_WIDTH: %-6X\n", 0, 23, 3, 0}, {"MARKER3_START: %-6X\n", 0, 26, 3, 0},
    {"MARKER3_WIDTH: %-6X\n", 0, 29, 3, 0}, {"HW_CONTROL:    %-2X\n", 0, 34, 1, 0},
    {"LOOP_COUNT:    %-2X\n", 0, 35, 1, 0}, {"Signature::    ", 0, 48, 0, 8},
    {"Contrtol::     ", 0, 56, 0, 8},       {"RESET_T1:      %-6X\n", 1, 0, 3, 0},
    {"RESET_T2:      %-6X\n", 1, 3, 3, 0},  {"RESET_T3:      %-6X\n", 1, 6, 3, 0},
    {"F1:            %-8X\n", 1, 9, 4, 0},  {"F2:            %-8X\n", 1, 13, 4, 0},
    {"F3:            %-8X\n", 1, 17, 4, 0},
};

constexpr Report_Row LOAD_REPLY[] = {
    {"F1:            %-8X\n", 0, 1, 4, 0},  {"F2:            %-8X\n", 0, 5, 4, 0},
    {"F3:            %-8X\n", 0, 9, 4, 0},  {"DELAY:         %-8X\n", 0, 13, 4, 0},
    {"Data Length:   %-6X\n", 0, 17, 3, 0}, {"Marker Start:  %-6X\n", 0, 20, 3, 0},
    {"Marker Width:  %-6X\n", 0, 23, 3, 0}, {"Eprom Index:   %-8X\n", 0, 26, 4, 0},
    {"Page Count:    %-2X\n", 0, 30, 1, 0}, {"NP Delay:      %-2X\n", 0, 31, 1, 0},
};

template <size_t N>
void write_report(MY_LOG& log, const Report_Row (&rows)[N], const uint8_t* const* packets) {
    for (const Report_Row& r : rows) {
        const uint8_t* p = packets[r.packet];
        if (r.size == 0) {
            log.log_report(r.format);
            for (uint8_t i = 0; i < r.count; ++i)
                log.log_report(static_cast<uint32_t>(p[r.offset + i]), " %02X");
            log.log_report("\n");
        } else {
            log.log_report(packet_field(p, r.offset, r.size), r.format);
        }
    }
}

}  // namespace

// The factor 1.001 keeps a clock just under a multiple of 100 MHz from being truncated a step too
// low: 1.9999e9 gives 20.019 and so 20, where the bare quotient 19.999 would give 19.
uint32_t stored_waveform_clock(double hz) {
    double v = hz * 1.001 / 100000000.0;
    // Written as a negated comparison so that NaN, which fails every comparison, returns 0 along
    // with negative values.
    if (!(v >= 0.0)) return 0;
    if (v >= 255.0) return 0xFF;  // the field is one byte
    return static_cast<uint32_t>(v);
}

void pack_stored_waveform(const Stored_Waveform_Fields& f, uint8_t* packet1, uint8_t* packet2) {
    uint8_t* packets[2] = {packet1, packet2};
    for (uint8_t* p : packets)
        for (size_t i = 0; i < STORED_WAVEFORM_PACKET; ++i) p[i] = 0;
    for (const Layout_Row& r : LAYOUT)
        put_packet_field(packets[r.packet], r.offset, r.size, r.get(f));
}

void log_stored_waveform(MY_LOG& log, int16_t id, const uint8_t* packet1, const uint8_t* packet2) {
    const uint8_t* packets[2] = {packet1, packet2};
    log.log_report(static_cast<int32_t>(id), "EPROM Waveform [%d]\n");
    write_report(log, READ_BACK, packets);
}

// The table reads up to byte 31, so reply must hold at least 32 bytes.
void log_stored_waveform_load(MY_LOG& log, int16_t id, const uint8_t* reply) {
    const uint8_t* packets[1] = {reply};
    log.log_report(static_cast<int32_t>(id), "\nEPROM Waveform [%d] Load Read Back\n");
    write_report(log, LOAD_REPLY, packets);
}

}  // namespace MOL
