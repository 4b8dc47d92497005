#include "files/Utilities.h"
#include "frontend/Shell_Session.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <istream>
#include <ostream>

#include <zevra/Command_Check.h>
#include <zevra/Common_API.h>

namespace MOL {

namespace {

// A text of blanks and line ends only counts as empty.
bool blank(const std::string& t) {
    return t.find_first_not_of(" \t\r\n") == std::string::npos;
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool holds(const std::string& text, const std::string& part) {
    return lower(text).find(lower(part)) != std::string::npos;
}

bool begins(const std::string& text, const std::string& start) {
    return text.compare(0, start.size(), start) == 0;
}

// The line split at its first blank: the word and what follows it (without
// its leading blanks).
void split(const std::string& text, std::string& word, std::string& rest) {
    const size_t end = text.find_first_of(" \t");
    word = text.substr(0, end);
    const size_t r = end == std::string::npos ? end : text.find_first_not_of(" \t", end);
    rest = r == std::string::npos ? "" : text.substr(r);
}

std::string padded(const std::string& s, size_t width) {
    return s + std::string(s.size() < width ? width - s.size() : 1, ' ');
}

std::string did_you_mean(const std::vector<std::string>& names) {
    std::string s;
    for (size_t i = 0; i < names.size(); ++i)
        s += (i ? i + 1 == names.size() ? " or " : ", " : "did you mean ") + names[i];
    return s.empty() ? s : s + "? ";
}

// The shell's own lines, as help lists them.
struct Shell_Line {
    const char* form;
    const char* about;
};
constexpr Shell_Line SHELL_LINES[] = {
    {":NAME VALUE", "set a property"},
    {":NAME", "print a property"},
    {":help [FILTER]", "list the properties (those whose name or description holds FILTER)"},
    {"help [WORD]", "this list (the keywords and properties matching WORD)"},
    {"quit, exit", "leave (Ctrl-D as well)"},
};
constexpr const char* SHELL_WORDS[] = {"help", "quit", "exit"};

// Whether a keyword or property takes a file name, so its argument
// completes from the file system.
bool takes_file(const Command_Keyword& k) {
    return (k.arguments.find("NAME") != std::string::npos ||
            k.arguments.find("TEXT") != std::string::npos) &&
           holds(k.description, "file");
}
bool takes_file(const Property_Handle& h) {
    return h.type == Property_Type::Text &&
           (holds(h.name, "file") || holds(h.name, "folder") || holds(h.name, "path") ||
            holds(h.description, "file") || holds(h.description, "folder"));
}

// The files and folders (with a trailing '/') whose path begins with word.
std::vector<std::string> file_completions(const std::string& word) {
    std::vector<std::string> out;
    const size_t slash = word.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : word.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? word : word.substr(slash + 1);
    DIR* d = opendir(folder.empty() ? "." : folder.c_str());
    if (!d) return out;
    while (const dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        if (name[0] == '.' && (base.empty() || base[0] != '.')) continue;
        if (!begins(name, base)) continue;
        struct stat st {};
        const std::string path = folder + name;
        const bool is_folder = stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        out.push_back(path + (is_folder ? "/" : ""));
    }
    closedir(d);
    std::sort(out.begin(), out.end());
    return out;
}

void keep_matching(std::vector<std::string>& names, const std::string& word) {
    names.erase(std::remove_if(names.begin(), names.end(),
                               [&word](const std::string& n) { return !begins(n, word); }),
                names.end());
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
}

}  // namespace

// Matches the exact name, case included. The pointer refers into target_.properties, so it holds
// only while that vector is unchanged.
const Property_Handle* Shell_Session::find(const std::string& name) const {
    for (const Property_Handle& h : target_.properties)
        if (name == h.name) return &h;
    return nullptr;
}

bool Shell_Session::asic() const {
    // Unbound, the object's model says nothing of the module: the check
    // takes the language as a module with the ASIC reads it.
    const bool bound = !target_.connected || target_.connected();
    return !bound || !target_.has_asic || target_.has_asic();
}

void Shell_Session::help_properties(const std::string& filter) {
    bool any = false;
    for (const Property_Handle& h : target_.properties) {
        const std::string about = property_help(h.description, h.unit);
        if (!filter.empty() && !holds(h.name, filter) && !holds(about, filter)) continue;
        any = true;
        std::string access = h.get && h.set ? "get/set" : h.get ? "get" : "set";
        out_ << "  :" << padded(h.name, 28) << property_type_name(h.type) << "\t" << access << "\t"
             << property_tier_name(h.tier);
        if (!about.empty()) out_ << "\t" << about;
        out_ << "\n";
    }
    if (!any) out_ << "no property matches '" << filter << "'\n";
}

void Shell_Session::help_commands(const std::string& word) {
    const std::vector<Command_Keyword> keywords = command_keywords(target_.family);
    auto show = [this](const Command_Keyword& k) {
        out_ << "  " << padded(k.keyword + (k.arguments.empty() ? "" : " " + k.arguments), 30)
             << k.description << "\n";
    };
    if (word.empty()) {
        out_ << "Lines of the shell:\n";
        for (const Shell_Line& l : SHELL_LINES)
            out_ << "  " << padded(l.form, 30) << l.about << "\n";
        out_ << "Any other line goes to the " << target_.family
             << " command parser once it reads as a command; the groups by first character:\n";
        for (const Command_Group& g : command_groups()) {
            out_ << "\n" << g.prefix << "  " << g.description << "\n";
            for (const Command_Keyword& k : keywords)
                if (k.group == g.prefix) show(k);
        }
        return;
    }
    // "help WORD": the keywords that begin with it (with or without their
    // prefix character) or whose description holds it, and the properties.
    const std::string w = lower(word);
    bool any = false;
    for (const Command_Keyword& k : keywords) {
        const std::string kw = lower(k.keyword);
        const std::string bare = kw.empty() ? kw : kw.substr(1);
        if (begins(kw, w) || (!bare.empty() && begins(bare, w)) ||
            (w.size() >= 3 && holds(k.description, w))) {
            show(k);
            any = true;
        }
    }
    for (const Property_Handle& h : target_.properties) {
        const std::string about = property_help(h.description, h.unit);
        if (holds(h.name, w) || (w.size() >= 3 && holds(about, w))) {
            out_ << "  :" << padded(h.name, 29) << about << "\n";
            any = true;
        }
    }
    if (any) return;
    std::vector<std::string> names;
    for (const Command_Keyword& k : keywords) names.push_back(k.keyword);
    for (const Property_Handle& h : target_.properties) names.push_back(std::string(":") + h.name);
    out_ << "nothing matches '" << word << "' (" << did_you_mean(closest_names(word, names))
         << "help lists everything)\n";
}

void Shell_Session::talk() {
    for (const auto* source : {&target_.talk, &target_.talk2}) {
        if (!*source) continue;
        // Each source is called once per round because fetching a text may also clear it.
        const std::string t = (*source)();
        // blank() is true for an empty string, so back() is never called on one.
        if (!blank(t)) out_ << t << (t.back() == '\n' ? "" : "\n");
    }
}

bool Shell_Session::send(const std::string& text) {
    if (!options_.raw && !target_.family.empty()) {
        const Line_Check c = check_command_line(target_.family, text, {asic()});
        if (!c.ok) {
            err_ << text << ": " << c.message << "; nothing sent\n";
            return false;
        }
    }
    if (target_.resume) target_.resume();
    const bool closed_before = target_.connected && !target_.connected();
    const uint64_t issued = target_.transfers ? target_.transfers() : 0;
    if (target_.parser) target_.parser(text + "\n");
    talk();
    if (closed_before && !target_.connected() && target_.transfers &&
        target_.transfers() != issued) {
        err_ << text
             << ": the connection to the module is closed (no module bound, or !usb_purge "
                "closed it); the line's transfers went nowhere\n";
        return false;
    }
    return true;
}

bool Shell_Session::line(const std::string& raw) {
    std::string text = raw;
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (text.empty()) return true;
    if (options_.echo) out_ << text << "\n";
    if (text[0] == ':') return property_line(text);
    if (options_.raw) return send(text);
    const size_t begin = text.find_first_not_of(" \t");
    std::string word, rest;
    split(begin == std::string::npos ? text : text.substr(begin), word, rest);
    if ((word == "quit" || word == "exit") && rest.empty()) {
        finished_ = true;
        return true;
    }
    if (word == "help") {
        help_commands(rest);
        return true;
    }
    return send(text);
}

bool Shell_Session::property_line(const std::string& text) {
    std::string name, value;
    split(text.substr(1), name, value);
    const bool has_value = !value.empty();
    if (name == "help") {
        help_properties(value);
        return true;
    }
    const Property_Handle* h = find(name);
    if (h == nullptr) {
        std::vector<std::string> names;
        for (const Property_Handle& p : target_.properties) names.push_back(p.name);
        err_ << "unknown property '" << echo_text(name) << "' ("
             << did_you_mean(closest_names(name, names)) << ":help lists them)\n";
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
                    "closed it); the value was not read from a module\n";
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
    // A value the object refuses once it sees it (a page the module does not
    // have) is its last error.
    const uint64_t errors_before = target_.api ? target_.api->get_last_error().serial : 0;
    h->set(v);
    talk();
    if (target_.api) {
        const API_Error& e = target_.api->get_last_error();
        if (e.serial != errors_before && e.kind == API_Error_Kind::Refused) {
            err_ << e.text() << "\n";
            return false;
        }
    }
    return true;
}

int Shell_Session::run(std::istream& in) {
    int refused = 0;
    std::string text;
    while (!finished_ && std::getline(in, text)) {
        if (!line(text)) ++refused;
        out_.flush();
        err_.flush();
        if (stopped()) break;
    }
    return refused;
}

std::string Shell_Session::prompt() const {
    std::string state;
    if (target_.connected && !target_.connected())
        state = "unbound";
    else if (target_.state)
        state = target_.state();
    if (state.empty() || state == "-") state = "ready";
    return target_.family + " " + target_.identity + " " + state + "> ";
}

std::vector<std::string> Shell_Session::complete(const std::string& before, size_t& start) const {
    const size_t blank_at = before.find_last_of(" \t");
    start = blank_at == std::string::npos ? 0 : blank_at + 1;
    const std::string word = before.substr(start);
    std::string first, rest;
    split(before, first, rest);
    std::vector<std::string> out;
    const std::vector<Command_Keyword> keywords = command_keywords(target_.family);
    if (start == 0) {
        if (begins(word, ":")) {
            out.push_back(":help");
            for (const Property_Handle& h : target_.properties)
                out.push_back(std::string(":") + h.name);
        } else {
            for (const Command_Keyword& k : keywords) out.push_back(k.keyword);
            if (!options_.raw)
                for (const char* w : SHELL_WORDS) out.push_back(w);
        }
    } else if (first == "help") {
        for (const Command_Keyword& k : keywords) out.push_back(k.keyword);
        for (const Property_Handle& h : target_.properties)
            out.push_back(std::string(":") + h.name);
    } else if (first == ":help") {
        for (const Property_Handle& h : target_.properties) out.push_back(h.name);
    } else {
        const Property_Handle* h = begins(first, ":") ? find(first.substr(1)) : nullptr;
        bool file = h && takes_file(*h);
        for (const Command_Keyword& k : keywords)
            file = file || (k.keyword == first && takes_file(k));
        if (file) return file_completions(word);
    }
    keep_matching(out, word);
    return out;
}

}  // namespace MOL
