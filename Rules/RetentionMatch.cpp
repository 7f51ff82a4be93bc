/*
 * Judges a last change against the cutoff that the policy gives for its class.
 */
#include "Rules/RetentionMatch.h"

namespace kelvarin {

RetentionMatch RetentionMatch::judge(RetentionClass retention,
                                     std::optional<std::chrono::system_clock::time_point> lastChange,
                                     const RetentionPolicy& policy,
                                     std::chrono::system_clock::time_point asOf) {
    RetentionState state = RetentionState::unknown;
    if (lastChange) {
        // With 7 days kept, a change exactly 7 days before asOf is still recent; one second
        // earlier it is old.
        state = *lastChange < policy.cutoff(retention, asOf) ? RetentionState::old : RetentionState::recent;
    }
    return RetentionMatch{retention, lastChange, policy.days(retention), state};
}

} // namespace kelvarin
