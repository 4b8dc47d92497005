// The property table of DSMX2: the members every family shares, then the
// family's own members, by name, with their tier.
#include "families/dsm2/DSMX2.h"
#include "families/shared/DDS_Properties.h"

namespace MOL {

using namespace DDS_Properties;

// Each row couples a property name with a getter and a setter given as member pointers, so a value
// set by name runs the same code as a direct call. A nullptr in the first slot means the property
// can't be read, as with arm or strobe_vref; in the second it can't be written, as with
// is_with_level_control. The chirp rows use accessors inherited from DSM_Family_API: setting
// chirp2 to v calls set_chirp2(v), which calls the virtual set_chirp_word(2, v).
const Property_Table<DSM2::DSMX2>& DSM2::DSMX2::property_table() {
    using A = DSMX2;
    // The static local is built on the first call, once even when threads race for it, and later
    // calls reuse it. It can serve every DSMX2 object because the rows hold member pointers and no
    // object. table_of hands these rows to with_common_properties before the table is made, so
    // shared members don't belong in this list.
    static const Property_Table<A> table = table_of<A>({
        property<A>("is_with_full_length_marker", P, &A::get_is_with_full_length_marker, nullptr,
                    "The module has the full-length marker", ""),
        property<A>("is_with_level_control", P, &A::get_is_with_level_control, nullptr,
                    "The module has level control", ""),
        property<A>("free_run", P, nullptr, &A::set_free_run, "Free-running chirp", ""),
        property<A>("arm", P, nullptr, &A::set_arm, "Arm the chirp engine", ""),
        property<A>("abort", P, nullptr, &A::set_abort,
                    "Abort the chirp (true also clears free_run and arm)", ""),
        property<A>("triangle_chirp", P, nullptr, &A::set_triangle_chirp,
                    "Triangle chirp (up, then down)", ""),
        property<A>("level_control_chirp", P, nullptr, &A::set_level_control_chirp,
                    "Level-controlled chirp (modules with level control)", ""),
        property<A>("level_control_upward_marker", P, nullptr, &A::set_level_control_upward_marker,
                    "Level-control marker on the upward chirp", ""),
        property<A>("level_control_downward_marker", P, nullptr,
                    &A::set_level_control_downward_marker,
                    "Level-control marker on the downward chirp", ""),
        property<A>("ddsrst", P, nullptr, &A::set_ddsrst, "DDS reset of the chirp engine", ""),
        property<A>("chirp1", P, &A::get_chirp1, &A::set_chirp1,
                    "Chirp word 1 (start frequency word)", ""),
        property<A>("chirp2", P, &A::get_chirp2, &A::set_chirp2,
                    "Chirp word 2 (stop frequency word)", ""),
        property<A>("chirp3", P, &A::get_chirp3, &A::set_chirp3,
                    "Chirp word 3 (frequency step word)", ""),
        property<A>("reset_t1", P, &A::get_reset_t1, &A::set_reset_t1,
                    "Reset time T1 of the chirp engine", ""),
        property<A>("reset_t2", P, &A::get_reset_t2, &A::set_reset_t2,
                    "Reset time T2 of the chirp engine", ""),
        property<A>("reset_t3", P, &A::get_reset_t3, &A::set_reset_t3,
                    "Reset time T3 of the chirp engine", ""),
        property<A>("marker_enable", P, &A::get_marker_enable, &A::set_marker_enable,
                    "Marker of the chirp engine enabled", ""),
        property<A>("marker_polarity", P, &A::get_marker_polarity, &A::set_marker_polarity,
                    "Marker polarity (true: active high)", ""),
        property<A>("marker_start", P, &A::get_marker_start, &A::set_marker_start,
                    "Start of the marker", "samples"),
        property<A>("marker_width", P, &A::get_marker_width, &A::set_marker_width,
                    "Width of the marker", "samples"),
        property<A>("datalength", P, &A::get_datalength, &A::set_datalength,
                    "Chirp data length, from the chirp words", ""),
        property<A>("strobe_vref", P, nullptr, &A::set_strobe_vref, "Strobe reference voltage",
                    "mV"),
    });
    // The reference stays valid until static objects are destroyed at program exit, so callers
    // needn't copy the table.
    return table;
}

}  // namespace MOL
