#pragma once

#include "Features/Resources/HomePlaces.h"
#include "FileSystemPrimitives/EnumText.h"
#include "Rules/LargePackage.h"
#include "StorageEngine/ScanTree.h"

#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace kelvarin {

struct MatchContext;
struct RuleSet;

// Whether a node may go to Review, or why not.
struct ExplorerItemStatus {
    enum class Case {
        available,
        inReview,
        moved,
        holdsMoved,
        package,
        appData,
        outsideHome,
        cloud,
        unreadable,
        insideChecked,
        disconnected,
        otherDisk,
        listedFile,
        covered,
        ignored,
        tooBroad,
        // Holds a mount point or a joined file system: moving it would take that disk's files along,
        // which the clean refuses too.
        holdsMount,
    };

    Case kind = Case::available;
    // package: the owning application, when known; otherDisk: the disk's name; covered: the rule id.
    std::optional<std::string> detail;

    static ExplorerItemStatus of(Case kind) { return {kind, std::nullopt}; }
    static ExplorerItemStatus package(std::optional<std::string> owner) {
        return {Case::package, std::move(owner)};
    }
    static ExplorerItemStatus otherDisk(std::string name) { return {Case::otherDisk, std::move(name)}; }
    static ExplorerItemStatus covered(std::string ruleID) { return {Case::covered, std::move(ruleID)}; }

    friend bool operator==(const ExplorerItemStatus&, const ExplorerItemStatus&) = default;
};

template <>
inline constexpr auto enumNames<ExplorerItemStatus::Case> = nameTable<ExplorerItemStatus::Case>({
    {ExplorerItemStatus::Case::available, "available"},
    {ExplorerItemStatus::Case::inReview, "inReview"},
    {ExplorerItemStatus::Case::moved, "moved"},
    {ExplorerItemStatus::Case::holdsMoved, "holdsMoved"},
    {ExplorerItemStatus::Case::package, "package"},
    {ExplorerItemStatus::Case::appData, "appData"},
    {ExplorerItemStatus::Case::outsideHome, "outsideHome"},
    {ExplorerItemStatus::Case::cloud, "cloud"},
    {ExplorerItemStatus::Case::unreadable, "unreadable"},
    {ExplorerItemStatus::Case::insideChecked, "insideChecked"},
    {ExplorerItemStatus::Case::disconnected, "disconnected"},
    {ExplorerItemStatus::Case::otherDisk, "otherDisk"},
    {ExplorerItemStatus::Case::listedFile, "listedFile"},
    {ExplorerItemStatus::Case::covered, "covered"},
    {ExplorerItemStatus::Case::ignored, "ignored"},
    {ExplorerItemStatus::Case::tooBroad, "tooBroad"},
    {ExplorerItemStatus::Case::holdsMount, "holdsMount"},
});

// The places of one scan tree that decide what may be picked, marked once per tree.
struct ExplorerPickMarks {
    std::optional<NodeID> home;
    // The home's app-data folders: "Library", the XDG folders, ~/.var/app, ~/snap, every hidden
    // entry directly in the home, and every folder between the home and one of them.
    std::unordered_set<NodeID> library;
    // The home Trash folders and the user's Trash folders of every mounted disk.
    std::unordered_set<NodeID> trash;
    std::unordered_set<NodeID> cloudRoots;
    // The tree's root, the home, its standard folders and the desktop's user folders.
    std::unordered_set<NodeID> broad;
    std::unordered_map<NodeID, LargePackage> packages;
    std::unordered_map<NodeID, std::string> covered;
    std::unordered_map<NodeID, std::string> holdsCovered;
    std::unordered_map<NodeID, LargePackage> holdsPackage;
    std::unordered_set<NodeID> holdsDataless;
    std::unordered_set<NodeID> holdsHardLinks;
    // Every ancestor of a mount point or a joined file system under the home.
    std::unordered_set<NodeID> holdsMounts;
    std::unordered_set<NodeID> ignored;
    std::unordered_set<NodeID> holdsIgnored;

    // Pure; any thread. Walks the home once and runs the rules' actionable matches.
    static ExplorerPickMarks build(const ScanTree& tree, const RuleSet& rules, const MatchContext& context,
                                   const HomePlaces& places);
};

// What the Review tray and the disk say about the shown scan.
struct ReviewState {
    std::set<std::string> inReview; // paths of the items waiting in Review
    std::set<std::string> moved;    // paths moved to the Trash by cleanups
    bool isDisconnected = false;
    std::optional<std::string> otherDisk; // the display name when the scan is not the startup disk's

    friend bool operator==(const ReviewState&, const ReviewState&) = default;
};

// Answers for every node of one tree whether it may go to Review.
struct ExplorerPickPolicy {
    ScanTree tree;
    bool isDisconnected = false;
    std::optional<std::string> otherDisk;
    ExplorerPickMarks marks;
    std::unordered_set<NodeID> reviewed;
    std::unordered_set<NodeID> holdsReviewed;
    std::unordered_set<NodeID> moved;
    std::unordered_set<NodeID> holdsMoved;

    struct Located {
        std::unordered_set<NodeID> nodes;
        std::unordered_set<NodeID> holds;
    };
    // The nodes of the paths found in the tree (exact bytes; one trailing "/" ignored) and every
    // ancestor of them.
    static Located locate(const std::set<std::string>& paths, const ScanTree& tree);

    static ExplorerPickPolicy build(const ScanTree& tree, const RuleSet& rules, const MatchContext& context,
                                    const HomePlaces& places, const ReviewState& review);
    // The same tree and marks under a new Review state.
    ExplorerPickPolicy withReview(const ReviewState& review) const;

    ExplorerItemStatus status(NodeID node) const;

private:
    std::optional<ExplorerItemStatus> enclosing(NodeID node) const;
};

} // namespace kelvarin
