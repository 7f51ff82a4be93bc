/*
 * Declares a single adapter that gives several sections their own narrow interface to the same
 * Review store. Callers hold it as the base they need, so they don't depend on the store itself.
 * Because the state stays in the store, separate links to it see the same list and moved paths.
 */
#pragma once

#include "Features/Applications/ApplicationsReview.h"
#include "Features/Explorer/ExplorerReview.h"
#include "Features/LargeFiles/LargeFilesReview.h"
#include "Features/Leftovers/LeftoversReview.h"
#include "Features/Shell/RootReview.h"

namespace kelvarin {

// Declared only, as a reference needs no more; the full header is included where the calls are
// made.
class ReviewStore;

// The root view's hold on the process's Review store, and the Large Files, Applications,
// Leftovers and Explorer sections'.
class ReviewStoreLink final : public RootReview,
                              public LargeFilesReview,
                              public ApplicationsReview,
                              public LeftoversReview,
                              public ExplorerReview {
public:
    explicit ReviewStoreLink(ReviewStore& store) : store_(store) {}

    // One override here answers for every base that declares the same function.
    void forgetMovedPaths(const std::set<std::string>& paths) override;
    void setIgnoredFolders(const IgnoredFolders& folders) override;
    void applyProjectPolicy(const InactivityPolicy& policy,
                            std::chrono::system_clock::time_point asOf) override;
    void clearMovedPaths() override;
    void setOnDiskChange(std::function<void(const DiskChange&)> handler) override;
    void restore(std::function<void()> done) override;
    void flush() override;

    const std::set<std::string>& movedPaths() const override;
    std::unordered_set<std::string> itemPaths() const override;
    void add(const std::vector<ReviewItem>& items, const std::vector<CleanupRule>& rules) override;
    void watch(QObject* receiver, std::function<void()> changed) override;
    Added addItems(const std::vector<ReviewItem>& items) override;
    void openTray() override;

private:
    // Not owned: the store must outlive this link.
    ReviewStore& store_;
};

} // namespace kelvarin
