// The family command entry, the comment line and the identity lines the
// DSM, DSM2 and SYN API classes share.
#pragma once

#include <string>

#include "files/Utilities.h"
#include "interpreter/MOL_Common_Parser.h"
#include "usb/USB_DEVICE_INFO.h"

namespace MOL::API_Family {

// The text without its last character (the front-ends end each line with a
// line feed), cut to 1023 characters, to front(line); then tag_format (one
// %s) with the shortened line to the device's command log. The caller runs
// update afterwards.
template <class Front>
void command_entry(MOL_Common_Parser& device, const std::string& text, const char* tag_format, Front front) {
    std::string shortened = text;
    if (!shortened.empty()) shortened.pop_back();
    char buf[1024];
    bounded_copy(buf, shortened.c_str());
    front(static_cast<const char*>(buf));
    char tag[1100];
    bounded_printf(tag, sizeof tag, tag_format, buf);
    device.command_log_write(tag);
}

// "%s\n" with at most 255 characters of text to the command log.
inline void comment_line(MOL_Common_Parser& device, const std::string& text) {
    char buf[256];
    bounded_copy(buf, text.c_str());
    char line[260];
    bounded_printf(line, sizeof line, "%s\n", buf);
    device.command_log_write(line);
}

// The identity lines every DSM, DSM2 and SYN categorisation ends with.
inline void log_device_category(MY_LOG& log, const USB::USB_DEVICE_INFO& di) {
    log.log_report(static_cast<int32_t>(di.cat), "Device CAT:    %d\n");
    log.log_report(static_cast<int32_t>(di.subcat), "Device SUBCAT: %d\n");
    log.log_report(static_cast<int32_t>(di.aux), "Device AUX: %d\n");
}

}  // namespace MOL::API_Family
