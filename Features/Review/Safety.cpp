/*
 * Sorts Review items into safety classes and supplies the texts for them. safetyOf judges one
 * item, and mostCautious reduces a list to one class by comparing the ranks from caution.
 */
#include "Features/Review/Safety.h"

#include "Cleanup/ReviewItem.h"

namespace kelvarin {

Safety safetyOf(const ReviewItem& item) {
    if (item.action == RuleAction::toolCommand)
        return Safety::oneWay;
    if (item.risk != Risk::low || item.confidence != Confidence::high)
        return Safety::checkFirst;
    return Safety::safe;
}

// The rank needs its own switch, because the enum declares oneWay before checkFirst and its order
// would rank them the wrong way round.
int caution(Safety safety) {
    switch (safety) {
    case Safety::safe:
        return 0;
    case Safety::checkFirst:
        return 1;
    case Safety::oneWay:
        return 2;
    }
    return 2;
}

Safety mostCautious(const std::vector<ReviewItem>& items) {
    Safety most = Safety::safe;
    // Classes safe, oneWay, checkFirst rank 0, 2, 1, so the result moves to oneWay and stays
    // there.
    for (const ReviewItem& item : items)
        if (const Safety s = safetyOf(item); caution(s) > caution(most))
            most = s;
    return most;
}

std::string_view title(Safety safety) {
    switch (safety) {
    case Safety::safe:
        return "Safe to clean";
    case Safety::oneWay:
        return "One way";
    case Safety::checkFirst:
        return "Check first";
    }
    return "Check first";
}

// comesBack changes the text of the safe class only.
std::string_view detail(Safety safety, bool comesBack) {
    switch (safety) {
    case Safety::safe:
        return comesBack ? "Comes back on its own when needed, so it is checked for you."
                         : "Known to be safe to remove, so it is checked for you. It does not come back on "
                           "its own.";
    case Safety::oneWay:
        return "Cleaned by its tool's own command. It is gone for good and can't be put back.";
    case Safety::checkFirst:
        return "Can be slow to get back or hold your settings, so it is up to you.";
    }
    return "";
}

} // namespace kelvarin
