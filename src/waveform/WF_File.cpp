// Definition files: writing and reading a WF record as KEY=value lines.
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "files/PARA_SETUP.h"
#include "files/MODULE_CODES.h"
#include "files/TP.h"
#include "files/Utilities.h"
#include "log/Output_Check.h"
#include "waveform/WF.h"
#include "waveform/WF_Text.h"

namespace MOL {
namespace Waveform {

namespace {

// The 32-bit fields stored in the definition file as "KEY=%08X": the same
// table drives writing, reading, the missing-key defaults and the log lines.
struct Hex_Key {
    const char* key;
    // A pointer to member lets one loop serve fields of WF and of its base WFU, whose member
    // pointers convert to this type.
    uint32_t WF::*field;
    // Stored when the key is absent from the file. It is separate from the member's initial value:
    // a fresh record has delay 0, but a file without DELAY sets 16. The number is repeated in the
    // missing text, so change both together.
    uint32_t fallback;
    const char* missing;
};

constexpr Hex_Key HEADER_KEYS[] = {
    {"DATALENGTH", &WF::data_length, 16,
     "Warning: No DATALENGTH Specified, Default (0x10) is used!!\n"},
    {"MEMORYDEPTH", &WF::memory_depth, 16,
     "Warning: No MEMORYDEPTH Specified, Default (0x10) is used!!\n"},
    {"DELAY", &WF::delay, 16, "Warning: No DELAY Specified, Default (0x10) is used!!\n"},
    {"MARKER1", &WF::marker1, 0, "Warning: No MARKER1 Specified, Default (0) is used!!\n"},
    {"MARKER2", &WF::marker2, 8, "Warning: No MARKER2 Specified, Default (8) is used!!\n"},
};

constexpr Hex_Key CHIRP_KEYS[] = {
    {"CHIRP1", &WF::chirp1, 0x1000000,
     "Warning: No Chirp1 Specified, Default (0x1000000) is used!!\n"},
    {"CHIRP2", &WF::chirp2, 0x10000000,
     "Warning: No Chirp2 Specified, Default (0x10000000) is used!!\n"},
    {"CHIRP3", &WF::chirp3, 0x1000000,
     "Warning: No Chirp3 Specified, Default (0x1000000) is used!!\n"},
    {"RESET_T1", &WF::RESET_T1, 0, "Warning: No RESET_T1 Specified, Default (0) is used!!\n"},
    {"RESET_T2", &WF::RESET_T2, 5, "Warning: No RESET_T2 Specified, Default (5) is used!!\n"},
    {"RESET_T3", &WF::RESET_T3, 3, "Warning: No RESET_T3 Specified, Default (3) is used!!\n"},
};

// The four keys of each marker window, "MARKER[i].<suffix>".
struct Marker_Key {
    const char* suffix;
    bool is_flag;  // decimal 0/not 0 written as 0 or 1; else "%X"
    // Exactly one of value and flag is set, as is_flag tells; the other is null and must not be
    // applied to a marker.
    uint32_t WFU_Marker::*value;
    uint8_t WFU_Marker::*flag;
    // Text only. The values really stored for a missing key, 0 for a number and 1 for a flag, are
    // written out in analyze_file and must be kept in step with it.
    const char* fallback_text;  // shown in the missing-key line
};

constexpr Marker_Key MARKER_KEYS[] = {
    {"start", false, &WFU_Marker::start, nullptr, "0"},
    {"width", false, &WFU_Marker::width, nullptr, "0"},
    {"enabled", true, nullptr, &WFU_Marker::enabled, "true"},
    {"polarity", true, nullptr, &WFU_Marker::polarity, "true"},
};

// Hexadecimal reading: true and the value when the text starts a number.
bool parse_hex(const char* text, uint32_t* out) {
    const char* end = nullptr;
    unsigned long long v = read_hex(text, &end);
    // On failure out is left alone, which is how the callers keep a field's earlier value when the
    // text is not a number.
    if (end == text) return false;
    *out = static_cast<uint32_t>(v);
    return true;
}

// Decimal reading: a text that does not convert counts as 0.
int64_t parse_dec(const char* text) {
    // read_integer wants an end pointer, but it is ignored, so callers cannot tell a text that
    // does not convert from a real 0.
    const char* end = nullptr;
    return read_integer(text, &end);
}

// Declared separately to carry the format attribute, which GCC does not accept after the parameter
// list of a definition. It makes the compiler check the arguments against the format.
std::string format_line(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string format_line(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    std::string out;
    append_vprintf(out, format, ap);
    va_end(ap);
    return out;
}

std::string marker_key(int i, const char* suffix) {
    char key[64];
    // There is no trailing "=", unlike in parameter_key, because analyze_file also prints this key
    // in its log lines and adds the "=" there.
    bounded_printf(key, sizeof key, "MARKER[%d].%s", i, suffix);
    return key;
}

std::string parameter_key(char kind, uint32_t i) {
    char key[32];
    bounded_printf(key, sizeof key, "PARA_%c%u=", kind, i);
    return key;
}

constexpr size_t HEADER_COUNT = sizeof HEADER_KEYS / sizeof HEADER_KEYS[0];
constexpr size_t CHIRP_COUNT = sizeof CHIRP_KEYS / sizeof CHIRP_KEYS[0];
constexpr size_t MARKER_COUNT = sizeof MARKER_KEYS / sizeof MARKER_KEYS[0];

// Every key analyze may ask for, made once with the tables of the one pass
// that finds them all, by index.
struct Definition_Keys {
    // These positions must follow the order in which names() pushes the keys, since readers ask by
    // index alone. With 5 header and 6 chirp keys, HEADER is 5, CHIRP 10, MARKER 16, PARA_U 28 and
    // PARA_D 36.
    enum : size_t { CODE, NAME, USER_FILENAME, PARA_N_U, PARA_N_D, HEADER };
    static constexpr size_t CHIRP = HEADER + HEADER_COUNT;
    static constexpr size_t MARKER = CHIRP + CHIRP_COUNT;
    static constexpr size_t PARA_U = MARKER + 3 * MARKER_COUNT;
    static constexpr size_t PARA_D = PARA_U + WF::MAX_PARA;
    static size_t marker(int i, size_t k) {
        // For example marker(1, 2) is 16 + 1 * 4 + 2 = 22, the key "MARKER[1].enabled".
        return MARKER + static_cast<size_t>(i) * MARKER_COUNT + k;
    }

    Definition_Keys() : list(names()) {}
    static std::vector<std::string> names() {
        std::vector<std::string> keys = {"WAVEFORM_CODE", "NAME",
                                         "USER_FILENAME=", "PARA_N_U=", "PARA_N_D="};
        for (const Hex_Key& k : HEADER_KEYS) keys.push_back(k.key);
        for (const Hex_Key& k : CHIRP_KEYS) keys.push_back(k.key);
        for (int i = 0; i < 3; ++i)
            for (const Marker_Key& k : MARKER_KEYS) keys.push_back(marker_key(i, k.suffix));
        // Every possible parameter gets a key, whatever a file's counts say, so the list is the
        // same for all files and can be shared.
        for (uint32_t i = 0; i < WF::MAX_PARA; ++i) keys.push_back(parameter_key('U', i));
        for (uint32_t i = 0; i < WF::MAX_PARA; ++i) keys.push_back(parameter_key('D', i));
        return keys;
    }
    const PARA_KEYS list;
};

const Definition_Keys& definition_keys() {
    // Built at the first call and kept until the program ends; the language makes this
    // initialisation happen once even when threads arrive together.
    static const Definition_Keys keys;
    return keys;
}

}  // namespace

std::string WF::read_path() const {
    // A null dir becomes an empty folder, for which file_in searches the working directory.
    return file_in(native_path(text_or_empty(dir)));
}

void WF::analyze() {
    analyze_file(read_path());
}

// The log lines are collected and written at the end in one piece, or left
// in the caller's text.
void WF::analyze_file(const std::string& file, std::string* lines) {
    std::string own;
    std::string& out = lines ? *lines : own;
    if (report_file && !lines) out.reserve(1024);
    // Called on both ways out. It does nothing when the caller passed lines, as the text is
    // already in the caller's string.
    auto write_log = [this, &out, lines] {
        if (report_file && !lines && !out.empty())
            output_write(report_file, out.data(), out.size());
    };
    PARA_SETUP reader(file.c_str());
    if (!reader.is_open()) {
        // The record is left as it was rather than filled with defaults.
        log(out, "Error in open file: %s\n", file.c_str());
        write_log();
        return;
    }
    const Definition_Keys& keys = definition_keys();
    // Has to come before the get calls below, which name their keys by position in this list.
    reader.prefetch(keys.list);
    char value[PARA_SETUP::VALUE_SIZE];
    uint32_t hex = 0;

    if (reader.get(Definition_Keys::CODE, value, sizeof value)) {
        // The cast wraps modulo 2^32, so a negative number becomes a large code: -1 gives
        // 0xFFFFFFFF, the same value as a missing key.
        code = static_cast<uint32_t>(parse_dec(value));
    } else {
        code = 0xFFFFFFFFu;
        log(out, "Error: No WAVEFORM_CODE Specified!!\n");
    }
    log(out, "Waveform code: %d\n", static_cast<int32_t>(code));

    if (reader.get(Definition_Keys::NAME, value, sizeof value)) {
        set_name(value);
        log(out, "Waveform name: %s\n", name);
    } else {
        set_name("No_Name");
        log(out, "Error: No NAME Specified!!\n");
    }

    // first is the position of the table's first key in Definition_Keys, so first + i and table[i]
    // must name the same key. A missing key stores the fallback, while a key whose text is no
    // hexadecimal number leaves the field as it was; the log line shows whichever value resulted.
    auto read_hex_keys = [&](const Hex_Key* table, size_t n, size_t first) {
        for (size_t i = 0; i < n; ++i) {
            const Hex_Key& k = table[i];
            if (reader.get(first + i, value, sizeof value)) {
                if (parse_hex(value, &hex)) this->*k.field = hex;
            } else {
                this->*k.field = k.fallback;
                log(out, "%s", k.missing);
            }
            log(out, "%s=%08X\n", k.key, this->*k.field);
        }
    };
    read_hex_keys(HEADER_KEYS, HEADER_COUNT, Definition_Keys::HEADER);

    for (int i = 0; i < 3; ++i) {
        WFU_Marker& m = markers[i];
        for (size_t n = 0; n < MARKER_COUNT; ++n) {
            const Marker_Key& k = MARKER_KEYS[n];
            const size_t index = Definition_Keys::marker(i, n);
            const char* key = keys.list.key(index).c_str();
            bool found = reader.get(index, value, sizeof value) != 0;
            if (!found)
                log(out, "Warning: No %s Specified, Default (%s) is used!!\n", key,
                    k.fallback_text);
            if (k.is_flag) {
                // A missing flag counts as set, but one that is present and does not convert
                // counts as 0 through parse_dec.
                m.*k.flag = found ? (parse_dec(value) != 0) : 1;
                log(out, "%s=%s\n", key, flag_text(m.*k.flag));
            } else {
                // As with the header keys, unreadable text keeps the marker's earlier number; only
                // a missing key resets it to 0.
                if (!found)
                    m.*k.value = 0;
                else if (parse_hex(value, &hex))
                    m.*k.value = hex;
                log(out, "%s=%08X\n", key, m.*k.value);
            }
        }
    }

    read_hex_keys(CHIRP_KEYS, CHIRP_COUNT, Definition_Keys::CHIRP);

    if (reader.get(Definition_Keys::USER_FILENAME, value, sizeof value)) {
        replace_text(&user_filename, value);
        log(out, "user_filename: %s\n", user_filename);
    } else {
        // Drops a name left from an earlier read, so that it does not outlive a file that has
        // none.
        string_delete(&user_filename);
        log(out, "No user_filename specified\n");
    }

    // Counts are read as decimals and limited to what the arrays hold.
    auto read_count = [&](size_t key, size_t capacity) -> uint32_t {
        // Stands when the key is missing, and is then limited like a count that was read. With 8
        // entries, "12" gives 8 and "-3" gives 0; with 2 entries, a missing key gives 2.
        int64_t n = 8;
        if (reader.get(key, value, sizeof value)) n = parse_dec(value);
        // Limiting to MAX_PARA as well as to the array keeps PARA_U + i and PARA_D + i inside
        // their own key ranges, even if the array was made longer.
        int64_t limit = capacity < MAX_PARA ? static_cast<int64_t>(capacity) : MAX_PARA;
        if (n > limit) n = limit;
        if (n < 0) n = 0;
        return static_cast<uint32_t>(n);
    };

    n_u = read_count(Definition_Keys::PARA_N_U, para_u.size());
    log(out, "para_n_u: %d\n", static_cast<int32_t>(n_u));
    // Entries from n_u upward are not touched and keep their earlier values.
    for (uint32_t i = 0; i < n_u; ++i) {
        if (reader.get(Definition_Keys::PARA_U + i, value, sizeof value)) {
            if (parse_hex(value, &hex)) para_u[i] = hex;
        } else {
            para_u[i] = 1;
            log(out, "Warning: No unsigned parameter %d Specified!!\n", static_cast<int32_t>(i));
        }
        log(out, "para_u[%2d]: %x\n", static_cast<int32_t>(i), para_u[i]);
    }

    n_d = read_count(Definition_Keys::PARA_N_D, para_d.size());
    log(out, "para_n_d: %d\n", static_cast<int32_t>(n_d));
    for (uint32_t i = 0; i < n_d; ++i) {
        if (reader.get(Definition_Keys::PARA_D + i, value, sizeof value)) {
            char* end = nullptr;
            double v = std::strtod(value, &end);
            // strtod leaves end at value when nothing converts; the parameter then keeps its
            // earlier value instead of becoming 0.
            if (end != value) para_d[i] = v;
        } else {
            para_d[i] = 1.0;
            log(out, "Warning: No double parameter %d Specified!!\n", static_cast<int32_t>(i));
        }
        log(out, "para_d[%2d]: ", static_cast<int32_t>(i));
        log(out, "%16.9E\n", para_d[i]);
    }
    reader.kill();
    write_log();
}

void WF::save_file() {
    // An existing file whose name differs only in case is rewritten in place.
    std::string file = read_path();
    TP writer(file.c_str(), TP_W, 0u, 16384);
    // The record itself is unchanged by a failed save, and without a report file the caller gets
    // no sign of it.
    if (!writer.is_open()) {
        if (report_file) {
            std::fprintf(report_file, "Error in open file: %s\n", file.c_str());
            std::fflush(report_file);
        }
        return;
    }
    if (report_file) {
        std::fprintf(report_file, "Save File %s\n", file.c_str());
        std::fflush(report_file);
    }
    auto put = [&](const std::string& line) { writer.pushstr(line.c_str()); };
    auto put_hex_keys = [&](const Hex_Key* keys, size_t n) {
        // Uses the tables analyze_file reads with, so a key added to one of them is both written
        // and read back.
        for (size_t i = 0; i < n; ++i)
            put(format_line("%s=%08X\n", keys[i].key, this->*keys[i].field));
    };

    put(format_line("NAME=%s\n", text_or_empty(name)));
    put(format_line("WAVEFORM_CODE=%d\n", static_cast<int32_t>(code)));
    put_hex_keys(HEADER_KEYS, sizeof HEADER_KEYS / sizeof HEADER_KEYS[0]);
    for (int i = 0; i < 3; ++i) {
        const WFU_Marker& m = markers[i];
        for (const Marker_Key& k : MARKER_KEYS) {
            if (k.is_flag)
                put(format_line("MARKER[%d].%s=%d\n", i, k.suffix, (m.*k.flag) ? 1 : 0));
            else
                put(format_line("MARKER[%d].%s=%X\n", i, k.suffix, m.*k.value));
        }
    }
    // For other codes the line is left out, so reading the saved file back clears user_filename
    // even if the record held one.
    if (code == AWG::USER_DEFINED || code == AWG::USER_DEFINED_STREAM)
        put(format_line("USER_FILENAME=%s\n", text_or_empty(user_filename)));
    // The count written is the number of lines that follow, even where n_u was set beyond the
    // array.
    uint32_t nu = n_u < para_u.size() ? n_u : static_cast<uint32_t>(para_u.size());
    uint32_t nd = n_d < para_d.size() ? n_d : static_cast<uint32_t>(para_d.size());
    put(format_line("PARA_N_U=%d\n", static_cast<int32_t>(nu)));
    for (uint32_t i = 0; i < nu; ++i) put(format_line("PARA_U%u=%08X\n", i, para_u[i]));
    put(format_line("PARA_N_D=%d\n", static_cast<int32_t>(nd)));
    // Ten significant digits are kept, fewer than a double holds, so a value such as 1/3 comes
    // back slightly rounded. Padding to 16 columns may put blanks after the "=", which strtod
    // skips.
    for (uint32_t i = 0; i < nd; ++i) put(format_line("PARA_D%u=%16.9E\n", i, para_d[i]));
    // Written after the parameters although analyze_file asks for these keys before them, so
    // reading must not depend on the order of the lines.
    put_hex_keys(CHIRP_KEYS, sizeof CHIRP_KEYS / sizeof CHIRP_KEYS[0]);
    writer.close();
}

}  // namespace Waveform
}  // namespace MOL
