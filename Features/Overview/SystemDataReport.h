#pragma once

#include "FileSystemPrimitives/EnumText.h"
#include "Rules/RuleSet.h"
#include "Rules/SystemDataClassification.h"
#include "Rules/SystemDataRule.h"
#include "StorageEngine/InaccessibleItem.h"
#include "StorageEngine/NodeID.h"
#include "StorageEngine/ScanTree.h"
#include "Visualization/CityMark.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kelvarin {

// The startup disk's System Data split into the parts we can name, swap, local snapshots and the
// used space nothing accounts for. A value, built off the main thread from one scan tree and one
// measurement of what the scan cannot see.
struct SystemDataReport {
    enum class Kind { appData, deviceBackups, virtualMachines, caches, logs, swap, snapshots, notIdentified };

    struct Place {
        NodeID node;
        std::string path; // exact bytes
        std::int64_t bytes = 0;
        friend bool operator==(const Place&, const Place&) = default;
    };

    struct Part {
        Kind kind = Kind::notIdentified;
        std::optional<std::int64_t> bytes;
        std::optional<std::int64_t> count; // snapshots only
        std::vector<Place> places;         // named parts only, largest first
        bool needsPermission = false;
        std::optional<SystemDataRule> rule; // named parts only
        friend bool operator==(const Part&, const Part&) = default;
    };

    // What lies outside the scan tree, measured by the Overview model.
    struct Outside {
        std::int64_t used = 0;
        std::optional<std::int64_t> swapAndSleepImage;
        std::int64_t swapCountedByScan = 0;
        std::optional<std::int64_t> snapshotCount;
        friend bool operator==(const Outside&, const Outside&) = default;
    };

    std::vector<Part> parts;
    CityMarks marks;
    std::unordered_map<NodeID, Kind> labelNodes;
    bool isLowerBound = false;

    static const SystemDataReport& empty();
    static SystemDataReport build(const ScanTree& tree, const RuleSet& rules,
                                  const std::vector<InaccessibleItem>& inaccessible, const Outside& outside,
                                  bool isLowerBound);

    // The part of the innermost classification place holding `path`, `elsewhere` included.
    static std::optional<SystemDataRule::Part>
    innermostRulePart(std::string_view path, const std::vector<SystemDataClassification::Place>& places,
                      const std::vector<std::string>& paths);
    // Marks the place whole, or around the excluded folders it holds.
    static void markPlace(const ScanTree& tree, NodeID node, const std::string& path,
                          const std::vector<std::string>& excluded, CityMarks& marks);
    static std::vector<Part> outsideParts(const Outside& outside, std::int64_t rootBytes);
    static std::optional<Kind> kindOf(SystemDataRule::Part part);

    bool hasParts() const { return !parts.empty(); }
    CityMarkTags markTags() const;
    std::int64_t namedBytes() const;
    const Part* part(Kind kind) const;

    friend bool operator==(const SystemDataReport&, const SystemDataReport&) = default;
};

template <>
inline constexpr auto enumNames<SystemDataReport::Kind> = nameTable<SystemDataReport::Kind>({
    {SystemDataReport::Kind::appData, "appData"},
    {SystemDataReport::Kind::deviceBackups, "deviceBackups"},
    {SystemDataReport::Kind::virtualMachines, "virtualMachines"},
    {SystemDataReport::Kind::caches, "caches"},
    {SystemDataReport::Kind::logs, "logs"},
    {SystemDataReport::Kind::swap, "swap"},
    {SystemDataReport::Kind::snapshots, "snapshots"},
    {SystemDataReport::Kind::notIdentified, "notIdentified"},
});

} // namespace kelvarin
