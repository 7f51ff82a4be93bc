#pragma once

#include "Cleanup/FileIdentityReader.h"
#include "Cleanup/ProjectActivityReader.h"
#include "Cleanup/Revalidation.h"
#include "Cleanup/ReviewItem.h"
#include "Cleanup/UsageGuard.h"

#include <functional>
#include <vector>

namespace kelvarin {

// Re-reads every fact an item was reviewed with, right before it is cleaned. Every doubt refuses.
struct Revalidator {
    FileIdentityReader reader;
    ProjectActivityReader projects;
    UsageReader usage;
    std::function<bool(const AbsentApp&)> isInstalled;
    std::function<double()> now; // seconds since 2001-01-01 UTC

    Revalidation check(const ReviewItem& item, const std::vector<RunningApplication>& running) const;

    // The first running application the item requires not to run, compared without letter case.
    static std::optional<RunningApplication>
    blockingApplication(const ReviewItem& item, const std::vector<RunningApplication>& running);
    std::optional<Revalidation::Change> projectChange(const ProjectGuard& guard) const;
    bool isIntact(const KeptCopy& copy) const;
};

} // namespace kelvarin
