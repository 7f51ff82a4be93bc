/*
 * Two pure decisions on plain values: what happens to new reports, and whether a delivery attempt
 * ends a report's stay in the queue.
 */
#include "CrashReports/CrashConsent.h"

#include <algorithm>

namespace kelvarin {
namespace CrashConsent {

CrashAction action(bool sendsReports, bool asked) {
    // Consent to send wins, whatever asked holds.
    if (sendsReports)
        return CrashAction::send;
    return asked ? CrashAction::drop : CrashAction::ask;
}

CrashDelivery classify(int httpStatus) {
    if (httpStatus >= 200 && httpStatus <= 299)
        return CrashDelivery::done;
    switch (httpStatus) {
    case 400:
    case 413:
    case 422:
    case 429:
        return CrashDelivery::done;
    default:
        return CrashDelivery::retry;
    }
}

} // namespace CrashConsent

} // namespace kelvarin
