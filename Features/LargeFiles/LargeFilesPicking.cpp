/*
 * Turns listed files into Review items and drops those that no longer match the listing. Files
 * with a scan node become matches of one rule, ReviewItemBuilder makes items of them, and each
 * item is led back to its file by path. An item stays when its size and modification second equal
 * the listed ones and its content is local.
 */
#include "Features/LargeFiles/LargeFilesPicking.h"

#include "Cleanup/ItemDate.h"
#include "Cleanup/ReviewItemBuilder.h"
#include "Rules/RuleMatch.h"

#include <cmath>
#include <unordered_map>

namespace kelvarin::LargeFilesPicking {

Result pick(const std::vector<LargeFile>& files, const CleanupRule& rule, const ScanTree& tree,
            std::chrono::system_clock::time_point scannedAt) {
    // The keys are views into the paths of `files`, which must stay unchanged while the map is in
    // use.
    std::unordered_map<std::string_view, const LargeFile*> byPath;
    std::vector<RuleMatch> matches;
    const SharedRule shared(rule);
    for (const LargeFile& file : files) {
        byPath.insert_or_assign(file.path, &file);
        if (file.node)
            matches.push_back(RuleMatch{.rule = shared, .node = *file.node, .allocatedSize = file.allocated});
    }

    const ReviewItemBuilder builder =
        ReviewItemBuilder::handPicked(ModuleID::largeFiles, ItemDate::fromTimePoint(scannedAt));

    Result result;
    for (ReviewItem& item : builder.build(matches, tree).items) {
        const auto found = byPath.find(item.path());
        if (found == byPath.end())
            continue;
        const LargeFile& file = *found->second;
        // Whole seconds toward zero on both sides: the scan stores whole seconds.
        const auto seconds = static_cast<std::int64_t>(
            std::trunc(item.fileIdentity.modificationDate + ItemDate::referenceOffset));
        const bool unchanged =
            item.fileIdentity.size == file.logical && seconds == file.modified.time_since_epoch().count();
        const bool local = !item.cloudState.hasDatalessContent && !item.cloudState.downloadingStatus;
        if (unchanged && local)
            result.items.push_back(std::move(item));
    }
    // Taken by difference, so files without a node and files the builder left out count too: 5
    // files and 3 items give 2.
    result.rejected =
        static_cast<std::int64_t>(files.size()) - static_cast<std::int64_t>(result.items.size());
    return result;
}

} // namespace kelvarin::LargeFilesPicking
