/*
 * Keeps a module's pending replies, its bus presence and a ring of the transfers it received. A
 * reply passes from reply() or queue_reply() to take_reply(), and detach() drops whatever is
 * waiting. record() writes each transfer into a slot, with its bytes in pool blocks where
 * possible, and received() and last_ep1() read the slots back later.
 */
#include "sim/Virtual_Module.h"

#include <algorithm>
#include <cstring>

#include "sim/Sim_Backend.h"
#include "sim/Sim_Block_Pool.h"

namespace Sim {

Virtual_Module::Virtual_Module(const Identity& id) : id_(id) {}

Virtual_Module::~Virtual_Module() {
    for (uint8_t* block : blocks_) give_block(block);
}

uint8_t* Virtual_Module::reply() {
    std::memset(reply_, 0, sizeof reply_);
    reply_ready_ = true;
    queued_replies_.clear();
    return reply_;
}

void Virtual_Module::reply(const uint8_t* bytes, size_t n) {
    // reply() zeroes the buffer before the copy, so bytes must not point into it.
    uint8_t* r = reply();
    if (bytes) std::memcpy(r, bytes, std::min(n, REPLY_SIZE));
}

void Virtual_Module::take_reply(uint8_t* out64) {
    if (reply_ready_) {
        std::memcpy(out64, reply_, REPLY_SIZE);
    } else {
        std::memset(out64, 0, REPLY_SIZE);
    }
    // The first queued reply becomes the pending one for the next read. Since queue_reply() does
    // not mark a reply ready, reply() has to come first, or one read of zeros precedes the queued
    // data.
    reply_ready_ = false;
    if (!queued_replies_.empty()) {
        std::memcpy(reply_, queued_replies_.front().data(), REPLY_SIZE);
        queued_replies_.pop_front();
        reply_ready_ = true;
    }
}

void Virtual_Module::queue_reply(const uint8_t* bytes, size_t n) {
    std::vector<uint8_t> r(REPLY_SIZE, 0);
    if (bytes) std::memcpy(r.data(), bytes, std::min(n, REPLY_SIZE));
    queued_replies_.push_back(std::move(r));
}

void Virtual_Module::detach() {
    // A second detach changes nothing, so the generation counts real departures only.
    if (!attached_) return;
    attached_ = false;
    generation_++;
    reply_ready_ = false;
    queued_replies_.clear();
}

void Virtual_Module::attach() {
    attached_ = true;
}

void Virtual_Module::reenumerate() {
    detach();
    attach();
    // The hooks run once the module is attached again, under its new generation.
    run_on_reenumerate(*this);
}

void Virtual_Module::record(const Received& r) {
    record(r.kind, r.data.data(), r.data.size(), r.setup);
}

uint8_t* Virtual_Module::place(size_t slot) const {
    // A block holds 98304 / 1024 = 96 slots, so slot 100 is in block 1 at byte 4 * 1024 = 4096.
    constexpr size_t PER_BLOCK = BLOCK_BYTES / SLOT_BYTES;
    return slot / PER_BLOCK < blocks_.size()
               ? blocks_[slot / PER_BLOCK] + (slot % PER_BLOCK) * SLOT_BYTES
               : nullptr;
}

uint8_t* Virtual_Module::take_place(size_t slot) {
    while (place(slot) == nullptr) {
        uint8_t* block = take_block();
        // Blocks taken before the refusal stay in blocks_ for later slots.
        if (block == nullptr) return nullptr;
        blocks_.push_back(block);
    }
    return place(slot);
}

void Virtual_Module::record(Received::Kind kind, const uint8_t* data, size_t n,
                            const USB::Control_Setup& setup) {
    // Transfer 4096 lands in slot 0 again and overwrites the oldest one.
    const size_t slot = static_cast<size_t>(recorded_ % HISTORY);
    if (slots_.capacity() < HISTORY) slots_.reserve(HISTORY);  // grows without moving the slots
    if (slots_.size() <= slot) slots_.resize(slot + 1);
    Slot& s = slots_[slot];
    s.kind = kind;
    s.setup = setup;
    s.size = n;
    uint8_t* at = n <= SLOT_BYTES ? take_place(slot) : nullptr;
    s.placed = at != nullptr;
    if (s.placed) {
        // An empty transfer may come with a null pointer, which memcpy must not be given.
        if (n > 0) std::memcpy(at, data, n);
        s.large.clear();
    } else {
        s.large.assign(data, data + n);
    }
    ++recorded_;
}

std::vector<uint8_t> Virtual_Module::bytes(uint64_t n) const {
    // Valid only for the last HISTORY transfers; the slot of an older one already holds a newer
    // transfer.
    const size_t slot = static_cast<size_t>(n % HISTORY);
    const Slot& s = slots_[slot];
    if (!s.placed) return s.large;
    const uint8_t* at = place(slot);
    return std::vector<uint8_t>(at, at + s.size);
}

const std::deque<Received>& Virtual_Module::received() const {
    // More transfers since the last call than the history holds: taken in anew.
    if (recorded_ - shown_ > HISTORY) {
        received_.clear();
        // With 10000 recorded and 100 shown, it resumes at 5904, the oldest transfer still in a
        // slot.
        shown_ = recorded_ - HISTORY;
    }
    for (; shown_ < recorded_; ++shown_) {
        const Slot& s = slots_[static_cast<size_t>(shown_ % HISTORY)];
        received_.push_back(Received{s.kind, bytes(shown_), s.setup});
    }
    while (received_.size() > HISTORY) received_.pop_front();
    return received_;
}

void Virtual_Module::clear_received() {
    // Slots and blocks are kept for reuse; their old contents are out of reach because readers
    // stop at recorded_.
    recorded_ = 0;
    shown_ = 0;
    received_.clear();
}

std::vector<uint8_t> Virtual_Module::last_ep1() const {
    const uint64_t oldest = recorded_ > HISTORY ? recorded_ - HISTORY : 0;
    // Compares before decrementing, so 5000 recorded transfers are searched from 4999 down to 904,
    // and none when recorded_ is 0.
    for (uint64_t n = recorded_; n-- > oldest;)
        if (slots_[static_cast<size_t>(n % HISTORY)].kind == Received::EP1) return bytes(n);
    return {};
}

}  // namespace Sim
