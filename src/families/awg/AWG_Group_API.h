// AWG_Group_API: the serial numbers of the attached AWG modules (product id
// 0x100), taken once when the object is built, so that a client can choose a
// module before it binds.
#pragma once

#include <cstdint>
#include <memory>

namespace USB {
class USB_Group;
}

namespace MOL {
namespace AWG {

class AWG_Group_API {
  public:
    static constexpr uint32_t PRODUCT_ID = 0x100;

    AWG_Group_API();  // scans the bus
    ~AWG_Group_API();
    AWG_Group_API(const AWG_Group_API&) = delete;
    AWG_Group_API& operator=(const AWG_Group_API&) = delete;

    uint16_t get_number() const;
    // The serial number of module i in scan order; 0 for i at or above number.
    uint16_t get_sn(uint16_t i) const;
    // Forgets the list and releases the group (once).
    void Dispose();

  private:
    std::unique_ptr<USB::USB_Group> ug;
};

}  // namespace AWG
}  // namespace MOL
