// The property table of an API class: one row per property a client can read
// or set (name, type, getter, setter, tier). Each family class builds its
// table once; the zevra shell and language bindings walk it, so it is the one
// place that says what is reachable by name.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

namespace MOL {

enum class Property_Type : uint8_t { Bool, U8, I16, U16, I32, U32, U64, F64, Text };

// Public: the client interface. Internal: members for the system's own
// front-end applications.
enum class Property_Tier : uint8_t { Public, Internal };

const char* property_type_name(Property_Type type);
const char* property_tier_name(Property_Tier tier);

// A value crossing the table. Integers are held in i (signed types) or u
// (unsigned types), reals in d, texts in text, booleans in b.
struct Property_Value {
    Property_Type type = Property_Type::Bool;
    bool b = false;
    int64_t i = 0;
    uint64_t u = 0;
    double d = 0.0;
    std::string text;
};

// Reads text as a value of the type. Booleans: true/false, 1/0, on/off.
// Integers: decimal or 0x hexadecimal, within the type's range. Reals: a
// whole decimal number (1.2e9). Texts: taken as they stand. Returns false and
// says why when the text does not fit the type; out is then unchanged.
bool property_parse(Property_Type type, const std::string& text, Property_Value& out,
                    std::string& why);
// A row's own check of a value that fits its type: nullptr when the value is
// accepted, otherwise why not.
using Property_Check = const char* (*)(const Property_Value& value);
// The value as text: true/false, decimal integers, reals with up to 12
// significant digits, texts as they stand.
std::string property_format(const Property_Value& value);

template <class V>
struct Property_Traits;

#define ZEVRA_PROPERTY_INT(CT, PT, FIELD)                                                  \
    template <>                                                                            \
    struct Property_Traits<CT> {                                                           \
        static constexpr Property_Type type = Property_Type::PT;                           \
        static Property_Value to_value(CT x) {                                             \
            Property_Value v;                                                              \
            v.type = type;                                                                 \
            v.FIELD = x;                                                                   \
            return v;                                                                      \
        }                                                                                  \
        static CT from_value(const Property_Value& v) { return static_cast<CT>(v.FIELD); } \
    };
ZEVRA_PROPERTY_INT(uint8_t, U8, u)
ZEVRA_PROPERTY_INT(int16_t, I16, i)
ZEVRA_PROPERTY_INT(uint16_t, U16, u)
ZEVRA_PROPERTY_INT(int32_t, I32, i)
ZEVRA_PROPERTY_INT(uint32_t, U32, u)
ZEVRA_PROPERTY_INT(uint64_t, U64, u)
#undef ZEVRA_PROPERTY_INT

template <>
struct Property_Traits<bool> {
    static constexpr Property_Type type = Property_Type::Bool;
    static Property_Value to_value(bool x) {
        Property_Value v;
        v.type = type;
        v.b = x;
        return v;
    }
    static bool from_value(const Property_Value& v) { return v.b; }
};

template <>
struct Property_Traits<double> {
    static constexpr Property_Type type = Property_Type::F64;
    static Property_Value to_value(double x) {
        Property_Value v;
        v.type = type;
        v.d = x;
        return v;
    }
    static double from_value(const Property_Value& v) { return v.d; }
};

template <>
struct Property_Traits<std::string> {
    static constexpr Property_Type type = Property_Type::Text;
    static Property_Value to_value(const std::string& x) {
        Property_Value v;
        v.type = type;
        v.text = x;
        return v;
    }
    static const std::string& from_value(const Property_Value& v) { return v.text; }
};

template <>
struct Property_Traits<const char*> {
    static constexpr Property_Type type = Property_Type::Text;
    static Property_Value to_value(const char* x) {
        Property_Value v;
        v.type = type;
        v.text = x ? x : "";
        return v;
    }
    static const char* from_value(const Property_Value& v) { return v.text.c_str(); }
};

template <class T>
struct Property {
    const char* name;
    Property_Type type;
    Property_Tier tier;
    std::function<Property_Value(T&)> get;               // empty: cannot be read
    std::function<void(T&, const Property_Value&)> set;  // empty: cannot be set
    Property_Check check = nullptr;                      // nullptr: any value of the type
    const char* description = "";                        // one line: what the value is
    const char* unit = "";                               // "" for none (flags, codes, texts)
};

namespace property_detail {

template <class V>
using Plain = std::remove_cv_t<std::remove_reference_t<V>>;

template <class T, class C, class R>
std::function<Property_Value(T&)> getter(R (C::*g)()) {
    static_assert(std::is_base_of<C, T>::value, "getter of another class");
    return [g](T& o) { return Property_Traits<Plain<R>>::to_value((o.*g)()); };
}
template <class T, class C, class R>
std::function<Property_Value(T&)> getter(R (C::*g)() const) {
    static_assert(std::is_base_of<C, T>::value, "getter of another class");
    return [g](T& o) { return Property_Traits<Plain<R>>::to_value((o.*g)()); };
}
template <class T>
std::function<Property_Value(T&)> getter(std::nullptr_t) {
    return {};
}

template <class T, class C, class A>
std::function<void(T&, const Property_Value&)> setter(void (C::*s)(A)) {
    static_assert(std::is_base_of<C, T>::value, "setter of another class");
    return [s](T& o, const Property_Value& v) { (o.*s)(Property_Traits<Plain<A>>::from_value(v)); };
}
template <class T>
std::function<void(T&, const Property_Value&)> setter(std::nullptr_t) {
    return {};
}

template <class C, class R, class S>
constexpr Property_Type type_of(R (C::*)(), S) {
    return Property_Traits<Plain<R>>::type;
}
template <class C, class R, class S>
constexpr Property_Type type_of(R (C::*)() const, S) {
    return Property_Traits<Plain<R>>::type;
}
template <class C, class A>
constexpr Property_Type type_of(std::nullptr_t, void (C::*)(A)) {
    return Property_Traits<Plain<A>>::type;
}

}  // namespace property_detail

// A row from a getter and a setter (member functions of T or of a base of
// T); either may be nullptr. The type follows the getter, else the setter.
template <class T, class G, class S>
Property<T> property(const char* name, Property_Tier tier, G get, S set) {
    return Property<T>{name, property_detail::type_of(get, set), tier,
                       property_detail::getter<T>(get), property_detail::setter<T>(set)};
}
// The same with the row's own check of the values it is set to.
template <class T, class G, class S>
Property<T> property(const char* name, Property_Tier tier, G get, S set, Property_Check check) {
    Property<T> row = property<T>(name, tier, get, set);
    row.check = check;
    return row;
}
// The forms every table uses: the row with its one-line description and its
// unit ("" for a flag, a code or a text). The shell's :help, the Python
// attributes' docstrings and the type stubs show them.
template <class T, class G, class S>
Property<T> property(const char* name, Property_Tier tier, G get, S set, const char* description,
                     const char* unit) {
    Property<T> row = property<T>(name, tier, get, set);
    row.description = description;
    row.unit = unit;
    return row;
}
template <class T, class G, class S>
Property<T> property(const char* name, Property_Tier tier, G get, S set, Property_Check check,
                     const char* description, const char* unit) {
    Property<T> row = property<T>(name, tier, get, set, description, unit);
    row.check = check;
    return row;
}

// One row bound to one object: what the shell and bindings hold.
struct Property_Handle {
    const char* name;
    Property_Type type;
    Property_Tier tier;
    std::function<Property_Value()> get;
    std::function<void(const Property_Value&)> set;
    Property_Check check = nullptr;
    const char* description = "";
    const char* unit = "";
};

// Reads text as a value for the row: property_parse of its type, then the
// row's check. Returns false and says why when the value is refused.
bool property_parse(const Property_Handle& row, const std::string& text, Property_Value& out,
                    std::string& why);
// What a front-end says when it refuses text for the row named name:
// "bad value 'TEXT' for NAME (TYPE): WHY".
std::string property_refusal(const char* name, Property_Type type, const std::string& text,
                             const std::string& why);
// The row's description with its unit, as help texts show it:
// "Sample clock frequency [Hz]" (no brackets without a unit).
std::string property_help(const char* description, const char* unit);

template <class T>
class Property_Table {
  public:
    explicit Property_Table(std::vector<Property<T>> rows) : rows_(std::move(rows)) {}
    const std::vector<Property<T>>& rows() const { return rows_; }
    const Property<T>* find(const std::string& name) const {
        for (const Property<T>& p : rows_)
            if (name == p.name) return &p;
        return nullptr;
    }
    std::vector<Property_Handle> bind(T& object) const {
        std::vector<Property_Handle> out;
        out.reserve(rows_.size());
        for (const Property<T>& p : rows_) {
            Property_Handle h{p.name, p.type, p.tier, {}, {}, p.check, p.description, p.unit};
            if (p.get) h.get = [&object, g = p.get]() { return g(object); };
            if (p.set) h.set = [&object, s = p.set](const Property_Value& v) { s(object, v); };
            out.push_back(std::move(h));
        }
        return out;
    }

  private:
    std::vector<Property<T>> rows_;
};

}  // namespace MOL
