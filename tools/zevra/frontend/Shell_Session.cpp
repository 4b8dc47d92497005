#include "frontend/Shell_Session.h"

#include <istream>
#include <ostream>

namespace MOL {

const Property_Handle* Shell_Session::find(const std::string& name) const {
    for (const Property_Handle& h : target_.properties)
        if (name == h.name) return &h;
    return nullptr;
}

void Shell_Session::help() {
    for (const Property_Handle& h : target_.properties) {
        std::string access = h.get && h.set ? "get/set" : h.get ? "get" : "set";
        const std::string n = h.name;
        out_ << "  :" << n << std::string(n.size() < 28 ? 28 - n.size() : 1, ' ')
             << property_type_name(h.type) << "\t" << access << "\t" << property_tier_name(h.tier);
        const std::string about = property_help(h.description, h.unit);
        if (!about.empty()) out_ << "\t" << about;
        out_ << "\n";
    }
}

namespace {
// A text of blanks and line ends only counts as empty.
bool blank(const std::string& t) {
    return t.find_first_not_of(" \t\r\n") == std::string::npos;
}
}  // namespace

void Shell_Session::talk() {
    for (const auto* source : {&target_.talk, &target_.talk2}) {
        if (!*source) continue;
        const std::string t = (*source)();
        if (!blank(t)) out_ << t << (t.back() == '\n' ? "" : "\n");
    }
}

bool Shell_Session::line(const std::string& raw) {
    std::string text = raw;
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (text.empty()) return true;
    if (text[0] != ':') {
        const bool closed_before = target_.connected && !target_.connected();
        const uint64_t issued = target_.transfers ? target_.transfers() : 0;
        if (target_.parser) target_.parser(text + "\n");
        talk();
        if (closed_before && !target_.connected() && target_.transfers &&
            target_.transfers() != issued) {
            err_ << text
                 << ": the connection to the module is closed (no module bound, or !usb_purge "
                    "closed "
                    "it); the line's transfers went nowhere\n";
            return false;
        }
        return true;
    }
    size_t name_end = text.find_first_of(" \t", 1);
    std::string name =
        text.substr(1, name_end == std::string::npos ? std::string::npos : name_end - 1);
    std::string value;
    bool has_value = false;
    if (name_end != std::string::npos) {
        size_t v = text.find_first_not_of(" \t", name_end);
        if (v != std::string::npos) {
            value = text.substr(v);
            has_value = true;
        }
    }
    if (name == "help") {
        help();
        return true;
    }
    const Property_Handle* h = find(name);
    if (h == nullptr) {
        err_ << "unknown property '" << name << "' (:help lists them)\n";
        return false;
    }
    if (!has_value) {
        if (!h->get) {
            err_ << name << " can only be set\n";
            return false;
        }
        out_ << name << " = " << property_format(h->get()) << "\n";
        talk();
        if (target_.connected && !target_.connected()) {
            err_ << name
                 << ": the connection to the module is closed (no module bound, or !usb_purge "
                    "closed "
                    "it); the value was not read from a module\n";
            return false;
        }
        return true;
    }
    if (!h->set) {
        err_ << name << " can only be read\n";
        return false;
    }
    Property_Value v;
    std::string why;
    if (!property_parse(*h, value, v, why)) {
        err_ << property_refusal(h->name, h->type, value, why) << "\n";
        return false;
    }
    h->set(v);
    talk();
    return true;
}

int Shell_Session::run(std::istream& in) {
    int refused = 0;
    std::string text;
    while (std::getline(in, text)) {
        if (!line(text)) ++refused;
        out_.flush();
        err_.flush();
    }
    return refused;
}

}  // namespace MOL
