#pragma once

#include "Cleanup/ReviewItem.h"

#include <functional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

class QObject;

namespace kelvarin {

// What the Applications section needs of the Review store, which stands above this area. Main thread.
class ApplicationsReview {
public:
    virtual ~ApplicationsReview() = default;
    // The paths moved to the Trash since the last scan.
    virtual const std::set<std::string>& movedPaths() const = 0;
    // The decoded paths of every item of the Review list.
    virtual std::unordered_set<std::string> itemPaths() const = 0;
    // What an add did with the items: entered the list, were there already (the same item or one
    // holding it), or were refused (nothing of them may be selected).
    struct Added {
        int added = 0;
        int alreadyListed = 0;
        int refused = 0;
    };
    virtual Added addItems(const std::vector<ReviewItem>& items) = 0;
    virtual void openTray() = 0;
    // Calls `changed` on `receiver`'s thread whenever the list or the moved paths change.
    virtual void watch(QObject* receiver, std::function<void()> changed) = 0;
};

} // namespace kelvarin
