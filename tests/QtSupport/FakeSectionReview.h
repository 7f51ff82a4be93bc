#pragma once

#include "Cleanup/ReviewItem.h"
#include "Rules/CleanupRule.h"

#include <functional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

class QObject;

namespace kelvarin::test {

// The Review store as a section sees it (`Hold` is the section's own interface to it): items
// added are listed at once and every watcher hears of it.
template <class Hold> struct FakeSectionReview final : Hold {
    std::set<std::string> moved;
    std::unordered_set<std::string> listed;
    std::vector<ReviewItem> added;
    std::vector<std::function<void()>> watchers;

    const std::set<std::string>& movedPaths() const override { return moved; }
    std::unordered_set<std::string> itemPaths() const override { return listed; }
    void add(const std::vector<ReviewItem>& items, const std::vector<CleanupRule>&) override {
        for (const ReviewItem& item : items) {
            added.push_back(item);
            listed.insert(item.path());
        }
        changed();
    }
    void watch(QObject*, std::function<void()> handler) override { watchers.push_back(std::move(handler)); }
    void changed() {
        for (const auto& watcher : watchers)
            watcher();
    }
};

} // namespace kelvarin::test
