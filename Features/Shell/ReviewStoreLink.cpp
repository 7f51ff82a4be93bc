/*
 * Forwards the calls of several review interfaces to one ReviewStore and keeps nothing of its own.
 * Some methods also adapt the result: they drop it, count it or collect paths from it. Only flush
 * adds an order of calls, stopping the run before it writes.
 */
#include "Features/Shell/ReviewStoreLink.h"

#include "Features/Review/ReviewStore.h"

namespace kelvarin {

void ReviewStoreLink::forgetMovedPaths(const std::set<std::string>& paths) {
    store_.forgetMovedPaths(paths);
}

void ReviewStoreLink::setIgnoredFolders(const IgnoredFolders& folders) {
    store_.setIgnoredFolders(folders);
}

void ReviewStoreLink::applyProjectPolicy(const InactivityPolicy& policy,
                                         std::chrono::system_clock::time_point asOf) {
    (void)store_.applyProjectPolicy(policy, asOf);
}

void ReviewStoreLink::clearMovedPaths() {
    store_.setMovedPaths({});
}

void ReviewStoreLink::setOnDiskChange(std::function<void(const DiskChange&)> handler) {
    store_.setOnDiskChange(std::move(handler));
}

void ReviewStoreLink::restore(std::function<void()> done) {
    store_.restore(std::move(done));
}

void ReviewStoreLink::flush() {
    // A clean under way ends as the tray's stop ends it, so its session is finished and what it
    // moved leaves the list written next; a run still going after the bound ends as a kill does.
    using namespace std::chrono_literals;
    store_.stopRun(5s);
    store_.flush();
}

// Hands on the store's own set without a copy, so a caller that needs it unchanged must copy it.
const std::set<std::string>& ReviewStoreLink::movedPaths() const {
    return store_.movedPaths();
}

// Built afresh from the whole list on each call, so it is a snapshot; items with the same path
// leave one entry.
std::unordered_set<std::string> ReviewStoreLink::itemPaths() const {
    std::unordered_set<std::string> paths;
    for (const ReviewItem& item : store_.list().items)
        paths.insert(item.path());
    return paths;
}

void ReviewStoreLink::add(const std::vector<ReviewItem>& items, const std::vector<CleanupRule>& rules) {
    (void)store_.add(items, rules);
}

ApplicationsReview::Added ReviewStoreLink::addItems(const std::vector<ReviewItem>& items) {
    // Adds without any cleanup rules and reduces the outcome to counts: two new items and one
    // merged give added 2, alreadyListed 1, refused 0.
    const ReviewList::AddResult result = store_.add(items, {});
    return {.added = int(result.added.size()),
            .alreadyListed = int(result.merged.size()),
            .refused = int(result.refused.size())};
}

void ReviewStoreLink::openTray() {
    store_.setTrayOpen(true);
}

// The handler isn't told which of the two signals fired and isn't called at once for the present
// state. With receiver as context, the connections end when it is destroyed. Watching twice makes
// the handler run twice.
void ReviewStoreLink::watch(QObject* receiver, std::function<void()> changed) {
    QObject::connect(&store_, &ReviewStore::listChanged, receiver, changed);
    QObject::connect(&store_, &ReviewStore::movedPathsChanged, receiver, changed);
}

} // namespace kelvarin
