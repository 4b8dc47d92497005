// The small USB service interface the connection classes sit on. Two
// backends implement it: real modules through libusb-1.0 (USB_Libusb.cpp)
// and the virtual module (src/sim). Which one serves is decided per
// enumeration by USB::active_backend(): the virtual module when it is
// configured (ZEVRA_SIM or Sim::configure), otherwise libusb when the library
// was built with it, otherwise an empty bus.
//
// Every transfer returns the number of bytes moved or a negative error code
// (bytes that arrived before the error: arrived_before_failure); the
// connection never lets a failure reach its caller (it is logged and counted,
// the transfer is treated as lost, missing IN data reading as zeros).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace USB {

// Error codes of Device_Handle transfers (negative; values are this library's
// own, the libusb backend maps its errors onto them and keeps the name).
enum Transfer_Error : int {
    TRANSFER_IO = -1,
    TRANSFER_NO_DEVICE = -4,
    TRANSFER_TIMEOUT = -7,
    TRANSFER_PIPE = -9,
    TRANSFER_OTHER = -99,
};

// Setup packet of a control transfer.
struct Control_Setup {
    uint8_t request_type;  // 0x40 host to device, 0xC0 device to host
    uint8_t request;       // 0xA0, 0xA3, 0xA9, ...
    uint16_t value;
    uint16_t index;
    uint16_t length;
};

// An open device: the four transfer services.
class Device_Handle {
  public:
    virtual ~Device_Handle() = default;
    // OUT transfer to endpoint 0x01 or 0x02.
    virtual int write_endpoint(uint8_t endpoint, const uint8_t* data, size_t n,
                               unsigned timeout_ms) = 0;
    // IN transfer from endpoint 0x81.
    virtual int read_endpoint(uint8_t endpoint, uint8_t* data, size_t n, unsigned timeout_ms) = 0;
    // Vendor control transfer; data is sent (0x40) or filled (0xC0).
    virtual int control(const Control_Setup& setup, uint8_t* data, unsigned timeout_ms) = 0;
    // Name of the last error (libusb_error_name for the libusb backend).
    virtual std::string error_name(int code) const;
    // Bytes that did arrive in the last transfer that returned an error (a
    // time-out after part of an IN transfer came in); 0 when none did.
    virtual size_t arrived_before_failure() const { return 0; }
};

// Which devices an enumeration lists (stands in for the driver interface
// classes of the vendor driver).
enum class Interface_Class {
    programmed,  // vendor ids 0x5555, 0x5168 and 0x04B4
    generic,     // the unprogrammed microcontroller's vendor id 0x04B4 only
};

struct Device_Ids {
    uint16_t vid = 0;
    uint16_t pid = 0;
};

// A snapshot of the devices on the bus.
class Device_Enumeration {
  public:
    virtual ~Device_Enumeration() = default;
    virtual int count() const = 0;
    virtual Device_Ids ids(int index) const = 0;
    // Opens device index; nullptr when it cannot be opened (the ids are still
    // readable). Failures are described by last_error().
    virtual std::unique_ptr<Device_Handle> open(int index) = 0;
    virtual const std::string& last_error() const = 0;
    // True when the last open failed because another program holds the
    // device (its interface claimed): the module is busy, not absent.
    virtual bool busy() const { return false; }
    // One line on how the bus was read ("libusb: 2 of 9 devices listed",
    // "libusb: init failed: LIBUSB_ERROR_...", "virtual bus: 2 modules").
    virtual std::string summary() const = 0;
};

class USB_Backend {
  public:
    virtual ~USB_Backend() = default;
    virtual const char* name() const = 0;  // "libusb", "virtual", "none"
    virtual std::unique_ptr<Device_Enumeration> enumerate(Interface_Class cls) = 0;
};

// The backend the next enumeration uses (see top of file). Never null.
USB_Backend& active_backend();
// The libusb backend, or nullptr when built without libusb.
USB_Backend* libusb_backend();

// The vendor ids of Zevra modules, and the product ids their firmware
// reports (the families' PRODUCT_ID / DEFAULT_PID): the one table the
// discovery, the virtual module's model table and the Wireshark dissector's
// registration go by.
constexpr uint16_t ZEVRA_VIDS[] = {0x5555, 0x5168};
struct Module_Product {
    uint16_t pid;
    const char* families;
};
constexpr Module_Product MODULE_PRODUCTS[] = {
    {0x0100, "awg"},
    {0x0101, "dsm dst dsm2 syn"},
    {0x0002, "wm"},
    {0x0004, "fhm"},
};

// True for the vendor ids of Zevra modules (0x5555, 0x5168).
constexpr bool is_zevra_vid(uint16_t vid) {
    for (uint16_t v : ZEVRA_VIDS)
        if (v == vid) return true;
    return false;
}
constexpr uint16_t CYPRESS_VID = 0x04B4;
constexpr uint16_t FX2_PID = 0x8613;

}  // namespace USB
