// What the property tables of the DDS families (DSMX, DSMX2, SYN) share:
// the tiers by short name, and a table made of the common rows and the
// family's own.
#pragma once

#include <utility>
#include <vector>

#include "api/detail/Common_API_Properties.h"

namespace MOL {
namespace DDS_Properties {

constexpr Property_Tier P = Property_Tier::Public;
constexpr Property_Tier I = Property_Tier::Internal;

template <class A>
Property_Table<A> table_of(std::vector<Property<A>> family) {
    return Property_Table<A>(with_common_properties<A>(std::move(family)));
}

}  // namespace DDS_Properties
}  // namespace MOL
