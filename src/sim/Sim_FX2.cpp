#include "sim/Sim_FX2.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>

#include "sim/Sim.h"
#include "sim/Sim_Handlers.h"

namespace Sim {

namespace {

constexpr uint16_t CPUCS = 0xE600;
constexpr uint32_t INTERNAL_END = 0x2000;
constexpr uint8_t FW_AUX_NEEDS_RELOAD = 255;

// Serial numbers of "FX2:SN>MODEL" entries whose target module is still to
// be built. The target is built like any entry ("MODEL:SN..."), appended at
// the end of the bus; when it is created it hands its identity to the FX2 of
// that serial number and leaves the bus.
std::map<uint32_t, bool>& pending_targets() {
    static std::map<uint32_t, bool> t;
    return t;
}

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

std::string trim_blanks(const std::string& s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// Rewrites "FX2:SN>MODEL[:key=value...]" entries as "FX2:SN" and appends a
// target entry "MODEL:SN[:key=value...]" for each. The rewritten entries go
// through the bus's own parser, which refuses malformed targets.
bool strip_targets(const std::string& entries, std::string* stripped, std::map<uint32_t, bool>* found,
                   std::string* error) {
    std::string plain, targets;
    size_t start = 0;
    for (;;) {
        size_t comma = entries.find(',', start);
        std::string e = entries.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        size_t gt = e.find('>');
        if (gt != std::string::npos) {
            const std::string left = trim_blanks(e.substr(0, gt));
            const std::string target = trim_blanks(e.substr(gt + 1));
            const size_t colon = left.find(':');
            const std::string sn_text = colon == std::string::npos ? "" : trim_blanks(left.substr(colon + 1));
            char* end = nullptr;
            unsigned long sn = std::strtoul(sn_text.c_str(), &end, 10);
            const std::string model = target.substr(0, target.find(':'));
            if (trim_blanks(left.substr(0, colon)) != "FX2" || sn_text.empty() || *end || sn > 255 ||
                model.empty() || model == "FX2") {
                if (error) *error = "ZEVRA_SIM entry '" + trim_blanks(e) + "': only FX2:SN>MODEL names a target";
                return false;
            }
            (*found)[static_cast<uint32_t>(sn)] = true;
            const size_t keys = target.find(':');
            targets += "," + model + ":" + sn_text + (keys == std::string::npos ? "" : target.substr(keys));
            e = left;
        }
        plain += (start == 0 ? "" : ",") + e;
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    *stripped = plain + targets;
    return true;
}

// The FX2 on the bus that waits for the target of serial number sn.
Virtual_Module* waiting_fx2(const Virtual_Module& target, uint32_t sn) {
    for (size_t i = 0; i < count(); ++i) {
        Virtual_Module* m = module(i);
        if (m == &target || !m->attached() || m->identity().sn != sn) continue;
        FX2_State& st = fx2(*m);
        if (st.stage == FX2_State::Stage::bare && !st.has_target) return m;
    }
    return nullptr;
}

void on_create(Virtual_Module& m) {
    FX2_State& st = fx2(m);
    st.stage = m.identity().has_firmware ? FX2_State::Stage::running : FX2_State::Stage::bare;
    auto it = pending_targets().find(m.identity().sn);
    if (st.stage != FX2_State::Stage::running || it == pending_targets().end()) return;
    if (Virtual_Module* bare = waiting_fx2(m, m.identity().sn)) {
        fx2(*bare).target = m.identity();
        fx2(*bare).has_target = true;
        pending_targets().erase(it);
        m.detach();
    }
}

// The released CPU runs the code just loaded: the module re-enumerates as
// its next stage.
void start_code(Virtual_Module& m) {
    FX2_State& st = fx2(m);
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
            st.target = m.identity();
            if (st.target.fw_aux == FW_AUX_NEEDS_RELOAD) st.target.fw_aux = 0;
            st.has_target = true;
            m.identity() = loader_identity(st.target);
            st.stage = FX2_State::Stage::loader;
            break;
    }
    m.reenumerate();
}

// Copies between host data and a byte store within [0, limit).
int move_bytes(std::vector<uint8_t>& store, uint32_t limit, const USB::Control_Setup& s, uint8_t* data) {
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
    if (s.value == CPUCS && s.length == 1) {
        if (in) {
            data[0] = st.cpu_held ? 1 : 0;
            return 1;
        }
        const bool was_held = st.cpu_held;
        st.cpu_held = (data[0] & 1) != 0;
        if (was_held && !st.cpu_held && st.code_loaded) start_code(m);
        return 1;
    }
    int moved = move_bytes(st.memory, INTERNAL_END, s, data);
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
    if (moved > 0 && !(s.request_type & 0x80))
        st.boot_written = std::max<uint32_t>(st.boot_written, s.value + s.length);
    return moved;
}

// "FX2:SN>MODEL" entries in ZEVRA_SIM: the targets are taken out before the
// bus reads the variable (lazily, on first use), so it sees plain entries.
struct Environment_Targets {
    Environment_Targets() {
        const char* env = std::getenv("ZEVRA_SIM");
        if (!env || !std::strchr(env, '>')) return;
        std::string stripped;
        std::map<uint32_t, bool> found;
        // A malformed target is left in place for the bus to refuse.
        if (!strip_targets(env, &stripped, &found, nullptr)) return;
        pending_targets() = found;
        setenv("ZEVRA_SIM", stripped.c_str(), 1);
    }
};
const Environment_Targets environment_targets;

}  // namespace

FX2_State& fx2(Virtual_Module& m) {
    FX2_State& st = m.state<FX2_State>();
    if (st.memory.empty()) {
        st.memory.assign(FX2_State::MEMORY, 0);
        st.boot.assign(FX2_State::BOOT_MEMORY, 0xFF);
    }
    return st;
}

std::vector<uint8_t>& boot_memory(Virtual_Module& m) { return fx2(m).boot; }

bool configure_targets(const std::string& entries, std::string* error) {
    std::string stripped;
    std::map<uint32_t, bool> found;
    if (!strip_targets(entries, &stripped, &found, error)) return false;
    pending_targets() = found;
    bool ok = configure(stripped, error);
    pending_targets().clear();
    return ok;
}

ZEVRA_SIM_ON_CREATE(on_create);
ZEVRA_SIM_CONTROL(0xA0, internal_ram);
ZEVRA_SIM_CONTROL(0xA3, external_memory);
ZEVRA_SIM_CONTROL(0xA9, boot_eeprom);

}  // namespace Sim
