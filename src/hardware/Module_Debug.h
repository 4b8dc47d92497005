// Diagnostic reads of the USB microcontroller (command 0xE6): its state
// record, an internal block, its RAM and its boot ROM in 64-byte blocks, and
// the record of the last clock-frequency change.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>

namespace USB {
class UIDC2;
}

namespace MOL {

class MY_LOG;

class Module_Debug {
  public:
    static constexpr uint32_t BLOCK = 64;
    // The microcontroller's memory has 16-bit addresses: a dump longer than
    // that only repeats it, so lengths are cut to this many bytes.
    static constexpr uint32_t ADDRESS_SPACE = 0x10000;

    Module_Debug(USB::UIDC2& usb, MY_LOG& log);

    void module_debug();
    void module_debug_dump_ram(uint32_t address, uint32_t length);
    // Appends the RAM range to "ram_map.bin" in the working directory.
    void module_debug_map_ram(uint32_t address, uint32_t length);
    void module_debug_dump_rom(uint32_t address, uint32_t length);

    // One 64-byte read: sub-command with the address bytes (RAM 2, ROM 3).
    void memory_read(uint8_t sub, uint32_t address, uint8_t* out64);

    void debugdump(FILE* f) const;

  private:
    void request(uint8_t sub, uint8_t* out64);
    // Reads length bytes from address in 64-byte blocks, logging label with
    // each block's address and handing each block (cut to what is left) on.
    void read_blocks(uint8_t sub, const char* label, uint32_t address, uint32_t length,
                     const std::function<void(const uint8_t*, uint32_t)>& take);

    USB::UIDC2& usb_;
    MY_LOG& log_;
};

}  // namespace MOL
