// The family command entry every family API class shares, and the comment
// line and identity lines of the DSM, DSM2 and SYN API classes.
#pragma once

#include <cstring>
#include <string>

#include "files/Utilities.h"
#include "interpreter/MOL_Common_Parser.h"
#include "usb/USB_DEVICE_INFO.h"

namespace MOL::API_Family {

// The line of a family command entry: the text cut to the buffer (cap - 1
// characters), then less its last character (the front-ends end each line
// with a line feed; an empty text stays empty).
inline char* command_line(char* buf, size_t cap, const std::string& text) {
    bounded_copy(buf, cap, text.c_str());
    const size_t n = std::strlen(buf);
    if (n > 0) buf[n - 1] = '\0';
    return buf;
}

// The family command entry every family API class shares: the command line
// (at most 1022 characters of the text) to front(line), then tag_format (one
// %s) with that line to the device's command log. The caller runs update
// afterwards.
template <class Front>
void command_entry(MOL_Common_Parser& device, const std::string& text, const char* tag_format,
                   Front front) {
    char buf[1024];
    command_line(buf, sizeof buf, text);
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
