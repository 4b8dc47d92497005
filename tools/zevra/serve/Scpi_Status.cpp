/*
 * Keeps a session's error queue and event bits and formats both for SCPI answers. An error sets
 * the event bit of its class and is queued as finished text, which next_error hands out oldest
 * first. The status byte is computed afresh from the queue, the event register and the two enable
 * masks.
 */
#include "serve/Scpi_Status.h"

namespace Zevra_Serve {

namespace {
struct Error_Row {
    int code;
    const char* text;
};
constexpr Error_Row ERRORS[] = {
    {0, "No error"},
    {-100, "Command error"},
    {-101, "Invalid character"},
    {-102, "Syntax error"},
    {-104, "Data type error"},
    {-108, "Parameter not allowed"},
    {-109, "Missing parameter"},
    {-113, "Undefined header"},
    {-160, "Block data error"},
    {-161, "Invalid block data"},
    {-200, "Execution error"},
    {-221, "Settings conflict"},
    {-222, "Data out of range"},
    {-223, "Too much data"},
    {-224, "Illegal parameter value"},
    {-240, "Hardware error"},
    {-241, "Hardware missing"},
    {-300, "Device-specific error"},
    {-310, "System error"},
    {-350, "Queue overflow"},
    {-363, "Input buffer overrun"},
    {-400, "Query error"},
    {-410, "Query INTERRUPTED"},
    {-420, "Query UNTERMINATED"},
};
}  // namespace

// Numbers missing from the table fall back to the text of their hundred: -115 gives "Command
// error". Numbers outside -100 to -499 give "Error".
const char* scpi_error_text(int code) {
    for (const Error_Row& r : ERRORS)
        if (r.code == code) return r.text;
    if (code <= -100 && code > -200) return "Command error";
    if (code <= -200 && code > -300) return "Execution error";
    if (code <= -300 && code > -400) return "Device-specific error";
    if (code <= -400 && code > -500) return "Query error";
    return "Error";
}

std::string scpi_quote(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// The event bit is set even when the queue is full and the entry itself is lost.
void Scpi_Status::error(int code, const std::string& detail) {
    if (code <= -100 && code > -200)
        set_event(ESR_CME);
    else if (code <= -200 && code > -300)
        set_event(ESR_EXE);
    else if (code <= -300 && code > -400)
        set_event(ESR_DDE);
    else if (code <= -400 && code > -500)
        set_event(ESR_QYE);
    if (queue_.size() >= QUEUE_MAX) {
        // With 32 entries waiting, a further error overwrites the newest with -350 and is not
        // stored itself. The older 31 survive, and more errors just rewrite the same slot.
        queue_.back() = "-350," + scpi_quote(scpi_error_text(-350));
        return;
    }
    std::string text = scpi_error_text(code);
    if (!detail.empty()) {
        // A detail that names its own standard text first keeps it.
        text = detail.compare(0, text.size(), text) == 0 ? detail : text + ";" + detail;
    }
    queue_.push_back(std::to_string(code) + "," + scpi_quote(text));
}

std::string Scpi_Status::next_error() {
    if (queue_.empty()) return "0," + scpi_quote(scpi_error_text(0));
    std::string e = std::move(queue_.front());
    queue_.pop_front();
    return e;
}

uint8_t Scpi_Status::status_byte(bool message_available) const {
    uint8_t stb = 0;
    if (!queue_.empty()) stb |= STB_EAV;
    if (message_available) stb |= STB_MAV;
    if (esr_ & ese) stb |= STB_ESB;
    // Must come last, since it summarises the bits set above. With esr_, ese and sre all 0x20, stb
    // goes from 0x20 to 0x60. The mask keeps the summary bit from enabling itself.
    if (stb & sre & static_cast<uint8_t>(~STB_MSS)) stb |= STB_MSS;
    return stb;
}

}  // namespace Zevra_Serve
