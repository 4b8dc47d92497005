/*
 * Turns text into typed property values and back again. A raw string is trimmed, converted by the
 * C library and held against the range listed for its type; a bound row then applies its own check
 * to the result. Both parse functions work on a local value and assign the caller's only at the
 * end, so a refused text yields a reason and leaves the old value in place.
 */
#include "api/Property_Table.h"
#include "files/Utilities.h"

#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace MOL {

namespace {

struct Type_Info {
    Property_Type type;
    const char* name;
    bool is_signed;
    int64_t low;  // signed types
    int64_t high;
    uint64_t top;  // unsigned types
};

// An integer type needs its row here: info() falls back to the Bool row, whose top of 1 would
// refuse everything above 1. The Bool, F64 and Text rows serve for their names alone, since
// property_parse returns before the range test for them.
constexpr Type_Info TYPES[] = {
    {Property_Type::Bool, "bool", false, 0, 0, 1},
    {Property_Type::U8, "u8", false, 0, 0, 0xFFu},
    {Property_Type::I16, "i16", true, INT16_MIN, INT16_MAX, 0},
    {Property_Type::U16, "u16", false, 0, 0, 0xFFFFu},
    {Property_Type::I32, "i32", true, INT32_MIN, INT32_MAX, 0},
    {Property_Type::U32, "u32", false, 0, 0, 0xFFFFFFFFu},
    {Property_Type::U64, "u64", false, 0, 0, UINT64_MAX},
    {Property_Type::F64, "f64", false, 0, 0, 0},
    {Property_Type::Text, "text", false, 0, 0, 0},
};

const Type_Info& info(Property_Type t) {
    for (const Type_Info& i : TYPES)
        if (i.type == t) return i;
    return TYPES[0];
}

struct Bool_Word {
    const char* word;
    bool value;
};
constexpr Bool_Word BOOL_WORDS[] = {
    {"true", true}, {"false", false}, {"1", true}, {"0", false}, {"on", true}, {"off", false},
};

// Integers are decimal unless they start with 0x: a leading zero does not
// make them octal ("010" is ten).
int number_base(const char* s) {
    // The sign is skipped just to look for the prefix, so "-0x10" is read in base 16 and gives
    // -16.
    if (*s == '-' || *s == '+') ++s;
    return s[0] == '0' && (s[1] == 'x' || s[1] == 'X') ? 16 : 10;
}

std::string trimmed(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
    return s.substr(a, b - a);
}

}  // namespace

const char* property_type_name(Property_Type type) {
    return info(type).name;
}

const char* property_tier_name(Property_Tier tier) {
    return tier == Property_Tier::Public ? "public" : "internal";
}

bool property_parse(Property_Type type, const std::string& raw, Property_Value& out,
                    std::string& why) {
    Property_Value v;
    v.type = type;
    if (type == Property_Type::Text) {
        // Taken before the trimming below, so a text keeps its outer spaces and may be empty.
        v.text = raw;
        out = v;
        return true;
    }
    const std::string text = trimmed(raw);
    if (text.empty()) {
        why = "no value given";
        return false;
    }
    if (type == Property_Type::Bool) {
        for (const Bool_Word& w : BOOL_WORDS)
            if (text == w.word) {
                v.b = w.value;
                out = v;
                return true;
            }
        why = "expected true, false, 1, 0, on or off";
        return false;
    }
    const char* s = text.c_str();
    char* end = nullptr;
    // The strto functions set errno on overflow but do not clear it on success, so a stale ERANGE
    // would refuse a good number.
    errno = 0;
    if (type == Property_Type::F64) {
        v.d = std::strtod(s, &end);
        // The first test catches a tail, as in "12V"; the second a text with no digits, such as
        // "+".
        if (*end != '\0' || end == s) {
            why = "not a number";
            return false;
        }
        // strtod reads "inf" and "nan" without an error, hence the second test.
        if (errno == ERANGE || !std::isfinite(v.d)) {
            why = "out of range";
            return false;
        }
        out = v;
        return true;
    }
    const Type_Info& ti = info(type);
    if (ti.is_signed) {
        long long x = std::strtoll(s, &end, number_base(s));
        if (*end != '\0' || end == s) {
            why = "not a whole number";
            return false;
        }
        if (errno == ERANGE || x < ti.low || x > ti.high) {
            why = "out of range";
            return false;
        }
        v.i = x;
    } else {
        // strtoull accepts a minus sign and wraps: "-1" would become UINT64_MAX and pass as a U64.
        if (s[0] == '-') {
            why = "must not be negative";
            return false;
        }
        unsigned long long x = std::strtoull(s, &end, number_base(s));
        if (*end != '\0' || end == s) {
            why = "not a whole number";
            return false;
        }
        // For U64 no value exceeds top, so ERANGE alone reports the overflow.
        if (errno == ERANGE || x > ti.top) {
            why = "out of range";
            return false;
        }
        v.u = x;
    }
    out = v;
    return true;
}

bool property_parse(const Property_Handle& row, const std::string& text, Property_Value& out,
                    std::string& why) {
    Property_Value v;
    if (!property_parse(row.type, text, v, why)) return false;
    if (row.check) {
        // The check sees a value already within its type's range; the text it returns becomes the
        // reason.
        if (const char* refused = row.check(v)) {
            why = refused;
            return false;
        }
    }
    out = v;
    return true;
}

std::string property_refusal(const char* name, Property_Type type, const std::string& text,
                             const std::string& why) {
    return "bad value '" + echo_text(text) + "' for " + name + " (" + property_type_name(type) +
           "): " + why;
}

std::string property_help(const char* description, const char* unit) {
    std::string out = description ? description : "";
    if (unit && *unit) out += std::string(out.empty() ? "[" : " [") + unit + "]";
    return out;
}

std::string property_format(const Property_Value& v) {
    char buf[64];
    switch (v.type) {
        case Property_Type::Bool:
            return v.b ? "true" : "false";
        case Property_Type::I16:
        case Property_Type::I32:
            std::snprintf(buf, sizeof buf, "%" PRId64, v.i);
            return buf;
        case Property_Type::F64:
            // A real with more than 12 significant digits is rounded here, so parsing the text
            // again may give a slightly different value.
            std::snprintf(buf, sizeof buf, "%.12g", v.d);
            return buf;
        case Property_Type::Text:
            return v.text;
        // Serves the unsigned types, which all keep their value in u.
        default:
            std::snprintf(buf, sizeof buf, "%" PRIu64, v.u);
            return buf;
    }
}

}  // namespace MOL
