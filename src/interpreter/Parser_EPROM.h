// Sub-parser of the EEPROM identity keywords ("%eprom_id_...",
// "%eprom_exist", "%file_to_eprom").
#pragma once

#include <cstdint>

namespace MOL {

class MY_LOG;
class Module_EPROM;

class Parser_EPROM {
  public:
    static constexpr uint32_t BOOT_FILE_ADDRESS = 0x9000;
    static constexpr unsigned BOOT_FILE_NAME_SIZE = 128;  // 127 characters

    Parser_EPROM(MY_LOG& log, Module_EPROM& eprom) : log(log), eprom(eprom) {}

    int32_t parser_eprom(const char* line);

    MY_LOG& log;
    Module_EPROM& eprom;
};

}  // namespace MOL
