/*
 * Turns entry text, from ZEVRA_SIM or from a caller, into virtual modules and keeps them on one
 * process-wide bus that the lookups and the enumeration read. An entry starts as the identity of
 * its model row, is changed by its key=value fields, is checked against the modules already
 * accepted, and only then becomes a Virtual_Module. The environment is read at the first active()
 * call, unless configure, add or reset ran before it: each of them marks it as read. The bus and
 * virtual time are switched on together and off together.
 */
#include "sim/Sim.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "files/Time_Source.h"
#include "files/Utilities.h"
#include "sim/Sim_Backend.h"
#include "sim/Sim_Fault.h"
#include "sim/Sim_Handlers.h"

namespace Sim {

namespace {

// The models a ZEVRA_SIM entry may name and the identity each reports. The
// device category/subcat/aux select the categorisation row of its family.
constexpr Model_Row MODEL_TABLE[] = {
    {"AWG_KA", 0x5168, 0x0100, 1, 2, 0, "AWG subcat 2 aux 0 (0x1000)"},
    {"AWG_KB", 0x5168, 0x0100, 1, 4, 0,
     "AWG subcat 4, with FPGA (0x1400); subcat=2:aux=2 without FPGA"},
    {"AWG_KC", 0x5168, 0x0100, 1, 8, 1,
     "AWG subcat 8 aux 1, 16 uPages (0x1600); other aux 8 uPages"},
    {"AWG_KD", 0x5168, 0x0100, 1, 6, 0, "AWG subcat 6 (0x1700)"},
    {"AWG_KE", 0x5168, 0x0100, 1, 5, 1,
     "AWG subcat 5 aux 1 or 2 with LCD (0x1800); other aux 8 uPages"},
    {"DWG_KB_Tester", 0x5168, 0x0100, 1, 3, 0, "AWG subcat 3 aux 0 (0x2200)"},
    {"DSM_KA", 0x5168, 0x0101, 3, 0, 0, "DSM cat 3, other subcat (0x3001)"},
    {"DSM_KB", 0x5168, 0x0101, 3, 1, 0, "DSM cat 3 subcat 1 (0x3300)"},
    {"DSM_KB-4", 0x5168, 0x0101, 3, 3, 0, "DSM cat 3 subcat 3 (0x3301); aux=1 FPGA version 0x100"},
    {"DSM_KD", 0x5168, 0x0101, 3, 2, 0, "DSM cat 3 subcat 2 (0x3700)"},
    {"DST_KA", 0x5168, 0x0101, 5, 1, 0, "DSM cat 5 subcat 1 (0x5001)"},
    {"DSM_KC", 0x5168, 0x0101, 4, 0, 0, "DSM2 cat 4 (0x3200); subcat 0 level control"},
    {"SYN_KA", 0x5168, 0x0101, 6, 0, 0, "SYN cat 6 (0x3100)"},
    {"WM_KA", 0x5168, 0x0002, 7, 0, 0, "WM cat 7 (0x4000); subcat=2 names WM_KA; VT_KA"},
    {"FHM_KA", 0x5168, 0x0004, 7, 0, 0, "FHM cat 7 (0x3600)"},
    {"FX2", 0x04B4, 0x8613, 0, 0, 0, "unprogrammed microcontroller, answers no identity"},
};

// A bus can be on without modules: configure with a blank text and a refused ZEVRA_SIM both give
// that state. error holds only the refusal of the environment text; configure and add hand theirs
// to the caller.
struct Bus {
    bool env_read = false;
    bool on = false;
    std::vector<std::shared_ptr<Virtual_Module>> modules;
    std::string error;
};

// Never destroyed (see Tap in usb/USB_Trace.cpp).
Bus& bus() {
    static Bus* b = new Bus;
    return *b;
}

// Exact, case-sensitive match. The pointer leads into the static table, so it stays valid for the
// life of the process.
const Model_Row* find_model(const std::string& name) {
    for (const Model_Row& row : MODEL_TABLE)
        if (name == row.model) return &row;
    return nullptr;
}

std::string trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t");
    // A blank text has to end here: substr would throw with npos as its start.
    if (b == std::string::npos) return "";
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// Empty pieces are kept: "a,,b" gives three, and an empty text gives one empty piece, so the
// result has at least one element and parse_entry may read f[0] unchecked. A trailing comma in a
// list therefore ends in an "empty entry" refusal.
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t at = s.find(sep, start);
        out.push_back(s.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return out;
        start = at + 1;
    }
}

// Decimal or 0x-hexadecimal, whole text, at most max.
bool parse_number(const std::string& s, unsigned long max, unsigned long* out) {
    if (s.empty()) return false;
    const bool hex = s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
    const std::string digits = hex ? s.substr(2) : s;
    if (digits.empty()) return false;
    // Checked by hand because strtoul would also take leading blanks or a sign, and would stop
    // quietly at the first foreign character.
    for (char c : digits)
        if (hex ? !std::isxdigit(static_cast<unsigned char>(c))
                : !std::isdigit(static_cast<unsigned char>(c)))
            return false;
    // Eight digits, at most 0xFFFFFFFF or 99999999, fit an unsigned long of 32 bits, so strtoul
    // cannot overflow. Leading zeros count too: "000000001" is refused.
    if (digits.size() > 8) return false;
    unsigned long v = std::strtoul(digits.c_str(), nullptr, hex ? 16 : 10);
    if (v > max) return false;
    *out = v;
    return true;
}

Identity identity_of(const Model_Row& row, uint32_t sn) {
    Identity id;
    id.model = row.model;
    id.vid = row.vid;
    id.pid = row.pid;
    id.sn = sn;
    id.cat = row.cat;
    id.subcat = row.subcat;
    id.aux = row.aux;
    // A device without firmware keeps its serial number here, but its names and firmware fields
    // stay at the defaults of Identity.
    if (row.vid == USB::CYPRESS_VID) {
        id.has_firmware = false;
        return id;
    }
    id.name = row.model;
    id.alias = "Zevra";
    id.fw_ver = 1;
    id.fw_subver = 2;
    id.fw_cat = row.cat;
    id.fw_aux = 0;
    id.fw_name = std::string(row.model) + " Firmware";
    id.fw_alias = "Zevra";
    return id;
}

// Keys of an entry: byte-wide and 16-bit numbers, and texts.
struct Number_Key {
    const char* key;
    unsigned long max;
    void (*set)(Identity&, unsigned long);
};
constexpr Number_Key NUMBER_KEYS[] = {
    {"cat", 255, [](Identity& i, unsigned long v) { i.cat = static_cast<uint8_t>(v); }},
    {"subcat", 255, [](Identity& i, unsigned long v) { i.subcat = static_cast<uint8_t>(v); }},
    {"aux", 255, [](Identity& i, unsigned long v) { i.aux = static_cast<uint8_t>(v); }},
    {"fwver", 255, [](Identity& i, unsigned long v) { i.fw_ver = static_cast<uint8_t>(v); }},
    {"fwsubver", 255, [](Identity& i, unsigned long v) { i.fw_subver = static_cast<uint8_t>(v); }},
    {"fwcat", 255, [](Identity& i, unsigned long v) { i.fw_cat = static_cast<uint8_t>(v); }},
    {"fwaux", 255, [](Identity& i, unsigned long v) { i.fw_aux = static_cast<uint8_t>(v); }},
    {"pid", 0xFFFF, [](Identity& i, unsigned long v) { i.pid = static_cast<uint16_t>(v); }},
    {"vid", 0xFFFF, [](Identity& i, unsigned long v) { i.vid = static_cast<uint16_t>(v); }},
};
struct Text_Key {
    const char* key;
    std::string Identity::*field;
};
const Text_Key TEXT_KEYS[] = {
    {"name", &Identity::name},
    {"alias", &Identity::alias},
    {"fwname", &Identity::fw_name},
    {"fwalias", &Identity::fw_alias},
};

// Writes *out only on success and *why only on failure. Example: "AWG_KA:0x10>DSM_KA:aux=1" splits
// into three fields and gives the AWG_KA identity with sn 16, after_load "DSM_KA" and aux 1.
bool parse_entry(const std::string& raw, Identity* out, std::string* why) {
    const std::string entry = trim(raw);
    // what quotes parts of the entry (a model, a key, a fault): escaped too,
    // and cut where a part is long enough to flood the message.
    auto fail = [&](const std::string& what) {
        *why = "ZEVRA_SIM entry '" + MOL::echo_text(entry) +
               "': " + MOL::echo_text(what, 2 * MOL::ECHO_MAX);
        return false;
    };
    if (entry.empty()) return fail("empty entry");
    std::vector<std::string> f = split(entry, ':');
    const Model_Row* row = find_model(trim(f[0]));
    if (!row) return fail("unknown model '" + trim(f[0]) + "'");
    if (f.size() < 2) return fail("missing serial number (MODEL:SN)");
    std::string sn_field = trim(f[1]);
    std::string after;
    const size_t arrow = sn_field.find('>');
    if (arrow != std::string::npos) {
        after = trim(sn_field.substr(arrow + 1));
        sn_field = trim(sn_field.substr(0, arrow));
        if (!find_model(after)) return fail("'>' names no model ('" + after + "')");
    }
    unsigned long sn = 0;
    if (!parse_number(sn_field, 255, &sn)) return fail("serial number must be 0 to 255");
    Identity id = identity_of(*row, static_cast<uint32_t>(sn));
    id.after_load = after;
    bool fw_cat_given = false;
    // Fields apply from left to right, so a repeated key replaces the earlier value; only fault
    // adds up.
    for (size_t k = 2; k < f.size(); k++) {
        const std::string field = trim(f[k]);
        // The first '=' divides the field, so a value may contain more of them. Blanks around it
        // are not trimmed: "aux = 1" yields the key "aux ", which matches no row of the tables.
        size_t eq = field.find('=');
        if (eq == std::string::npos) return fail("field '" + field + "' is not key=value");
        const std::string key = field.substr(0, eq);
        const std::string value = field.substr(eq + 1);
        bool known = false;
        for (const Number_Key& nk : NUMBER_KEYS) {
            if (key != nk.key) continue;
            unsigned long v = 0;
            if (!parse_number(value, nk.max, &v)) return fail("bad value for '" + key + "'");
            nk.set(id, v);
            if (key == "fwcat") fw_cat_given = true;
            known = true;
        }
        for (const Text_Key& tk : TEXT_KEYS) {
            if (key != tk.key) continue;
            if (value.size() > 63) return fail("text of '" + key + "' longer than 63 characters");
            id.*tk.field = value;
            known = true;
        }
        if (key == "fault") {  // may be given several times (Sim_Fault.h)
            Fault fault;
            std::string why_fault;
            // The parsed fault is used only as a check; what is kept is the text. Two fields
            // fault=A and fault=B leave "A B" in options.
            if (!parse_fault(value, &fault, &why_fault)) return fail(why_fault);
            std::string& all = id.options["fault"];
            all += (all.empty() ? "" : " ") + value;
            known = true;
        }
        if (key == "after") {  // the key form of "SN>MODEL"
            if (!find_model(value)) return fail("after= names no model ('" + value + "')");
            id.after_load = value;
            known = true;
        }
        // Registered keys come last, so a handler cannot take over a key that was handled above.
        if (!known && find_entry_key(key)) {
            Entry_Key_Check check = find_entry_key(key);
            if (!check(value)) return fail("bad value for '" + key + "'");
            id.options[key] = value;
            known = true;
        }
        if (!known) return fail("unknown key '" + key + "'");
    }
    // Done after the loop so that the order of keys does not matter: "cat=4" alone also gives
    // fw_cat 4, while an explicit fwcat wins wherever it stands.
    if (!fw_cat_given) id.fw_cat = id.cat;
    *out = id;
    return true;
}

// Discovery tells modules apart by vendor id, product id and serial number:
// a second module that matches one of ids in all three could never be
// opened on its own.
bool clashes(const Identity& id, const std::vector<const Identity*>& ids, const std::string& entry,
             std::string* why) {
    for (const Identity* other : ids)
        if (other->vid == id.vid && other->pid == id.pid && other->sn == id.sn) {
            char ids_text[32];
            std::snprintf(ids_text, sizeof ids_text, "%04X:%04X", id.vid, id.pid);
            *why = "ZEVRA_SIM entry '" + MOL::echo_text(trim(entry)) + "': serial number " +
                   std::to_string(id.sn) + " is already on the bus as " + ids_text +
                   " (two modules of one serial number cannot be told apart)";
            return true;
        }
    return false;
}

bool parse_all(const std::string& entries, std::vector<Identity>* ids, std::string* why) {
    // A blank text is a valid, empty configuration. Without this test split would return one empty
    // piece and parse_entry would refuse it.
    if (trim(entries).empty()) return true;
    for (const std::string& e : split(entries, ',')) {
        Identity id;
        if (!parse_entry(e, &id, why)) return false;
        // Built anew for each entry, since the push_back below may move the elements of *ids and
        // leave older pointers dangling.
        std::vector<const Identity*> before;
        for (const Identity& other : *ids) before.push_back(&other);
        if (clashes(id, before, e, why)) return false;
        ids->push_back(id);
    }
    return true;
}

void switch_on() {
    bus().on = true;
    MOL::Time_Source::instance().set_virtual(true);
}

void drop_modules() {
    // An open handle shares ownership of its module and outlives the clear below; detaching first
    // is what makes its later transfers fail.
    for (auto& m : bus().modules) m->detach();
    bus().modules.clear();
}

void read_environment() {
    Bus& b = bus();
    if (b.env_read) return;
    b.env_read = true;
    const char* env = std::getenv("ZEVRA_SIM");
    // Unset and empty both leave the bus off, unlike configure(""), which switches it on without
    // modules.
    if (!env || !*env) return;
    std::string why;
    if (!configure(env, &why)) {
        // A refused configuration still selects the virtual bus (empty), so
        // a typo never drives real hardware by surprise.
        b.error = why;
        std::fprintf(stderr, "%s\n", why.c_str());
        switch_on();
    }
}

}  // namespace

const Model_Row* models(size_t& count) {
    count = sizeof MODEL_TABLE / sizeof MODEL_TABLE[0];
    return MODEL_TABLE;
}

// Gives the table defaults only, with no key=value changes, and does not limit sn to 255 as an
// entry does.
bool model_identity(const std::string& model, uint32_t sn, Identity* out) {
    const Model_Row* row = find_model(model);
    if (!row || !out) return false;
    *out = identity_of(*row, sn);
    return true;
}

// All or nothing: the text is parsed into a local list first, so a refused one leaves the present
// modules, the on state and the stored error as they were.
bool configure(const std::string& entries, std::string* error) {
    bus().env_read = true;
    std::vector<Identity> ids;
    std::string why;
    if (!parse_all(entries, &ids, &why)) {
        if (error) *error = why;
        return false;
    }
    drop_modules();
    bus().error.clear();
    // Time turns virtual before the modules are built: what they note of the
    // time at birth (the ms fault keys) is in the clock they then run on.
    switch_on();
    for (const Identity& id : ids) {
        // The module joins the bus before its create hooks run, so a lookup made from a hook
        // already finds it.
        bus().modules.push_back(std::make_shared<Virtual_Module>(id));
        run_on_create(*bus().modules.back());
    }
    return true;
}

Virtual_Module* add(const std::string& entry, std::string* error) {
    bus().env_read = true;
    Identity id;
    std::string why;
    std::vector<const Identity*> on_bus;
    // Detached modules are compared as well: their serial numbers stay taken until configure or
    // reset clears the bus.
    for (const auto& m : bus().modules) on_bus.push_back(&m->identity());
    // The order matters: clashes reads id, which parse_entry fills only when it succeeds.
    if (!parse_entry(entry, &id, &why) || clashes(id, on_bus, entry, &why)) {
        if (error) *error = why;
        return nullptr;
    }
    bus().modules.push_back(std::make_shared<Virtual_Module>(id));
    switch_on();
    run_on_create(*bus().modules.back());
    return bus().modules.back().get();
}

void reset() {
    // Without this the next active() could read ZEVRA_SIM and switch the bus on again.
    bus().env_read = true;
    drop_modules();
    bus().on = false;
    bus().error.clear();
    MOL::Time_Source::instance().set_virtual(false);
}

bool active() {
    read_environment();
    return bus().on;
}

// Does not read the environment: it is 0 until active(), configure or add has filled the bus.
size_t count() {
    return bus().modules.size();
}

Virtual_Module* module(size_t index) {
    return index < bus().modules.size() ? bus().modules[index].get() : nullptr;
}

// Detached modules are found too. Where modules with different product ids share a serial number,
// the first in bus order wins; the overload with pid separates them.
Virtual_Module* find(uint32_t sn) {
    for (auto& m : bus().modules)
        if (m->identity().sn == sn) return m.get();
    return nullptr;
}

Virtual_Module* find(uint16_t pid, uint32_t sn) {
    for (auto& m : bus().modules)
        if (m->identity().pid == pid && m->identity().sn == sn) return m.get();
    return nullptr;
}

const std::string& last_error() {
    return bus().error;
}

// Returns a copy whose shared pointers keep the modules alive, so a caller can loop over it while
// the bus changes.
std::vector<std::shared_ptr<Virtual_Module>> all_modules() {
    return bus().modules;
}

std::vector<std::shared_ptr<Virtual_Module>> attached_modules() {
    std::vector<std::shared_ptr<Virtual_Module>> out;
    for (auto& m : bus().modules)
        if (m->attached()) out.push_back(m);
    return out;
}

}  // namespace Sim
