/*
 * Keeps what a virtual module shows the host: the pending endpoint-1 reply with its queue, its
 * presence on the bus, and a bounded history of transfers. Handlers prepare replies, and each read
 * takes one and moves the next queued one up.
 */
#include "sim/Virtual_Module.h"

#include <algorithm>
#include <cstring>

#include "sim/Sim_Backend.h"

namespace Sim {

Virtual_Module::Virtual_Module(const Identity& id) : id_(id) {}

Virtual_Module::~Virtual_Module() = default;

uint8_t* Virtual_Module::reply() {
    std::memset(reply_, 0, sizeof reply_);
    reply_ready_ = true;
    queued_replies_.clear();
    return reply_;
}

// With null bytes the reply is still prepared, as 64 zeros.
void Virtual_Module::reply(const uint8_t* bytes, size_t n) {
    uint8_t* r = reply();
    if (bytes) std::memcpy(r, bytes, std::min(n, REPLY_SIZE));
}

void Virtual_Module::take_reply(uint8_t* out64) {
    if (reply_ready_) {
        std::memcpy(out64, reply_, REPLY_SIZE);
    } else {
        std::memset(out64, 0, REPLY_SIZE);
    }
    reply_ready_ = false;
    if (!queued_replies_.empty()) {
        std::memcpy(reply_, queued_replies_.front().data(), REPLY_SIZE);
        queued_replies_.pop_front();
        reply_ready_ = true;
    }
}

// Does not mark a reply as ready, so reply() must come first; otherwise the next read returns
// zeros and this packet follows only after it.
void Virtual_Module::queue_reply(const uint8_t* bytes, size_t n) {
    std::vector<uint8_t> r(REPLY_SIZE, 0);
    if (bytes) std::memcpy(r.data(), bytes, std::min(n, REPLY_SIZE));
    queued_replies_.push_back(std::move(r));
}

void Virtual_Module::detach() {
    if (!attached_) return;
    attached_ = false;
    // Handles opened before this point stay dead even after attach(), because their generation no
    // longer matches. A repeated detach returns above and leaves the number alone.
    generation_++;
    reply_ready_ = false;
    queued_replies_.clear();
}

void Virtual_Module::attach() { attached_ = true; }

void Virtual_Module::reenumerate() {
    detach();
    attach();
    // The hooks run last, when the module is attached again under its new generation.
    run_on_reenumerate(*this);
}

void Virtual_Module::record(Received r) {
    received_.push_back(std::move(r));
    while (received_.size() > HISTORY) received_.pop_front();
}

void Virtual_Module::record(Received::Kind kind, const uint8_t* data, size_t n, const USB::Control_Setup& setup) {
    if (received_.size() < HISTORY) {
        received_.push_back(Received{kind, std::vector<uint8_t>(data, data + n), setup});
        return;
    }
    // Moving the oldest entry out keeps its buffer, which assign then reuses when it is large
    // enough.
    Received r = std::move(received_.front());
    received_.pop_front();
    r.kind = kind;
    r.data.assign(data, data + n);
    r.setup = setup;
    received_.push_back(std::move(r));
    while (received_.size() > HISTORY) received_.pop_front();
}

std::vector<uint8_t> Virtual_Module::last_ep1() const {
    for (auto it = received_.rbegin(); it != received_.rend(); ++it)
        if (it->kind == Received::EP1) return it->data;
    return {};
}

}  // namespace Sim
