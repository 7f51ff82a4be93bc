/*
 * Looks up the days kept for a class and derives the cutoff time from them.
 */
#include "Rules/RetentionPolicy.h"

#include "Rules/DaySpan.h"

namespace kelvarin {

std::int64_t RetentionPolicy::days(RetentionClass retention) const {
    switch (retention) {
    case RetentionClass::logs:
        return logs;
    case RetentionClass::temporary:
        return temporary;
    case RetentionClass::installers:
        return installers;
    }
    // A value outside the named cases gets the log period, and cutoff follows it.
    return logs;
}

std::chrono::system_clock::time_point
RetentionPolicy::cutoff(RetentionClass retention, std::chrono::system_clock::time_point asOf) const {
    return DaySpan::minusDays(asOf, days(retention));
}

} // namespace kelvarin
