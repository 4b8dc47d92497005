// The property table of FHM_API: the members every family shares, then the
// family members that read or set one value, by name, with their tier.
#include "families/fhm/FHM_API.h"
#include "api/detail/Common_API_Properties.h"

namespace MOL {

namespace FHM {

const Property_Table<FHM_API>& FHM_API::property_table() {
    using A = FHM_API;
    constexpr Property_Tier P = Property_Tier::Public;
    constexpr Property_Tier I = Property_Tier::Internal;
    static const Property_Table<A> table(with_common_properties<A>({
        property<A>("is_device_exist", P, &A::get_is_device_exist, nullptr,
                    "An FHM module was attached when the object was built", ""),
        property<A>("gain_i", I, nullptr, &A::set_gain_i, "Gain of the I channel", ""),
        property<A>("gain_q", I, nullptr, &A::set_gain_q, "Gain of the Q channel", ""),
        property<A>("dds_reset", I, nullptr, &A::dds_reset, "DDS phase reset", ""),
        property<A>("dds_sync", I, nullptr, &A::dds_sync, "DDS sync", ""),
    }));
    return table;
}

}  // namespace FHM

}  // namespace MOL
