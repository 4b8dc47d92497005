// Bits of the module status word (the internal property module_status and
// the public status getter of the API classes): MOL::MODULE_STATUS, with its
// table MOL::MODULE_STATUS_BITS, lives in MODULE_CODES.h beside the waveform
// codes; this header stays for the clients that include it.
#pragma once

#include "MODULE_CODES.h"
