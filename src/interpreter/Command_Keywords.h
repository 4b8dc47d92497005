// The keyword lists of the command language as data, for what checks a line
// before it is sent and for the help: the common interpreter's tables in the
// order parser() offers a line to them, and each family parser's table,
// registered by the family's own source file under the family's name.
#pragma once

#include <string>
#include <vector>

#include "interpreter/Command_Table.h"

namespace MOL {

// One table of the common dispatch. asic_only: the table is not reached on a
// module whose ASIC version is 0 (the FPGA sub-parser stands alone there).
struct Keyword_Group {
    const char* owner;
    bool asic_only;
    Keyword_List keywords;
};

// USB-CPU sub-parser, EEPROM sub-parser, the first common table, the "!",
// "@", "%" and one-letter tables, the FPGA sub-parser. Every keyword carries
// its prefix character, so the first entry of this walk that a line matches
// is the one parser() runs.
const std::vector<Keyword_Group>& common_keyword_groups();

Keyword_List usb_cpu_keywords();
Keyword_List eprom_keywords();
Keyword_List fpga_keywords();

// The family parsers' tables by family name ("awg", "dsm", ...).
using Family_Keyword_Source = Keyword_List (*)();
bool register_family_keywords(const char* family, Family_Keyword_Source source);
// The table of family, or nullptr for a name no family registered.
const Keyword_List* family_keywords(const std::string& family);
// The registered family names, in registration order.
std::vector<std::string> keyword_families();

}  // namespace MOL

#define ZEVRA_KEYWORDS_CAT2(a, b) a##b
#define ZEVRA_KEYWORDS_CAT(a, b) ZEVRA_KEYWORDS_CAT2(a, b)
// Registers a family keyword table under a family name, from the family's
// source file: ZEVRA_FAMILY_KEYWORDS("awg", AWG_KEYWORDS);
#define ZEVRA_FAMILY_KEYWORDS(family, table)                                 \
    static const bool ZEVRA_KEYWORDS_CAT(zevra_family_keywords_, __LINE__) = \
        ::MOL::register_family_keywords(family, [] { return ::MOL::keyword_list(table); })
