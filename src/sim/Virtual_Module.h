// One virtual module: its identity, the pending endpoint-1 reply, the
// packets it received, and the typed state each subsystem attaches to it.
// See Sim_Handlers.h for how handlers are registered.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "usb/USB_Backend.h"

namespace Sim {

// Identity the module reports. The firmware-information reply (0xFF) is
//   byte 1 fw_ver, 2 fw_subver, 3 fw_cat, 4 fw_aux, 5.. fw_name 0 fw_alias 0
// and the device-information reply (0xFD) is
//   byte 1 cat, 2 subcat, 3 aux, 4 sn, 5.. name 0 alias 0
// (both cut at byte 63). has_firmware false (the unprogrammed FX2) answers
// neither.
struct Identity {
    std::string model;  // the model name of the entry ("AWG_KE", "FX2", ...)
    uint16_t vid = 0x5168;
    uint16_t pid = 0;
    uint32_t sn = 0;
    uint8_t cat = 0, subcat = 0, aux = 0;
    std::string name, alias;
    uint8_t fw_ver = 0, fw_subver = 0, fw_cat = 0, fw_aux = 0;
    std::string fw_name, fw_alias;
    bool has_firmware = true;
    // Entry "MODEL:SN>AFTER": the model the module is to come back as once its
    // firmware is loaded (read by the firmware loader's handlers; "" = none).
    std::string after_load;
    // Values of entry keys that subsystems registered (Sim::register_entry_key).
    std::map<std::string, std::string> options;
};

// What the module received, for tests (kept for the last 4096 transfers).
struct Received {
    enum Kind { EP1, EP2, CONTROL } kind;
    std::vector<uint8_t> data;   // bytes sent by the host (control IN: empty)
    USB::Control_Setup setup{};  // for CONTROL
};

class Virtual_Module {
  public:
    static constexpr size_t REPLY_SIZE = 64;
    static constexpr size_t HISTORY = 4096;

    explicit Virtual_Module(const Identity& id);
    ~Virtual_Module();
    Virtual_Module(const Virtual_Module&) = delete;
    Virtual_Module& operator=(const Virtual_Module&) = delete;

    Identity& identity() { return id_; }
    const Identity& identity() const { return id_; }

    // ---- the endpoint-1 reply: a handler that answers prepares exactly one
    // 64-byte reply; the next endpoint-1 read takes it. A read with nothing
    // prepared reads 64 zeros.
    // Starts a fresh zero-filled reply and returns its 64 bytes for filling.
    uint8_t* reply();
    // Same, copying n bytes (cut at 64) into it.
    void reply(const uint8_t* bytes, size_t n);
    bool has_reply() const { return reply_ready_; }
    // A further 64-byte reply (n bytes, cut at 64, zero-filled), served by the
    // read after the pending one: commands that answer with several packets
    // (an EEPROM block read) prepare the first with reply() and queue the rest.
    // A fresh reply() drops what is still queued.
    void queue_reply(const uint8_t* bytes, size_t n);
    // Used by the backend: takes the prepared reply (or zeros).
    void take_reply(uint8_t* out64);

    // ---- typed state of a subsystem, default-constructed on first use and
    // living as long as the module.
    template <class T>
    T& state() {
        // Every transfer asks for several states: the types asked for before
        // are found by the address of their type_info, without comparing names.
        const std::type_info* type = &typeid(T);
        for (const Known& k : known_)
            if (k.type == type) return static_cast<Holder<T>*>(k.holder)->value;
        auto it = states_.find(std::type_index(typeid(T)));
        if (it == states_.end()) {
            it = states_.emplace(std::type_index(typeid(T)), std::make_unique<Holder<T>>()).first;
        }
        known_.push_back({type, it->second.get()});
        return static_cast<Holder<T>*>(it->second.get())->value;
    }
    template <class T>
    bool has_state() const {
        return states_.count(std::type_index(typeid(T))) != 0;
    }

    // ---- bus presence. detach(): the module leaves the bus; open handles
    // fail every transfer from then on (a vanished module). attach(): it is
    // back (a new enumeration sees it; old handles stay dead). The firmware
    // side re-enumerates by changing identity() and calling reenumerate().
    void detach();
    void attach();
    void reenumerate();  // detach + attach, running the re-enumeration hooks
    bool attached() const { return attached_; }
    // Incremented on every detach; a handle opened at another generation is dead.
    uint32_t generation() const { return generation_; }

    // ---- history of received transfers (tests): the last HISTORY of them,
    // oldest first. Their bytes are kept in blocks of the pool of
    // sim/Sim_Block_Pool.h, with no allocation per transfer; the deque is
    // brought up to date by received(), so a reference taken from it shows
    // later transfers once received() has been called again.
    const std::deque<Received>& received() const;
    void clear_received();
    void record(const Received& r);
    void record(Received::Kind kind, const uint8_t* data, size_t n,
                const USB::Control_Setup& setup = {});
    // The last endpoint-1 packet received (empty when none).
    std::vector<uint8_t> last_ep1() const;

  private:
    struct Holder_Base {
        virtual ~Holder_Base() = default;
    };
    template <class T>
    struct Holder : Holder_Base {
        T value{};
    };

    Identity id_;
    uint8_t reply_[REPLY_SIZE] = {};
    bool reply_ready_ = false;
    std::deque<std::vector<uint8_t>> queued_replies_;
    bool attached_ = true;
    uint32_t generation_ = 0;
    std::map<std::type_index, std::unique_ptr<Holder_Base>> states_;
    struct Known {
        const std::type_info* type;
        Holder_Base* holder;
    };
    std::vector<Known> known_;

    // One recorded transfer. Its bytes are at the slot's place in blocks_
    // (SLOT_BYTES a slot) or, when longer or without a block, in large.
    struct Slot {
        Received::Kind kind = Received::EP1;
        USB::Control_Setup setup{};
        size_t size = 0;
        bool placed = false;
        std::vector<uint8_t> large;
    };
    static constexpr size_t SLOT_BYTES = 1024;
    // The place of a slot's bytes (nullptr while its block is not taken);
    // take_place takes the blocks up to it (nullptr when refused).
    uint8_t* place(size_t slot) const;
    uint8_t* take_place(size_t slot);
    std::vector<uint8_t> bytes(uint64_t n) const;  // of the n-th transfer since the last clear
    std::vector<Slot> slots_;                      // transfer n in slot n % HISTORY
    std::vector<uint8_t*> blocks_;
    uint64_t recorded_ = 0;  // transfers since the last clear
    mutable std::deque<Received> received_;
    mutable uint64_t shown_ = 0;  // transfers received_ has taken in
};

}  // namespace Sim
