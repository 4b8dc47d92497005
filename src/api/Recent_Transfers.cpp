/*
 * Keeps the text lines of the latest USB transfers in a bounded queue. The first request for a
 * non-zero count creates one writer and registers it with the USB trace; its callbacks then turn
 * events into lines and push them, dropping the oldest when the queue is full. Later requests
 * change the limit of that same writer. A mutex guards the queue and its limit, so lines can be
 * read while another thread records.
 */
#include "api/Recent_Transfers.h"

#include <deque>
#include <memory>
#include <mutex>

#include "usb/EP1_Commands.h"
#include "usb/USB_Trace.h"

namespace MOL {

namespace {

constexpr size_t MOST = 10000;

class Recent_Writer : public USB::Trace_Writer {
  public:
    void open(uint16_t, uint16_t) override { push("OPEN"); }
    void close() override { push("CLOSE"); }
    void transfer(const USB::Trace_Transfer& t) override {
        // A data packet's line would hold its whole kilobyte (and a reply its
        // 64 bytes): the head stands for it, so keeping lines costs little
        // during a download.
        constexpr size_t HEAD = 12;
        std::string line;
        const char* tag = t.endpoint == 0x02 ? "EP2OUT" : (t.endpoint == 0x81 ? "EP1IN" : nullptr);
        if (tag != nullptr && t.setup == nullptr && t.complete() && t.requested > HEAD &&
            t.data != nullptr) {
            line = USB::trace_line(tag, t.data, HEAD);
            // trace_line was given just HEAD bytes, so the part before the colon is rebuilt with
            // the true size: 512 bytes read "EP2OUT 512", then the first twelve bytes and " ...".
            const size_t colon = line.find(':');
            if (colon != std::string::npos)
                line = std::string(tag) + " " + std::to_string(t.requested) + line.substr(colon) +
                       " ...";
        } else {
            line = USB::trace_text_line(t);
        }
        if (t.endpoint == 0x01 && t.setup == nullptr && t.requested > 0 && t.data != nullptr) {
            // A packet of one byte has no second one to read, so 0 takes its place.
            const std::string name = ep1_command_name(t.data[0], t.requested > 1 ? t.data[1] : 0);
            if (!name.empty()) line += "  [" + name + "]";
        }
        push(std::move(line));
    }
    void set_count(size_t n) {
        std::lock_guard<std::mutex> lock(mutex_);
        count_ = n;
        while (lines_.size() > count_) lines_.pop_front();
    }
    std::vector<std::string> lines() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return std::vector<std::string>(lines_.begin(), lines_.end());
    }

  private:
    void push(std::string line) {
        std::lock_guard<std::mutex> lock(mutex_);
        // Must come before the size test: with a count of 0 an empty queue would look full, and
        // pop_front on an empty deque is undefined.
        if (count_ == 0) return;
        if (lines_.size() == count_) lines_.pop_front();
        lines_.push_back(std::move(line));
    }
    mutable std::mutex mutex_;
    size_t count_ = 0;
    std::deque<std::string> lines_;
};

std::shared_ptr<Recent_Writer>& writer() {
    static std::shared_ptr<Recent_Writer> w;
    return w;
}

}  // namespace

void keep_recent_transfers(size_t count) {
    if (count > MOST) count = MOST;
    std::shared_ptr<Recent_Writer>& w = writer();
    if (!w) {
        if (count == 0) return;
        w = std::make_shared<Recent_Writer>();
        USB::trace_add_writer(w);
    }
    w->set_count(count);
}

std::vector<std::string> recent_transfers() {
    const std::shared_ptr<Recent_Writer>& w = writer();
    return w ? w->lines() : std::vector<std::string>{};
}

std::string ep1_command_name(unsigned cmd, unsigned byte1) {
    // Refused before the narrowing casts, which would make 0x134 look like 0x34.
    if (cmd > 0xFF || byte1 > 0xFF) return "";
    const USB::EP1_Command* c =
        USB::ep1_lookup(static_cast<uint8_t>(cmd), static_cast<uint8_t>(byte1));
    return c != nullptr ? c->name : "";
}

}  // namespace MOL
