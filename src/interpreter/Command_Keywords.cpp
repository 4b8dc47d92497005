/*
 * Keeps a registry of keyword tables by family name. Source files register a function, and the
 * table is built from it at the first lookup and then reused.
 */
#include "interpreter/Command_Keywords.h"

#include <utility>

namespace MOL {

namespace {

struct Family_Entry {
    std::string family;
    Family_Keyword_Source source;
    Keyword_List keywords;
    bool built = false;
};

std::vector<Family_Entry>& families() {
    // A function-local static exists by its first use, even when registration runs during static
    // initialisation of another source file.
    static std::vector<Family_Entry> list;
    return list;
}

}  // namespace

bool register_family_keywords(const char* family, Family_Keyword_Source source) {
    if (!family || !source) return false;
    for (const Family_Entry& f : families())
        if (f.family == family) return false;
    families().push_back({family, source, {}, false});
    return true;
}

const Keyword_List* family_keywords(const std::string& family) {
    for (Family_Entry& f : families()) {
        if (f.family != family) continue;
        if (!f.built) {
            f.keywords = f.source();
            f.built = true;
        }
        // Points into the vector, so a later registration may invalidate it.
        return &f.keywords;
    }
    return nullptr;
}

std::vector<std::string> keyword_families() {
    std::vector<std::string> names;
    for (const Family_Entry& f : families()) names.push_back(f.family);
    return names;
}

}  // namespace MOL
