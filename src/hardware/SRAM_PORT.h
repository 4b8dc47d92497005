// Packs a stream of 24-bit memory words into endpoint-2 packets addressed to
// one of the module's SRAMs.
//
// Packet: byte 0 = SRAM number bits 1-0 in bits 7-6, bits 3-2 in bits 5-4
// (SRAM 4 and above only), frame kind in bits 1-0; bytes 1-2 = payload length,
// little-endian; then the words, three bytes each, least significant first.
// Frame kinds: 0 first full packet, 1 later full packet, 2 closing packet of
// a stream that sent full packets, 3 the only packet of a stream.
#pragma once

#include <cstdint>
#include <vector>

namespace USB {
class UIDC2;
}

namespace MOL {

class SRAM_PORT {
  public:
    static constexpr uint32_t PACKET_SIZE = 1023;
    static constexpr uint32_t HEADER_SIZE = 3;

    explicit SRAM_PORT(USB::UIDC2& usb);

    void ini(uint32_t ram);
    void assign_ram(uint32_t n);
    void write_ram_port(uint32_t word);
    // count words, each ORed with or_bits, as count write_ram_port calls
    // would send them, copied into the packet a packet's worth at a time.
    void write_ram_words(const uint32_t* words, uint32_t count, uint32_t or_bits = 0);
    void flush_ram_port();
    uint8_t ram_code() const;
    // Releases the buffer; writes and flushes send nothing until ini.
    void kill();

    uint32_t ram_number = 0;
    uint32_t packet_size = 0;
    uint32_t pending = 0;
    bool started = false;

  private:
    void send(uint8_t frame_kind);
    // A buffer for a packet of packet_size bytes (and the bytes the copies
    // may reach past it), and room for a word in it.
    bool ready() const;

    USB::UIDC2& usb_;
    std::vector<uint8_t> buffer_;
};

}  // namespace MOL
