/*
 * Plays the USB controller of a virtual module as a small state machine: bare chip, loader,
 * running firmware. Control requests read and write two byte stores, and a write to internal RAM
 * while the CPU is held marks code as loaded. Releasing the CPU after that swaps the module's
 * identity for the next stage and re-enumerates it. The order hold, write, release is therefore
 * needed; a release without a write changes only the held flag. The stage also decides which of
 * the other memory requests are answered, and all handlers share the one state that fx2 hands out.
 */
#include "sim/Sim_FX2.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "sim/Sim.h"
#include "sim/Sim_Handlers.h"

namespace Sim {

namespace {

constexpr uint16_t CPUCS = 0xE600;
constexpr uint32_t INTERNAL_END = 0x2000;
constexpr uint8_t FW_AUX_NEEDS_RELOAD = 255;

// Only the vendor id, product id and serial number come from the target. Fields not set here keep
// the defaults of Identity.
Identity loader_identity(const Identity& target) {
    Identity id;
    id.model = "Buffer_Downloader";
    id.vid = target.vid;
    id.pid = target.pid;
    id.sn = target.sn;
    id.name = "Buffer_Downloader";
    id.alias = "Zevra";
    id.fw_ver = 1;
    id.fw_name = "Buffer Downloader";
    id.fw_alias = "Zevra";
    return id;
}

void on_create(Virtual_Module& m) {
    FX2_State& st = fx2(m);
    st.stage = m.identity().has_firmware ? FX2_State::Stage::running : FX2_State::Stage::bare;
    const std::string& after = m.identity().after_load;
    // The target is resolved once, at creation. If model_identity reports failure, has_target is
    // false and the module behaves as if no target had been named.
    if (!after.empty()) st.has_target = model_identity(after, m.identity().sn, &st.target);
}

// The released CPU runs the code just loaded: the module re-enumerates as
// its next stage.
void start_code(Virtual_Module& m) {
    FX2_State& st = fx2(m);
    // Clearing the mark means another hold and release without a new write to RAM starts nothing.
    st.code_loaded = false;
    st.loads++;
    switch (st.stage) {
        case FX2_State::Stage::bare:
            if (!st.has_target) {
                m.detach();
                return;
            }
            m.identity() = loader_identity(st.target);
            st.stage = FX2_State::Stage::loader;
            break;
        case FX2_State::Stage::loader:
            m.identity() = st.target;
            st.stage = FX2_State::Stage::running;
            break;
        case FX2_State::Stage::running:
            // Without a named target the module reloads into itself.
            if (!st.has_target) {
                // The own identity must be saved before loader_identity replaces it below, or the
                // loader would have nothing to return to. It stays the target for later reloads
                // too.
                st.target = m.identity();
                if (st.target.fw_aux == FW_AUX_NEEDS_RELOAD) st.target.fw_aux = 0;
                st.has_target = true;
            }
            m.identity() = loader_identity(st.target);
            st.stage = FX2_State::Stage::loader;
            break;
    }
    m.reenumerate();
}

// Copies between host data and a byte store within [0, limit).
int move_bytes(std::vector<uint8_t>& store, uint32_t limit, const USB::Control_Setup& s,
               uint8_t* data) {
    // The sum is held in 32 bits, so it cannot wrap at 64 KiB. With limit 0x2000, value 0x1FFF and
    // length 2 give end 0x2001, and the whole transfer is refused with nothing copied.
    const uint32_t first = s.value, end = first + s.length;
    if (end > limit) return USB::TRANSFER_PIPE;
    if (s.request_type & 0x80)
        std::memcpy(data, store.data() + first, s.length);
    else
        std::memcpy(store.data() + first, data, s.length);
    return s.length;
}

// 0xA0: internal RAM below 0x2000 and the CPU control register, answered by
// the chip itself in every stage.
int internal_ram(Virtual_Module& m, const USB::Control_Setup& s, uint8_t* data) {
    FX2_State& st = fx2(m);
    const bool in = (s.request_type & 0x80) != 0;
    // Handled before the range check, since 0xE600 lies above internal RAM. An access there of any
    // other length falls through and is refused.
    if (s.value == CPUCS && s.length == 1) {
        if (in) {
            data[0] = st.cpu_held ? 1 : 0;
            return 1;
        }
        const bool was_held = st.cpu_held;
        st.cpu_held = (data[0] & 1) != 0;
        // Needs the step from held to released; writing 0 to a CPU that already runs starts
        // nothing.
        if (was_held && !st.cpu_held && st.code_loaded) start_code(m);
        return 1;
    }
    int moved = move_bytes(st.memory, INTERNAL_END, s, data);
    // Refused or empty writes, reads, and writes to a running CPU do not count as a load.
    if (moved > 0 && !in && st.cpu_held) st.code_loaded = true;
    return moved;
}

// 0xA3: external memory, answered only by the loader.
int external_memory(Virtual_Module& m, const USB::Control_Setup& s, uint8_t* data) {
    FX2_State& st = fx2(m);
    if (st.stage != FX2_State::Stage::loader || s.value < INTERNAL_END) return USB::TRANSFER_PIPE;
    return move_bytes(st.memory, FX2_State::MEMORY, s, data);
}

// 0xA9: the boot memory, answered by firmware in RAM (any stage but bare).
int boot_eeprom(Virtual_Module& m, const USB::Control_Setup& s, uint8_t* data) {
    FX2_State& st = fx2(m);
    if (st.stage == FX2_State::Stage::bare) return USB::TRANSFER_PIPE;
    int moved = move_bytes(st.boot, FX2_State::BOOT_MEMORY, s, data);
    // A high-water mark: 0x40 bytes at 0x100 raise it to 0x140, and a later write below that
    // leaves it alone.
    if (moved > 0 && !(s.request_type & 0x80))
        st.boot_written = std::max<uint32_t>(st.boot_written, s.value + s.length);
    return moved;
}

}  // namespace

FX2_State& fx2(Virtual_Module& m) {
    FX2_State& st = m.state<FX2_State>();
    // Empty memory marks the first use. Handlers must come through here and not call m.state
    // themselves, because move_bytes copies into these vectors and expects them at full size.
    if (st.memory.empty()) {
        st.memory.assign(FX2_State::MEMORY, 0);
        st.boot.assign(FX2_State::BOOT_MEMORY, 0xFF);
    }
    return st;
}

std::vector<uint8_t>& boot_memory(Virtual_Module& m) {
    return fx2(m).boot;
}

ZEVRA_SIM_ON_CREATE(on_create);
ZEVRA_SIM_CONTROL(0xA0, internal_ram);
ZEVRA_SIM_CONTROL(0xA3, external_memory);
ZEVRA_SIM_CONTROL(0xA9, boot_eeprom);

}  // namespace Sim
