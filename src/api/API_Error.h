// What an API object last failed at, and why. Every failure a client could
// otherwise see only in the logs is kept here: a binding that found no module
// or one of another family, transfers that failed, a download whose data did
// not all go in, a value the library refused. Nothing is thrown; a client
// reads Common_API::get_last_error() (or uses the wrappers of
// Throwing_API.h).
#pragma once

#include <cstdint>
#include <string>

namespace MOL {

enum class API_Error_Kind : uint8_t {
    None,          // nothing failed yet
    Not_Found,     // ini: no module with that serial number on the bus
    Wrong_Family,  // ini: the module with that serial number is of another family
    Transfer,      // transfers to the module failed or came back short
    Download,      // the data of a download did not all go in
    Refused,       // a value the library does not take (nothing was changed or sent)
};

// "none", "not found", "wrong family", "transfer", "download", "refused".
const char* api_error_kind_name(API_Error_Kind kind);

struct API_Error {
    API_Error_Kind kind = API_Error_Kind::None;
    std::string what;       // the operation: "ini", "download", "upload", "transfer"
    std::string why;        // what went wrong, as a user reads it
    uint32_t sn = 0;        // Not_Found, Wrong_Family: the serial number asked for
    uint32_t failures = 0;  // Transfer, Download: the transfers that failed
    uint64_t serial = 0;    // grows with every error the object records (0: none yet)

    explicit operator bool() const { return kind != API_Error_Kind::None; }
    // "what: why" ("" for none).
    std::string text() const { return kind == API_Error_Kind::None ? "" : what + ": " + why; }
};

}  // namespace MOL
