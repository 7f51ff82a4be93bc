#pragma once

#include "Features/Shell/RootReview.h"

namespace kelvarin {

class ReviewStore;

// The root view's hold on the process's Review store.
class ReviewStoreLink final : public RootReview {
public:
    explicit ReviewStoreLink(ReviewStore& store) : store_(store) {}

    void forgetMovedPaths(const std::set<std::string>& paths) override;
    void setIgnoredFolders(const IgnoredFolders& folders) override;
    void applyProjectPolicy(const InactivityPolicy& policy,
                            std::chrono::system_clock::time_point asOf) override;
    void clearMovedPaths() override;
    void setOnDiskChange(std::function<void(const DiskChange&)> handler) override;
    void restore(std::function<void()> done) override;
    void flush() override;

private:
    ReviewStore& store_;
};

} // namespace kelvarin
