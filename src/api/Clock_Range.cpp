/*
 * Tests a clock frequency against the accepted range; clock_refusal alone holds the rules, and the
 * property check and the logging refusal both go through it.
 */
#include "api/Clock_Range.h"

#include <cmath>

#include "log/MY_LOG.h"

namespace MOL {

const char* clock_refusal(double hz) {
    // NaN is not finite either, so it must be tested first to get its own reason.
    if (std::isnan(hz)) return "not a number";
    if (!std::isfinite(hz)) return "not finite";
    if (hz <= 0) return "must be above 0 Hz";
    if (hz >= MAX_CLOCK_HZ) return "must be below 12.8 GHz (the last signature slot)";
    return nullptr;
}

const char* clock_value_refusal(const Property_Value& value) {
    return clock_refusal(value.d);
}

bool refuse_clock(MY_LOG& log, double hz) {
    if (!clock_refusal(hz)) return false;
    log.log_report(hz, "Clock %G Hz refused\n");
    return true;
}

}  // namespace MOL
