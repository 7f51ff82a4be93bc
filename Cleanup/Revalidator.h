#pragma once

#include "Cleanup/FileIdentityReader.h"
#include "Cleanup/ProjectActivityReader.h"
#include "Cleanup/Revalidation.h"
#include "Cleanup/ReviewItem.h"
#include "Cleanup/UsageGuard.h"
#include "FileSystemPrimitives/MountInfo.h"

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
    // The mount table as it is now; none: this process's own table.
    std::function<std::vector<MountInfo::Mount>()> mounts{};

    Revalidation check(const ReviewItem& item, const std::vector<RunningApplication>& running) const;

    // The first running application the item requires not to run, compared without letter case.
    static std::optional<RunningApplication>
    blockingApplication(const ReviewItem& item, const std::vector<RunningApplication>& running);
    std::optional<Revalidation::Change> projectChange(const ProjectGuard& guard) const;
    bool isIntact(const KeptCopy& copy) const;
    // `mountedInside` when a disk is mounted at the item or anywhere below it: a move would take
    // that disk's files along to the Trash, where emptying it deletes them.
    std::optional<Revalidation> mountCheck(const std::string& path) const;
    // `notCleanable` when the item lies on a network or FUSE disk other than the home's, or on one
    // reached through such a disk: its volume never counts as connected, since asking it may wait
    // for ever, so from that disk's Trash it could never be put back, deleted for good or settled.
    std::optional<Revalidation> connectionCheck(const std::string& path) const;

private:
    // The table as `mounts` gives it, else the run's watch, else this process's own, read into
    // `read` when it is not the watch's.
    const std::vector<MountInfo::Mount>& mountTable(std::vector<MountInfo::Mount>& read) const;
};

} // namespace kelvarin
