// The group classes of the DSM, DSM2 and SYN families: the serial numbers of
// the attached modules of product id 0x101, taken once when the object is
// built, so that a client can choose a module before it binds. (The three
// families share the product id; the category a module reports tells them
// apart when an API object binds.)
#pragma once

#include <cstdint>
#include <memory>

namespace USB {
class USB_Group;
}

namespace MOL {

class DDS_Group_API {
  public:
    static constexpr uint32_t PRODUCT_ID = 0x101;

    DDS_Group_API();  // scans the bus
    ~DDS_Group_API();
    DDS_Group_API(const DDS_Group_API&) = delete;
    DDS_Group_API& operator=(const DDS_Group_API&) = delete;

    uint16_t get_number() const;
    // The serial number of module i in scan order; 0 for i at or above number.
    uint16_t get_sn(uint16_t i) const;
    // Forgets the list and releases the group (once).
    void Dispose();

  private:
    std::unique_ptr<USB::USB_Group> ug;
};

namespace DSM {
class DSM_Group_API : public DDS_Group_API {};
}  // namespace DSM
namespace DSM2 {
class DSM_Group_API : public DDS_Group_API {};
}  // namespace DSM2
namespace SYN {
class SYN_Group_API : public DDS_Group_API {};
}  // namespace SYN

}  // namespace MOL
