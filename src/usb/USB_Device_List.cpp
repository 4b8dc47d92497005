/*
 * Wraps one bus snapshot and keeps at most one device open in it. Opening an index closes the
 * device before it, and the handle can be moved out to a connection, which then has to close it.
 */
#include "usb/USB_Device_List.h"

#include <algorithm>

#include "usb/USB_Trace.h"

namespace USB {

USB_Device_List::USB_Device_List(Interface_Class cls) {
    USB_Backend& backend = active_backend();
    backend_name_ = backend.name();
    list_ = backend.enumerate(cls);
}

USB_Device_List::~USB_Device_List() {
    close();
}

uint8_t USB_Device_List::device_count() const {
    if (!list_) return 0;
    // Cut to fit the return type: 300 devices count as 255 instead of wrapping to 44.
    return static_cast<uint8_t>(std::min(list_->count(), 255));
}

bool USB_Device_List::open(uint8_t index) {
    close();
    // Cleared first, so an index out of range leaves ids 0:0, not the previous device's.
    ids_ = Device_Ids();
    if (index >= device_count()) return false;
    ids_ = list_->ids(index);
    open_ = true;
    handle_ = list_->open(index);
    if (handle_) trace_open(ids_.vid, ids_.pid);
    return handle_ != nullptr;
}

std::unique_ptr<Device_Handle> USB_Device_List::take_handle() {
    return std::move(handle_);
}

void USB_Device_List::close() {
    // Null after take_handle, so a handed-over device is neither closed nor traced here.
    if (handle_) {
        handle_.reset();
        trace_close();
    }
    open_ = false;
}

const std::string& USB_Device_List::last_error() const {
    static const std::string none;
    return list_ ? list_->last_error() : none;
}

std::string USB_Device_List::summary() const {
    return list_ ? list_->summary() : std::string("no bus");
}

}  // namespace USB
