// The members of DSM_Family_API, for the file of each family class that
// instantiates it with its own device class.
#pragma once

#include "api/detail/Family_Entry.h"
#include "families/shared/DSM_Family_API.h"

namespace MOL {

template <class Family_Base, class Device>
DSM_Family_API<Family_Base, Device>::DSM_Family_API(std::unique_ptr<Device> device_object)
    : Family_Base(std::move(device_object)) {
    dsm = static_cast<Device*>(this->device);
}

template <class Family_Base, class Device>
void DSM_Family_API<Family_Base, Device>::dispose_family() {
    Common_API::dispose_family();
    dsm = nullptr;
}

template <class Family_Base, class Device>
void DSM_Family_API<Family_Base, Device>::parser(const std::string& text) {
    if (!dsm) return;
    API_Family::command_entry(*this->device, text, "DSM CMD: %s\n",
                              [this](const char* line) { dsm->parser(line); });
    this->update();
}

template <class Family_Base, class Device>
void DSM_Family_API<Family_Base, Device>::log_comments(const std::string& text) {
    if (this->device) API_Family::comment_line(*this->device, text);
}

}  // namespace MOL
