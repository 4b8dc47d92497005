// The common command interpreter of every device object. It recognises a
// line by its first character and keyword and calls one operation of the
// hardware model; the three sub-parsers own the USB-CPU, EEPROM and FPGA
// keywords. parser() returns 1 when the line was caught, 0 for a null
// command (reported in the command log and the function channel).
//
// Dispatch order (parser() reads it top to bottom): USB-CPU sub-parser, EEPROM sub-parser, the
// first common table ("%eprom_...", "%fw_data", "!bootup"); on a module with ASIC version 0 the
// FPGA sub-parser alone; otherwise the entry log line, then by first character the "!" table, the
// "@" table, the "%" table or the one-letter table, then the FPGA sub-parser, then the null-command
// report.
//
// Lines are handled on a copy cut to LINE_SIZE - 1 characters.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "hardware/DEVICE.h"
#include "log/Log_Set_Lock.h"
#include "log/Message_Center.h"
#include "interpreter/Parser_EPROM.h"
#include "interpreter/Parser_FPGA.h"
#include "interpreter/Parser_USB_CPU.h"

namespace MOL {

class MOL_Common_Parser : public DEVICE {
  public:
    static constexpr uint32_t ASIC_VERSION_3A2 = 0x3A2;
    static constexpr uint32_t TRIGGER_SPACING_MS = 10;

    MOL_Common_Parser();
    ~MOL_Common_Parser() override;

    int32_t parser(const char* line);
    // Table B, C, E or D by the line's first character (the dispatch past
    // the ASIC gate); true when the line was caught.
    bool parser_tables(const char* line);
    int32_t parser_common0(const char* line);
    int32_t parser_general(const char* line);
    void report_null_command(const char* line);

    int32_t parser_usb_cpu(const char* line) { return usb_cpu_parser.parser_usb_cpu(line); }
    int32_t parser_eprom(const char* line) { return eprom_parser.parser_eprom(line); }
    int32_t parser_fpga(const char* line) { return fpga_parser.parser_fpga(line); }

    // What the family front functions do before a line: empty every
    // message-centre channel, clear the USB report text, progress := 0.
    void front_reset();

    void update_usb_message();
    void redirect_by_sn();

    // The "!flush" sequence for the module's id.
    void module_flush_sequence();
    // "!trigger": count triggers 10 ms apart (one when no count was given).
    void trigger(bool has_count, int64_t count);

    void debugdump(FILE* f);

    // ---- command log (the family device class opens it)
    // Opens name in the working directory (or, with in_log_folder, in the
    // log folder) and writes first_line to it.
    void command_log_open(const char* name, const char* first_line, bool in_log_folder = false);
    // Writes text to the command log (when open) and flushes it.
    void command_log_write(const char* text);
    void command_log_close();
    FILE* command_log = nullptr;
    // The prefix of the module's logs after binding ("AWG_KE_SN007"; with
    // "_pid<N>" when another process held the module's logs, and then
    // logs_in_use_elsewhere). Empty before binding.
    std::string log_prefix;
    bool logs_in_use_elsewhere = false;

    uint32_t op = 0;
    Message_Center message;
    Parser_USB_CPU usb_cpu_parser;
    Parser_EPROM eprom_parser;
    Parser_FPGA fpga_parser;

  private:
    Log_Set_Lock log_lock_;
};

}  // namespace MOL
