// FHM_API: the API class of the FHM modules. It owns its FHM_CLR device
// object; at construction it looks for an attached module with product id 4
// and remembers the first serial number found, which ini() then binds to.
// The gain and DDS properties forward to the device object.
//
// The constructor and is_device_exist are client interface; every other
// member serves the system's own front-end applications.
#pragma once

#include <cstdint>
#include <string>

#include "Common_API.h"
#include "Property_Table.h"

namespace MOL {
namespace FHM {

class FHM_CLR;

class FHM_API : public Common_API {
  public:
    const char* bus_families() const override { return "fhm"; }
    const char* download_not_here() const override {
        return "nothing downloaded: FHM modules download with their own command, the line !D";
    }
    static constexpr uint32_t DATAN_MV = 1100;
    static constexpr uint8_t SFR_RUN = 11;
    static constexpr uint8_t SFR_RUN_VALUE = 1;
    static constexpr uint8_t SFR_42 = 42;
    static constexpr uint8_t SFR_42_VALUE = 16;

    FHM_API();
    ~FHM_API() override;

    bool get_is_device_exist() const { return __is_device_exist; }

    // One property table for the class (public and internal rows).
    static const Property_Table<FHM_API>& property_table();

    // =====================================================================
    // Internal tier
    // =====================================================================
    void ini();
    void ini_default_value();
    void parser(const std::string& text);
    void set_gain_i(uint8_t v);
    void set_gain_q(uint8_t v);
    void dds_reset(bool on);
    void dds_iq(uint8_t channel, bool on);
    void dds_rz(uint8_t channel, bool on);
    void dds_sync(bool on);

    FHM_CLR* fhm = nullptr;  // the device object (owned through Common_API)
    uint32_t my_series_number = 0;
    bool __is_device_exist = false;

  protected:
    void dispose_family() override;

  private:
    explicit FHM_API(FHM_CLR* device_object);
    void module_steps();
};

}  // namespace FHM
}  // namespace MOL
