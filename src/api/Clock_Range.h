// The module clocks the library accepts. The clock decides the sample
// timing and selects the signature record (one per 100 MHz, EEPROM slots 0 to
// 127), so a clock must be finite, positive and below the last slot's end.
// The API setters, the property rows and the front-ends all ask here.
#pragma once

#include "Property_Table.h"

namespace MOL {

class MY_LOG;

constexpr double MAX_CLOCK_HZ = 12.8e9;

// nullptr when hz can be the module clock; otherwise why not.
const char* clock_refusal(double hz);
// The same for a property value (the check of the clock rows).
const char* clock_value_refusal(const Property_Value& value);

// For the clock setters: true when hz is refused, after logging
// "Clock %G Hz refused\n" to the function log (the clock then stays).
bool refuse_clock(MY_LOG& log, double hz);

}  // namespace MOL
