/*
 * Converts a settings record between its fields, its packed words, its EEPROM bytes and its text
 * lines. The layout tables give each field's slot, shift and width, and pack_rows and unpack_rows
 * walk them, reaching the fields through the FIELDS accessors. Rows can be tied to a model, which
 * model_is tests against the process-wide module context, so that context must be set before
 * packing or unpacking. The same words can decode differently after it changes. read_in goes from
 * words to fields, while save and report pack first so that the words they print match the fields.
 */
#include "signature/SIGNATURE.h"

#include <cctype>
#include <cstdlib>
#include <type_traits>

#include "files/MODULE_ID.h"
#include "files/Utilities.h"
#include "log/Debug_Dump.h"

namespace MOL {

// These start as zero before any constructor runs, so a record built during static initialisation
// sees a defined context. set_module_context leaves module_id_sub alone.
uint32_t SIGNATURE::module_id = 0;
uint32_t SIGNATURE::module_id_sub = 0;
uint32_t SIGNATURE::module_device_aux = 0;

namespace {

using Model = SIGNATURE::Model;

// Access to one field of a record, so that the layout tables below can name
// fields as data.
struct Field {
    const char* name;
    uint32_t (*get)(const SIGNATURE&);
    void (*set)(SIGNATURE&, uint32_t);
};

// Lambdas without captures convert to plain function pointers, which lets the table be constexpr.
// The setter casts to the member's own type, so 300 stored in an 8-bit field becomes 44. decltype
// of an element such as s.tc[0] is a reference, hence the remove_reference_t.
#define SIG_FIELD(expr, label)                                                      \
    Field {                                                                         \
        label, [](const SIGNATURE& s) -> uint32_t { return s.expr; },               \
            [](SIGNATURE& s, uint32_t v) {                                          \
                s.expr = static_cast<std::remove_reference_t<decltype(s.expr)>>(v); \
            }                                                                       \
    }

// The values index FIELDS, so both lists must keep the same order; the static_assert below
// compares their lengths only, and swapped rows would pass it. F_NONE is both the number of fields
// and the mark for "no second field".
enum F : uint8_t {
    F_RSEL,
    F_RESEL,
    F_SESEL,
    F_DLL,
    F_CK2S,
    F_TC0,
    F_TC1,
    F_TC2,
    F_TC3,
    F_TC4,
    F_TC5,
    F_TC6,
    F_TC7,
    F_FREQ,
    F_VREF,
    F_DATAN,
    F_ATE,
    F_SEL,
    F_INTNP_DELAY,
    F_DDS_SYNCI_DELAY,
    F_LA_POL,
    F_MUX_SEL,
    F_LA_DCC,
    F_LA_DLY,
    F_LDD_DUTY,
    F_LDD_OC,
    F_SEL_OFFSET,
    F_NONE
};

// In the order of the debug dump.
constexpr Field FIELDS[] = {
    SIG_FIELD(rsel, "rsel"),
    SIG_FIELD(resel, "resel"),
    SIG_FIELD(sesel, "sesel"),
    SIG_FIELD(dll, "dll"),
    SIG_FIELD(ck2s, "ck2s"),
    SIG_FIELD(tc[0], "tc[0]"),
    SIG_FIELD(tc[1], "tc[1]"),
    SIG_FIELD(tc[2], "tc[2]"),
    SIG_FIELD(tc[3], "tc[3]"),
    SIG_FIELD(tc[4], "tc[4]"),
    SIG_FIELD(tc[5], "tc[5]"),
    SIG_FIELD(tc[6], "tc[6]"),
    SIG_FIELD(tc[7], "tc[7]"),
    SIG_FIELD(freq, "freq"),
    SIG_FIELD(vref, "vref"),
    SIG_FIELD(datan, "datan"),
    SIG_FIELD(ate, "ate"),
    SIG_FIELD(sel, "sel"),
    SIG_FIELD(intnp_delay, "intnp_delay"),
    SIG_FIELD(dds_synci_delay, "dds_synci_delay"),
    SIG_FIELD(la_pol, "la_pol"),
    SIG_FIELD(mux_sel, "mux_sel"),
    SIG_FIELD(la_dcc, "la_dcc"),
    SIG_FIELD(la_dly, "la_dly"),
    SIG_FIELD(ldd_duty, "ldd_duty"),
    SIG_FIELD(ldd_oc, "ldd_oc"),
    SIG_FIELD(sel_offset, "sel_offset"),
};
static_assert(sizeof FIELDS / sizeof FIELDS[0] == F_NONE, "one access row per field");

#undef SIG_FIELD

// One bit field of a packed form. `also` is a second field ORed in on
// packing and set as well on unpacking (the selection flags share their bits
// with tc[0..2]). `slot` is the word (0 u0, 1 u1, 2 aux[0]) or the byte.
struct Bits {
    F field;
    F also;
    uint8_t slot;
    uint8_t shift;
    uint8_t width;
    Model model;
};

// With the default fields, word 0 is 1000<<19 | 43<<11 | 58<<3 | 1<<2 = 0x1F4159D4, and word 1 is
// 8<<5 = 0x00000100. Frequency has 13 bits, so 8191 is the largest that survives packing. Bits 16
// and 17 of word 1 serve three different fields, which works because their model conditions
// exclude each other; a new row there must keep that true.
constexpr Bits WORD_LAYOUT[] = {
    {F_FREQ, F_NONE, 0, 19, 13, Model::ANY},
    {F_VREF, F_NONE, 0, 11, 8, Model::ANY},
    {F_DATAN, F_NONE, 0, 3, 8, Model::ANY},
    {F_ATE, F_NONE, 0, 2, 1, Model::ANY},
    {F_SEL, F_NONE, 0, 0, 2, Model::ANY},
    {F_RSEL, F_TC0, 1, 0, 1, Model::ANY},
    {F_RESEL, F_TC1, 1, 1, 1, Model::ANY},
    {F_SESEL, F_TC2, 1, 2, 1, Model::ANY},
    {F_DLL, F_NONE, 1, 3, 1, Model::ANY},
    {F_CK2S, F_NONE, 1, 4, 1, Model::ANY},
    {F_INTNP_DELAY, F_NONE, 1, 5, 6, Model::ANY},
    {F_TC3, F_NONE, 1, 11, 1, Model::ANY},
    {F_TC4, F_NONE, 1, 12, 1, Model::ANY},
    {F_TC5, F_NONE, 1, 13, 1, Model::ANY},
    {F_TC6, F_NONE, 1, 14, 1, Model::ANY},
    {F_TC7, F_NONE, 1, 15, 1, Model::ANY},
    {F_SEL_OFFSET, F_NONE, 1, 16, 2, Model::KC},
    {F_MUX_SEL, F_NONE, 1, 16, 2, Model::KE},
    {F_DDS_SYNCI_DELAY, F_NONE, 1, 16, 2, Model::KB4},
    {F_LA_POL, F_NONE, 1, 18, 1, Model::KE},
    {F_LA_DCC, F_NONE, 1, 19, 6, Model::KE},
    {F_LA_DLY, F_NONE, 1, 25, 6, Model::KE},
    {F_LDD_DUTY, F_NONE, 2, 0, 8, Model::KE_AUX2},
    {F_LDD_OC, F_NONE, 2, 8, 8, Model::KE_AUX2},
};

// There are no rows for freq, rsel, resel and sesel, so a slot does not carry them, and tc[0..2]
// are stored without the selection flags ORed in. As an example, sel 1, ate 1 and dll 1 give byte
// 2 = 1 | 4 | 16 = 0x15. Byte 7 has no row.
constexpr Bits EPROM_LAYOUT[] = {
    {F_VREF, F_NONE, 0, 0, 8, Model::ANY},
    {F_DATAN, F_NONE, 1, 0, 8, Model::ANY},
    {F_SEL, F_NONE, 2, 0, 2, Model::ANY},
    {F_ATE, F_NONE, 2, 2, 1, Model::ANY},
    {F_CK2S, F_NONE, 2, 3, 1, Model::ANY},
    {F_DLL, F_NONE, 2, 4, 1, Model::ANY},
    {F_SEL_OFFSET, F_NONE, 2, 5, 2, Model::KC},
    {F_MUX_SEL, F_NONE, 2, 5, 2, Model::KE},
    {F_DDS_SYNCI_DELAY, F_NONE, 2, 5, 2, Model::KB4},
    {F_LA_POL, F_NONE, 2, 7, 1, Model::KE},
    {F_INTNP_DELAY, F_NONE, 3, 0, 6, Model::ANY},
    {F_TC0, F_NONE, 4, 0, 1, Model::ANY},
    {F_TC1, F_NONE, 4, 1, 1, Model::ANY},
    {F_TC2, F_NONE, 4, 2, 1, Model::ANY},
    {F_TC3, F_NONE, 4, 3, 1, Model::ANY},
    {F_TC4, F_NONE, 4, 4, 1, Model::ANY},
    {F_TC5, F_NONE, 4, 5, 1, Model::ANY},
    {F_TC6, F_NONE, 4, 6, 1, Model::ANY},
    {F_TC7, F_NONE, 4, 7, 1, Model::ANY},
    {F_LA_DCC, F_NONE, 5, 0, 6, Model::KE},
    {F_LA_DLY, F_NONE, 6, 0, 6, Model::KE},
};

// Only the first two of the 32 bytes carry data. The rows apply to any model, unlike the same two
// fields in WORD_LAYOUT.
constexpr Bits EPROM_AUX_LAYOUT[] = {
    {F_LDD_DUTY, F_NONE, 0, 0, 8, Model::ANY},
    {F_LDD_OC, F_NONE, 1, 0, 8, Model::ANY},
};

uint32_t mask_of(uint8_t width) {
    // Shifting a 32-bit value by 32 is undefined, so the full width is a case of its own. Width 6
    // gives 0x3F.
    return width >= 32 ? 0xFFFFFFFFu : ((1u << width) - 1u);
}

// A field's value reduced to its packed width; one-bit flags count any
// nonzero value as set.
uint32_t packed_value(const SIGNATURE& s, const Bits& b) {
    uint32_t v = FIELDS[b.field].get(s);
    if (b.also != F_NONE) v |= FIELDS[b.also].get(s);
    // Masking would lose a flag stored as 2, since 2 & 1 is 0, so flags are tested against zero
    // instead.
    if (b.width == 1) return v != 0 ? 1u : 0u;
    // Excess high bits are dropped, not clamped: sel = 5 in its two bits becomes 1.
    return v & mask_of(b.width);
}

void unpack_value(SIGNATURE& s, const Bits& b, uint32_t slot_value) {
    uint32_t v = (slot_value >> b.shift) & mask_of(b.width);
    FIELDS[b.field].set(s, v);
    // Both fields get the same bit, so a round trip does not tell them apart: rsel 1 with tc[0] 0
    // comes back as 1 and 1.
    if (b.also != F_NONE) FIELDS[b.also].set(s, v);
}

// Bits are only ORed in, so the caller must have cleared the slots beforehand, or old bits mix
// with the new ones.
template <size_t N, typename Slot>
void pack_rows(const SIGNATURE& s, const Bits (&rows)[N], Slot* slots) {
    for (const Bits& b : rows)
        if (s.model_is(b.model)) slots[b.slot] |= static_cast<Slot>(packed_value(s, b) << b.shift);
}

// Fields whose row belongs to another model are skipped and keep their present value.
template <size_t N, typename Slot>
void unpack_rows(SIGNATURE& s, const Bits (&rows)[N], const Slot* slots) {
    for (const Bits& b : rows)
        if (s.model_is(b.model)) unpack_value(s, b, slots[b.slot]);
}

// The blank text is as long as the flag's text, which keeps the columns aligned from line to line.
const char* flag_text(uint8_t on, const char* text, const char* blank) {
    return on ? text : blank;
}

}  // namespace

// KE_AUX2 depends on the record as well as on the shared context: with aux_count 0 the driver
// settings are neither packed into nor read from aux[0].
bool SIGNATURE::model_is(Model m) const {
    switch (m) {
        case Model::ANY:
            return true;
        case Model::KC:
            return module_id == AWG_KC;
        case Model::KE:
            return module_id == AWG_KE;
        case Model::KB4:
            return module_id == DSM_KB_4;
        case Model::KE_AUX2:
            return module_id == AWG_KE && module_device_aux >= 2 && aux_count != 0;
    }
    return false;
}

// The words are built in a zeroed local array, since pack_rows needs clear slots. For KE_AUX2 the
// high half of aux[0] survives: aux[0] 0xABCD0000 with ldd_duty 0x12 and ldd_oc 0x34 becomes
// 0xABCD3412.
void SIGNATURE::pack() {
    uint32_t words[3] = {0, 0, 0};
    pack_rows(*this, WORD_LAYOUT, words);
    u0 = words[0];
    u1 = words[1];
    // Only the driver settings live in aux[0], in its low half.
    if (model_is(Model::KE_AUX2)) aux[0] = (aux[0] & 0xFFFF0000u) | (words[2] & 0xFFFFu);
}

void SIGNATURE::unpack() {
    const uint32_t words[3] = {u0, u1, aux[0]};
    unpack_rows(*this, WORD_LAYOUT, words);
}

void SIGNATURE::pack_eprom(uint8_t* bytes8) const {
    if (!bytes8) return;
    // No layout row fills bytes 5 and 6 for these two models, so whatever the caller's buffer
    // holds there stays. The caller must therefore initialise it.
    const bool keeps_5_6 = model_is(Model::KC) || model_is(Model::KB4);
    for (size_t i = 0; i < EPROM_SIZE; ++i)
        if (!(keeps_5_6 && (i == 5 || i == 6))) bytes8[i] = 0;
    pack_rows(*this, EPROM_LAYOUT, bytes8);
}

void SIGNATURE::unpack_eprom(const uint8_t* bytes8) {
    if (bytes8) unpack_rows(*this, EPROM_LAYOUT, bytes8);
}

// The whole 32-byte block is written, zeros included, so the buffer must have that size.
void SIGNATURE::pack_eprom_aux(uint8_t* bytes32) const {
    if (!bytes32) return;
    for (size_t i = 0; i < EPROM_AUX_SIZE; ++i) bytes32[i] = 0;
    pack_rows(*this, EPROM_AUX_LAYOUT, bytes32);
}

void SIGNATURE::unpack_eprom_aux(const uint8_t* bytes32) {
    if (bytes32) unpack_rows(*this, EPROM_AUX_LAYOUT, bytes32);
}

int SIGNATURE::read_in(const char* line) {
    // Word n of the line goes to targets[n], with u0 and u1 ahead of the aux words.
    uint32_t* targets[2 + AUX_WORDS] = {&u0, &u1};
    for (int i = 0; i < AUX_WORDS; ++i) targets[2 + i] = &aux[i];
    int n = 0;
    const char* p = line ? line : "";
    while (n < 2 + AUX_WORDS) {
        while (*p == ' ' || *p == '\t') ++p;
        const char* digits = p;
        // The prefix is skipped only if a hexadecimal digit follows. A bare "0x" thus reads as the
        // word 0 and parsing stops at the x.
        if (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X') &&
            std::isxdigit(static_cast<unsigned char>(digits[2])))
            digits += 2;
        // Tested by hand because strtoull would also accept a sign or a line break. This is also
        // where the ";" of a saved line ends the parsing, before the F of "Freq" could be taken
        // for a digit.
        if (!std::isxdigit(static_cast<unsigned char>(*digits))) break;
        char* end = nullptr;
        *targets[n++] = static_cast<uint32_t>(std::strtoull(digits, &end, 16));
        p = end;
    }
    // Runs even when no word was read, so the fields then come from the words the record already
    // held.
    unpack();
    // u1 was not on the line, so resel comes from ate, and packing again brings the words into
    // step with it.
    if (n == 1) {
        resel = ate ? 0 : 1;
        pack();
    }
    return n;
}

void SIGNATURE::save(FILE* f) {
    if (!f) return;
    pack();
    // The words come first and the rest follows a semicolon, where read_in stops. The text after
    // it is for people and does not affect reading back.
    std::fprintf(f, "%08X %08X", u0, u1);
    // aux_count is a public signed member, so both limits are needed: a negative count prints no
    // aux words and one above 8 stops at the array's end.
    for (int i = 0; i < aux_count && i < AUX_WORDS; ++i) std::fprintf(f, " %08X", aux[i]);
    std::fprintf(f, "\t; Freq(%4d) VREF(%3d) DATAN(%3d) ", freq, vref, datan);
    std::fputs(flag_text(ate, "ate ", "    "), f);
    std::fputs(flag_text(rsel, "rsel ", "     "), f);
    std::fputs(flag_text(resel, "resel ", "      "), f);
    std::fputs(flag_text(sesel, "sesel ", "      "), f);
    std::fputs(flag_text(dll, "DLL ", "    "), f);
    std::fprintf(f, "S%d ", sel);
    std::fprintf(f, "SOFF%d ", sel_offset);
    std::fputs(flag_text(ck2s, "CK2S ", "     "), f);
    std::fprintf(f, "INTNP(%3d) ", intnp_delay);
    for (int k = 0; k < 8; ++k) {
        if (tc[k])
            std::fprintf(f, "tc%c ", '0' + k);
        else
            std::fputs("    ", f);
    }
    if (model_is(Model::KC)) std::fprintf(f, "SEL_OFF(%1X) ", sel_offset);
    if (model_is(Model::KE)) {
        std::fprintf(f, "MUXSEL(%1X) ", mux_sel);
        std::fprintf(f, "LAPOL(%1X) ", la_pol);
        std::fprintf(f, "LADCC(%2X) ", la_dcc);
        std::fprintf(f, "LADLY(%2X) ", la_dly);
        if (model_is(Model::KE_AUX2)) {
            std::fprintf(f, "LDD_DUTY(%2X) ", ldd_duty);
            std::fprintf(f, "LDD_OC(%2X) ", ldd_oc);
        }
    }
    if (model_is(Model::KB4)) std::fprintf(f, "DDS_SYNCI_DELAY(%1X) ", dds_synci_delay);
    std::fputs("\n", f);
}

// The line starts with the frequency, not with the words, so it is not in the form that read_in
// takes; save writes that one.
void SIGNATURE::report(FILE* f) {
    if (!f) return;
    pack();
    std::fprintf(f, "Freq(%5d) -- ", freq);
    std::fprintf(f, "%08X %08X; ", u0, u1);
    for (int i = 0; i < aux_count && i < AUX_WORDS; ++i) std::fprintf(f, "%8X ", aux[i]);
    std::fprintf(f, "VREF(%3d) DATAN(%3d) ", vref, datan);
    std::fputs(flag_text(ate, "ate ", "    "), f);
    std::fputs(flag_text(rsel, "rsel ", "     "), f);
    std::fputs(flag_text(resel, "resel ", "      "), f);
    std::fputs(flag_text(sesel, "sesel ", "      "), f);
    std::fputs(flag_text(dll, "DLL ", "    "), f);
    std::fputs(flag_text(ck2s, "CK2S ", "     "), f);
    std::fprintf(f, "S%d ", sel);
    std::fprintf(f, "SOFF%d ", sel_offset);
    std::fprintf(f, "INTNP(%3d) ", intnp_delay);
    for (int k = 0; k < 8; ++k) {
        if (tc[k])
            std::fprintf(f, "TC%c ", '0' + k);
        else
            std::fputs("    ", f);
    }
    if (model_is(Model::KC)) std::fprintf(f, "MUXSEL(%1d) ", sel_offset);
    if (model_is(Model::KE)) {
        std::fprintf(f, "MUXSEL(%1d) ", mux_sel);
        std::fprintf(f, "%s ", la_pol ? "LAPOL" : "     ");
        std::fprintf(f, "LA_DCC(%2x) ", la_dcc);
        std::fprintf(f, "LA_DLY(%2d) ", la_dly);
        if (module_device_aux >= 2) {
            std::fprintf(f, "LDD_DUTY(%2X) ", ldd_duty);
            std::fprintf(f, "LDD_OC(%2X) ", ldd_oc);
        }
    }
    std::fputs("\n", f);
}

// Being const, this does not pack, so u0, u1 and aux appear as stored and may differ from the
// fields if those were changed since the last pack.
void SIGNATURE::debugdump(FILE* f) const {
    debugdump_title(f, "SIGNATUTE");
    for (const Field& fld : FIELDS) {
        // freq is the one 16-bit field; the 8-bit cast used for the others would show 1000 as 232.
        if (&fld == &FIELDS[F_FREQ])
            debugdump_content(f, fld.name, static_cast<uint16_t>(freq));
        else
            debugdump_content(f, fld.name, static_cast<uint8_t>(fld.get(*this)));
    }
    debugdump_content(f, "u0", u0);
    debugdump_content(f, "u1", u1);
    char name[16];
    for (int i = 0; i < AUX_WORDS; ++i) {
        bounded_printf(name, sizeof name, "aux[%d]", i);
        debugdump_content(f, name, aux[i]);
    }
    debugdump_content(f, "aux_count", aux_count);
    debugdump_end(f, "SIGNATUTE");
}

}  // namespace MOL
