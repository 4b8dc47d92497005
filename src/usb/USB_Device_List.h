// Device enumeration used by the searches: a list of the devices of one
// interface class, opened one at a time by index. It stands in for the
// vendor driver's device object: the searches only need the count, the
// vendor and product id of the opened device, its handle, and close.
#pragma once

#include <cstdint>
#include <memory>

#include "usb/USB_Backend.h"

namespace USB {

class USB_Device_List {
  public:
    // Takes a snapshot of the bus from the active backend.
    explicit USB_Device_List(Interface_Class cls);
    ~USB_Device_List();
    USB_Device_List(const USB_Device_List&) = delete;
    USB_Device_List& operator=(const USB_Device_List&) = delete;

    uint8_t device_count() const;
    // Closes the device opened before and opens device index; its ids become
    // readable even when the device cannot be opened for transfers (then
    // handle() is null and every transfer on it fails silently).
    bool open(uint8_t index);
    uint16_t vendor_id() const { return ids_.vid; }
    uint16_t product_id() const { return ids_.pid; }
    // Moves the open device's handle to the caller (the connection keeps it
    // while the module is open); the list then holds no handle.
    std::unique_ptr<Device_Handle> take_handle();
    Device_Handle* handle() const { return handle_.get(); }
    void close();
    // Why the last open failed ("" when it did not), and whether because
    // another program holds the device.
    const std::string& last_error() const;
    bool busy() const { return list_ && list_->busy(); }
    const char* backend_name() const { return backend_name_; }
    std::string summary() const;

  private:
    std::unique_ptr<Device_Enumeration> list_;
    std::unique_ptr<Device_Handle> handle_;
    Device_Ids ids_;
    bool open_ = false;
    const char* backend_name_ = "none";
};

}  // namespace USB
