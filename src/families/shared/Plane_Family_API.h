// Pieces the WM and FHM API classes share: the categorisation of a module
// reporting device category 7 (rows of data walked by one function) and the
// family command entry.
#pragma once

#include <cstdint>
#include <string>

namespace MOL {

class Common_API;
class MOL_Common_Parser;

// One categorisation row. A known module gets its id, an FPGA of version 1
// and ASIC version 0; any other keeps the construction values and only its
// name. -1 matches any value.
struct Category_Row {
    int32_t cat;
    int32_t subcat;
    bool known;
    uint32_t module_id;
    const char* name;
};

// Applies the first row that matches the module's identity (all zero when
// no module is bound), then logs the FPGA presence and the identity values.
template <size_t N>
void categorize_module(Common_API& api, MOL_Common_Parser& device, const Category_Row (&rows)[N]);
void categorize_module(Common_API& api, MOL_Common_Parser& device, const Category_Row* rows,
                       size_t n);
template <size_t N>
void categorize_module(Common_API& api, MOL_Common_Parser& device, const Category_Row (&rows)[N]) {
    categorize_module(api, device, rows, N);
}

}  // namespace MOL
