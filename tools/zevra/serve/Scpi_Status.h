// The IEEE 488.2 status of one session: the error/event queue (SCPI
// numbers, bounded: when it is full the newest entry becomes -350 "Queue
// overflow"), the standard event status register with its enable mask, and
// the service request enable mask. Each error sets the event bit of its
// class (-100s command, -200s execution, -300s device-specific, -400s
// query).
#pragma once

#include <cstdint>
#include <deque>
#include <string>

namespace Zevra_Serve {

// Bits of the standard event status register.
enum Esr_Bit : uint8_t {
    ESR_OPC = 0x01,  // operation complete
    ESR_QYE = 0x04,  // query error
    ESR_DDE = 0x08,  // device-specific error
    ESR_EXE = 0x10,  // execution error
    ESR_CME = 0x20,  // command error
    ESR_PON = 0x80,  // power on
};
// Bits of the status byte.
enum Stb_Bit : uint8_t {
    STB_EAV = 0x04,  // error/event queue not empty
    STB_MAV = 0x10,  // message available
    STB_ESB = 0x20,  // an enabled standard event
    STB_MSS = 0x40,  // master summary status
};

// The standard text of a SCPI error number ("Undefined header" for -113).
const char* scpi_error_text(int code);

class Scpi_Status {
  public:
    static constexpr size_t QUEUE_MAX = 32;

    // Queues code with its standard text and, when detail is given,
    // ";detail" after it.
    void error(int code, const std::string& detail = "");
    // The oldest entry as SYSTem:ERRor? answers it: `-113,"Undefined header"`
    // (`0,"No error"` when empty); it leaves the queue.
    std::string next_error();
    size_t error_count() const { return queue_.size(); }

    void set_event(uint8_t bits) { esr_ |= bits; }
    // *ESR?: the register, which reading clears.
    uint8_t read_esr() {
        const uint8_t v = esr_;
        esr_ = 0;
        return v;
    }
    uint8_t ese = 0;  // *ESE
    uint8_t sre = 0;  // *SRE
    // *STB?: EAV, ESB and MSS from the present state; message_available
    // gives MAV.
    uint8_t status_byte(bool message_available) const;
    // *CLS: the queue and the event register cleared.
    void clear() {
        queue_.clear();
        esr_ = 0;
    }

  private:
    std::deque<std::string> queue_;
    uint8_t esr_ = 0;
};

// text as a SCPI string: in double quotes, a double quote doubled.
std::string scpi_quote(const std::string& text);

}  // namespace Zevra_Serve
