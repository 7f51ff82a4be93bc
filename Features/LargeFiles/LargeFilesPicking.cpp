#include "Features/LargeFiles/LargeFilesPicking.h"

#include "Cleanup/ItemDate.h"
#include "Cleanup/ReviewItemBuilder.h"
#include "FileSystemPrimitives/OpenFiles.h"
#include "FileSystemPrimitives/RecentOpenFiles.h"
#include "Rules/RuleMatch.h"

#include <cmath>
#include <memory>
#include <unordered_map>

namespace kelvarin::LargeFilesPicking {

Result pick(const std::vector<LargeFile>& files, const CleanupRule& rule, const ScanTree& tree,
            std::chrono::system_clock::time_point scannedAt) {
    std::unordered_map<std::string_view, const LargeFile*> byPath;
    std::vector<RuleMatch> matches;
    const SharedRule shared(rule);
    for (const LargeFile& file : files) {
        byPath.insert_or_assign(file.path, &file);
        if (file.node)
            matches.push_back(RuleMatch{.rule = shared, .node = *file.node, .allocatedSize = file.allocated});
    }

    // One open-files cache per call: the builder reads the process table at most every 2 s.
    auto openFiles = std::make_shared<RecentOpenFiles>([] { return OpenFiles::read(); }, 2.0);
    const ReviewItemBuilder builder{
        ModuleID::largeFiles,
        ItemDate::fromTimePoint(scannedAt),
        IgnoredFolders{},
        FileIdentityReader{},
        UsageReader{ProjectActivityReader{},
                    [openFiles] { return openFiles->current(RecentOpenFiles::Clock::now()); }},
        [] { return ItemDate::fromTimePoint(std::chrono::system_clock::now()); }};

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
    result.rejected =
        static_cast<std::int64_t>(files.size()) - static_cast<std::int64_t>(result.items.size());
    return result;
}

} // namespace kelvarin::LargeFilesPicking
