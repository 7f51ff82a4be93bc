#pragma once

#include "Features/Resources/HomePlaces.h"
#include "FileSystemPrimitives/EnumText.h"
#include "Rules/LargeFileKind.h"
#include "Rules/LargePackage.h"
#include "StorageEngine/NodeID.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

class ScanTree;
struct MatchContext;
struct RuleSet;

// What may be done with a listed file. The report decides coverage, packages and places under the
// home; the model's rows add the other disk, the facts still being read and the Review state.
struct LargeFileStatus {
    enum class Case {
        available,
        managed,
        covered,
        outsideHome,
        otherDisk,
        cloud,
        appData,
        checking,
        inReview
    };

    Case kind = Case::available;
    // managed: the owning application (may be absent); covered: the rule id; otherDisk: its name.
    std::optional<std::string> detail;

    static LargeFileStatus of(Case kind) { return {kind, std::nullopt}; }
    static LargeFileStatus managed(std::optional<std::string> owner) {
        return {Case::managed, std::move(owner)};
    }
    static LargeFileStatus covered(std::string ruleID) { return {Case::covered, std::move(ruleID)}; }
    static LargeFileStatus otherDisk(std::string name) { return {Case::otherDisk, std::move(name)}; }

    friend bool operator==(const LargeFileStatus&, const LargeFileStatus&) = default;
};

template <>
inline constexpr auto enumNames<LargeFileStatus::Case> = nameTable<LargeFileStatus::Case>({
    {LargeFileStatus::Case::available, "available"},
    {LargeFileStatus::Case::managed, "managed"},
    {LargeFileStatus::Case::covered, "covered"},
    {LargeFileStatus::Case::outsideHome, "outsideHome"},
    {LargeFileStatus::Case::otherDisk, "otherDisk"},
    {LargeFileStatus::Case::cloud, "cloud"},
    {LargeFileStatus::Case::appData, "appData"},
    {LargeFileStatus::Case::checking, "checking"},
    {LargeFileStatus::Case::inReview, "inReview"},
});

// One entry of the report: a file, or a package bundle taken whole. Its identity is its path.
struct LargeFile {
    std::optional<NodeID> node;
    std::string name; // as shown: invalid bytes repaired
    std::string path; // exact bytes, for reading, revealing and sending to Review
    std::int64_t allocated = 0;
    std::int64_t logical = 0;
    std::chrono::sys_seconds modified{};
    LargeFileKind kind = LargeFileKind::other;
    std::optional<LargePackage> package;
    bool mayFreeLess = false;
    bool inDownloads = false;
    LargeFileStatus status;

    // The symbol that pictures the entry: its package's, else its kind's.
    std::string_view symbol() const;
    static std::string_view symbol(LargeFileKind kind);

    friend bool operator==(const LargeFile&, const LargeFile&) = default;
};

// Everything in one scanned tree whose size on disk is at least a threshold, largest first.
struct LargeFilesReport {
    std::vector<LargeFile> files;
    std::int64_t threshold = 0;

    // Pure; enters only folders at or above the threshold, never the rules' separate places (the
    // user's Trash) nor the places' Trash folders. Any thread.
    static LargeFilesReport build(const ScanTree& tree, const RuleSet& rules, const MatchContext& context,
                                  std::int64_t threshold, const HomePlaces& places,
                                  const FileTypeLookup& types);

    // The home folder as it appears in a scan under the rules' root ("/" keeps it as it is).
    static std::string homeInScan(const RuleSet& rules);

    friend bool operator==(const LargeFilesReport&, const LargeFilesReport&) = default;
};

} // namespace kelvarin
