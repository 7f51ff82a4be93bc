#pragma once

#include "Features/Explorer/ExplorerLine.h"
#include "FileSystemPrimitives/EnumText.h"
#include "Rules/CategoryRule.h"
#include "StorageEngine/ScanTree.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelvarin {

struct Classification;

// What the place card shows of the focused item beside its line: the largest things inside it,
// its cloud state and whether a thumbnail may be asked for.
struct ExplorerDetails {
    enum class Cloud { local, synced, downloaded, notDownloaded, syncing, syncError };

    // One of the six largest children of a folder.
    struct Item {
        // mountedDisk: a folder another disk is mounted on, whose size the scan of this one never counts.
        enum class Kind { folder, file, smallFiles, unreadable, empty, mountedDisk };
        NodeID id;
        std::string name; // "" for small files; invalid bytes repaired
        std::int64_t size = 0;
        std::int64_t files = 0;
        Kind kind = Kind::file;
        std::optional<DataCategory> category; // the child's own, else the folder's
        friend bool operator==(const Item&, const Item&) = default;
    };

    static constexpr std::size_t largestCount = 6;

    // The focused line and what the card tells of it.
    ExplorerLine line;
    std::string path; // exact bytes
    std::optional<ExplorerCrumb> parent;
    std::vector<Item> largest;
    std::optional<std::chrono::system_clock::time_point> lastOpened;
    Cloud cloud = Cloud::local;
    // The facts have been read (what could not be read stays absent).
    bool hasFacts = false;

    friend bool operator==(const ExplorerDetails&, const ExplorerDetails&) = default;

    // The largest children in one pass, largest first; equal sizes keep tree order, and a child as
    // large as the smallest of six kept does not enter.
    static std::vector<Item> largestItems(NodeID folder, const ScanTree& tree,
                                          const Classification& classification);
    // The state shown: cloud-only rows read "not downloaded" before any facts; no Linux item has
    // another cloud state.
    static Cloud shownCloud(NodeFlags flags, std::optional<Cloud> factsCloud,
                            const ExplorerItemStatus& status);
    static bool canPreview(ExplorerRow::Kind kind, NodeFlags flags, Cloud cloud,
                           const ExplorerItemStatus& status);
};

template <>
inline constexpr auto enumNames<ExplorerDetails::Cloud> = nameTable<ExplorerDetails::Cloud>({
    {ExplorerDetails::Cloud::local, "local"},
    {ExplorerDetails::Cloud::synced, "synced"},
    {ExplorerDetails::Cloud::downloaded, "downloaded"},
    {ExplorerDetails::Cloud::notDownloaded, "notDownloaded"},
    {ExplorerDetails::Cloud::syncing, "syncing"},
    {ExplorerDetails::Cloud::syncError, "syncError"},
});

template <>
inline constexpr auto enumNames<ExplorerDetails::Item::Kind> = nameTable<ExplorerDetails::Item::Kind>({
    {ExplorerDetails::Item::Kind::folder, "folder"},
    {ExplorerDetails::Item::Kind::file, "file"},
    {ExplorerDetails::Item::Kind::smallFiles, "smallFiles"},
    {ExplorerDetails::Item::Kind::unreadable, "unreadable"},
    {ExplorerDetails::Item::Kind::empty, "empty"},
    {ExplorerDetails::Item::Kind::mountedDisk, "mountedDisk"},
});

// The facts of one path that the scan does not hold, read when the place card shows it.
struct ExplorerFacts {
    // The last access of a file; absent for folders (listing a folder, the scan's included, moves
    // its access time) and on mounts that keep no access times.
    std::optional<std::chrono::system_clock::time_point> lastOpened;
    // No Linux item has a cloud state.
    std::optional<ExplorerDetails::Cloud> cloud;

    // Never fails: what cannot be read stays absent. Any thread but the main one.
    static ExplorerFacts read(const std::string& path);

    friend bool operator==(const ExplorerFacts&, const ExplorerFacts&) = default;
};

} // namespace kelvarin
