#pragma once

#include "Cleanup/ReviewItem.h"
#include "Rules/CleanupRule.h"

#include <functional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

class QObject;

namespace kelvarin {

// What the Explorer needs of the Review store, which stands above this area: the moved paths,
// the paths already listed, and adding items. Main thread.
class ExplorerReview {
public:
    virtual ~ExplorerReview() = default;
    virtual const std::set<std::string>& movedPaths() const = 0;
    // The decoded paths of every item of the Review list.
    virtual std::unordered_set<std::string> itemPaths() const = 0;
    virtual void add(const std::vector<ReviewItem>& items, const std::vector<CleanupRule>& rules) = 0;
    // Calls `changed` on `receiver`'s thread whenever the list or the moved paths change, for as
    // long as the receiver lives.
    virtual void watch(QObject* receiver, std::function<void()> changed) = 0;
};

} // namespace kelvarin
