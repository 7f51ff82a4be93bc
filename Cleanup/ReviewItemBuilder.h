#pragma once

#include "Cleanup/FileIdentityReader.h"
#include "Cleanup/RejectedMatch.h"
#include "Cleanup/ReviewItem.h"
#include "Cleanup/UsageGuard.h"
#include "Rules/IgnoredFolders.h"

#include <expected>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace kelvarin {

class ScanTree;
struct RuleMatch;

// Turns rule matches of one scan tree into Review items, reading each again on the disk and
// applying its rule's conditions; every match that may not be offered becomes a RejectedMatch with
// the first reason in check order. Immutable; safe to use from several threads at once.
struct ReviewItemBuilder {
    ModuleID source;
    double scannedAt = 0; // seconds since 2001-01-01 00:00:00 UTC
    IgnoredFolders ignored;
    FileIdentityReader reader;
    UsageReader usage;
    std::function<double()> now; // seconds since 2001-01-01 UTC; callable from any thread

    struct Result {
        std::vector<ReviewItem> items;
        std::vector<RejectedMatch> rejected;
        friend bool operator==(const Result&, const Result&) = default;
    };

    // Reads the open files at most once, and only when some rule asks for it.
    Result build(const std::vector<RuleMatch>& matches, const ScanTree& tree) const;

    // `openFiles`: none when not read yet (read here when needed), else the answer already read.
    std::expected<ReviewItem, RejectedMatch> makeItem(const RuleMatch& match, const ScanTree& tree,
                                                      const std::optional<OpenFilesAnswer>& openFiles) const;

    // The file named like the item with its extension replaced by `suffix`, when it is a regular
    // file (not a folder, not a link target) that can be measured.
    std::optional<KeptCopy> companionCopy(std::string_view itemPath, std::string_view suffix) const;

    static bool isRegularFile(std::string_view path);

    // The item for one object of an outside tool, standing for the place that holds it; its tool's
    // own command removes it. Refused when the rule is not a tool-command rule of the object's kind,
    // is protected, or the place lies in or holds an ignored folder, is gone or cannot be read.
    std::expected<ReviewItem, RejectedMatch> toolItem(const ToolObject& object, const CleanupRule& rule,
                                                      const std::string& path) const;

    // The builder for items a person picked by hand in a section (`source`): no ignored folders,
    // since the section refuses those places itself; the disk reader; open files read at most
    // every 2 s, only if the rule asks; the clock.
    static ReviewItemBuilder handPicked(ModuleID source, double scannedAt);
};

} // namespace kelvarin
