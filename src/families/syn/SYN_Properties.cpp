// The property table of SYN: the members every family shares, then the
// family's own members, by name, with their tier.
#include "families/syn/SYN.h"
#include "families/shared/DDS_Properties.h"

namespace MOL {

using namespace DDS_Properties;

const Property_Table<SYN::SYN>& SYN::SYN::property_table() {
    using A = SYN;
    static const Property_Table<A> table = table_of<A>({
        property<A>("reset", P, nullptr, &A::set_reset, "Synthesizer reset", ""),
        property<A>("frequency_code_cha", P, nullptr, &A::set_frequency_code_cha,
                    "Frequency code of channel A", ""),
        property<A>("frequency_code_chb", P, nullptr, &A::set_frequency_code_chb,
                    "Frequency code of channel B", ""),
        property<A>("phase_code_cha", P, nullptr, &A::set_phase_code_cha, "Phase code of channel A",
                    ""),
        property<A>("phase_code_chb", P, nullptr, &A::set_phase_code_chb, "Phase code of channel B",
                    ""),
    });
    return table;
}

}  // namespace MOL
