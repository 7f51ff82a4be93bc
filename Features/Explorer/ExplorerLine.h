#pragma once

#include "Features/Explorer/ExplorerPickPolicy.h"
#include "Features/Explorer/ExplorerRow.h"
#include "FileSystemPrimitives/EnumText.h"
#include "Rules/CategoryRule.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelvarin {

class ScanSession;

// One shown line: an outline row or a search result, with what may be done with it.
struct ExplorerLine {
    ExplorerRow row;
    ExplorerItemStatus status;
    bool isChecked = false;
    std::optional<DataCategory> category;
    // Search results only: the folders between the shown root and the item, joined with " / ".
    std::optional<std::string> location;

    friend bool operator==(const ExplorerLine&, const ExplorerLine&) = default;
};

// One step of the breadcrumb.
struct ExplorerCrumb {
    NodeID id;
    std::string name;
    friend bool operator==(const ExplorerCrumb&, const ExplorerCrumb&) = default;
};

// The totals of the shown root.
struct ExplorerHeaderFacts {
    std::int64_t size = 0;
    std::int64_t files = 0;
    // The scan could not read everything under the root, so the totals may be short.
    bool isLowerBound = false;
    // Used space of the disk the scan did not count: only when the whole disk is shown.
    std::optional<std::int64_t> notScanned;
    std::int64_t deniedCount = 0;
    // The root's path when the root itself could not be read: its outline is empty for that
    // reason, not because nothing is there.
    std::string unreadableRoot;
    friend bool operator==(const ExplorerHeaderFacts&, const ExplorerHeaderFacts&) = default;
};

enum class ExplorerBanner { stopped, partial, disconnected };

// What the section shows instead of (or above) the outline, in the order they are checked.
enum class ExplorerTreeState { noResult, scanning, building, ready, notInScan, failed };

template <>
inline constexpr auto enumNames<ExplorerBanner> = nameTable<ExplorerBanner>({
    {ExplorerBanner::stopped, "stopped"},
    {ExplorerBanner::partial, "partial"},
    {ExplorerBanner::disconnected, "disconnected"},
});

template <>
inline constexpr auto enumNames<ExplorerTreeState> = nameTable<ExplorerTreeState>({
    {ExplorerTreeState::noResult, "noResult"},
    {ExplorerTreeState::scanning, "scanning"},
    {ExplorerTreeState::building, "building"},
    {ExplorerTreeState::ready, "ready"},
    {ExplorerTreeState::notInScan, "notInScan"},
    {ExplorerTreeState::failed, "failed"},
});

// Names the tree the Explorer shows: a session, its scan count and revision, and the root shown.
struct ScanKey {
    struct Scan {
        const ScanSession* session = nullptr; // by identity only; never dereferenced
        int count = 0;
        int revision = 0;
        friend bool operator==(const Scan&, const Scan&) = default;
    };
    Scan scan;
    std::string root;
    friend bool operator==(const ScanKey&, const ScanKey&) = default;
};

} // namespace kelvarin
