// The device class of the FHM modules: a two-channel I/Q DDS whose I and Q
// gains are set through the module's microcontroller and whose reset, sync,
// I/Q-select and return-to-zero lines are FPGA special-function register
// bits. The download sends a fixed test table (128 words) over endpoint 2
// in the WM packet stream, plane 0.
#pragma once

#include <cstdint>
#include <cstdio>

#include "families/shared/Plane_Stream.h"
#include "interpreter/MOL_Common_Parser.h"
#include "usb/EP1_Commands.h"

namespace MOL {
namespace FHM {

namespace FHM_REG {
constexpr uint8_t DDS_CONTROL = 12;  // bits 0-3: I/Q and RZ of both channels
constexpr uint8_t DDS_RESET_BIT = 5;
constexpr uint8_t DDS_SYNC = 17;  // bit 0
}  // namespace FHM_REG

class FHM_CLR : public MOL_Common_Parser {
  public:
    static constexpr uint32_t PID = 4;
    static constexpr uint8_t GAIN_COMMAND = USB::ep1_byte("module-specific 1 (AVC, LADCC, I gain)");
    static constexpr uint8_t GAIN_I = USB::ep1_sub("module-specific 1 (AVC, LADCC, I gain)");
    static constexpr uint8_t GAIN_Q = USB::ep1_sub("module-specific 2 (DCTL, LADLY, Q gain)");
    static constexpr uint32_t TEST_WORDS = 128;
    static constexpr uint32_t MAX_DATA = 1020;  // whole words per packet

    FHM_CLR();
    ~FHM_CLR() override = default;

    // ---- device slots: the download and the binding (the other slots
    // keep the device core's do-nothing bodies)
    void dump_data() override;
    void device_ini(uint32_t sn) override { device_ini(PID, sn); }
    void device_ini(uint32_t pid, uint32_t sn) override;

    uint32_t fc(uint32_t i) const { return i; }

    void parser(const char* line);

    void gain_i(uint8_t v);
    void gain_q(uint8_t v);
    void dds_reset(bool on);
    void dds_sync(bool on);
    // Channel 0 or 1; any other channel is ignored.
    void dds_iq(uint8_t ch, bool on);
    void dds_rz(uint8_t ch, bool on);

    void debugdump(FILE* f);

    WM::Plane_Stream stream;

  private:
    void flush_packet(bool closing, const char* format);
};

}  // namespace FHM
}  // namespace MOL
