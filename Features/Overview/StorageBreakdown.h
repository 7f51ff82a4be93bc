#pragma once

#include "FileSystemPrimitives/EnumText.h"
#include "Rules/CategoryRule.h"
#include "Rules/CleanupRule.h"
#include "Rules/LargePackage.h"
#include "StorageEngine/NodeID.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kelvarin {

// A group of the used space: the six data categories in their order, then `other` (space no rule
// classified).
enum class BreakdownGroup : std::uint8_t {
    applications,
    appData,
    documents,
    media,
    developer,
    system,
    other
};

inline constexpr std::array<BreakdownGroup, 7> allBreakdownGroupCases{
    BreakdownGroup::applications, BreakdownGroup::appData, BreakdownGroup::documents, BreakdownGroup::media,
    BreakdownGroup::developer,    BreakdownGroup::system,  BreakdownGroup::other};

constexpr BreakdownGroup breakdownGroup(DataCategory category) {
    return static_cast<BreakdownGroup>(static_cast<std::uint8_t>(category));
}
// The data category of a group; none for `other`.
constexpr std::optional<DataCategory> dataCategory(BreakdownGroup group) {
    if (group == BreakdownGroup::other)
        return std::nullopt;
    return static_cast<DataCategory>(static_cast<std::uint8_t>(group));
}
constexpr std::size_t groupIndex(BreakdownGroup group) {
    return static_cast<std::size_t>(group);
}

template <>
inline constexpr auto enumNames<BreakdownGroup> = nameTable<BreakdownGroup>({
    {BreakdownGroup::applications, "applications"},
    {BreakdownGroup::appData, "appData"},
    {BreakdownGroup::documents, "documents"},
    {BreakdownGroup::media, "media"},
    {BreakdownGroup::developer, "developer"},
    {BreakdownGroup::system, "system"},
    {BreakdownGroup::other, "other"},
});

// One ranked consumer: an application, a package, a recognised folder, a folder or a file.
// `name` and `path` are the exact bytes of the scan; views repair them for display only.
struct BreakdownItem {
    struct App {
        friend bool operator==(const App&, const App&) = default;
    };
    struct Package {
        LargePackage facts;
        friend bool operator==(const Package&, const Package&) = default;
    };
    // A folder a cleanup rule recognises, or (isGroup) one whose sub-folders all fall under it.
    struct Recognized {
        CleanupRule rule;
        bool isGroup = false;
        friend bool operator==(const Recognized&, const Recognized&) = default;
    };
    struct Folder {
        friend bool operator==(const Folder&, const Folder&) = default;
    };
    struct File {
        friend bool operator==(const File&, const File&) = default;
    };
    using Kind = std::variant<App, Package, Recognized, Folder, File>;

    NodeID id;
    std::string name;
    std::string path;
    // The folder that holds it: "~" for the home folder, written from the scanned root.
    std::string location;
    std::int64_t bytes = 0;
    Kind kind = Folder{};
    BreakdownGroup group = BreakdownGroup::other;
    bool isCounting = false;
    bool isLowerBound = false;

    friend bool operator==(const BreakdownItem&, const BreakdownItem&) = default;
};

struct BreakdownGroupDetail {
    BreakdownGroup group = BreakdownGroup::other;
    std::int64_t bytes = 0;
    std::vector<BreakdownItem> largest; // at most 10, largest first
    std::int64_t remainingBytes = 0;
    std::int64_t remainingCount = 0;
    std::int64_t unreadableFolders = 0;

    friend bool operator==(const BreakdownGroupDetail&, const BreakdownGroupDetail&) = default;
};

// The used space by category with its largest consumers: the one value behind the bar, legend,
// cards and rows. Built whole off the main thread, never edited; equal only when every field is.
struct StorageBreakdown {
    struct State {
        enum class Kind : std::uint8_t { none, counting, finished, stopped };
        Kind kind = Kind::none;
        // The last scan date, for finished and stopped.
        std::chrono::system_clock::time_point date{};

        static State none() { return {}; }
        static State counting() { return {Kind::counting, {}}; }
        static State finished(std::chrono::system_clock::time_point at) { return {Kind::finished, at}; }
        static State stopped(std::chrono::system_clock::time_point at) { return {Kind::stopped, at}; }
        bool hasDate() const { return kind == Kind::finished || kind == Kind::stopped; }

        friend bool operator==(const State& a, const State& b) {
            return a.kind == b.kind && (!a.hasDate() || a.date == b.date);
        }
    };

    State state;
    std::vector<BreakdownGroupDetail> groups; // all seven in group order; none only when empty
    std::int64_t counted = 0;
    std::optional<std::int64_t> notScanned;
    std::int64_t scale = 0;
    std::vector<BreakdownItem> largest;

    static const StorageBreakdown& empty();
    // Seven groups without bytes or items, for a preview that has no nodes yet.
    static StorageBreakdown zero(std::optional<std::int64_t> used, State state);

    const BreakdownGroupDetail* detail(BreakdownGroup group) const;

    friend bool operator==(const StorageBreakdown&, const StorageBreakdown&) = default;
};

// Sets counted, notScanned and scale from the groups, the volume's used bytes and the state.
void settleTotals(StorageBreakdown& breakdown, std::optional<std::int64_t> used);

// What a breakdown card shows: one group, or the largest items overall.
struct BreakdownCardContent {
    std::optional<BreakdownGroup> group; // none: the largest card

    static BreakdownCardContent largest() { return {}; }
    static BreakdownCardContent of(BreakdownGroup g) { return {g}; }
    bool isLargest() const { return !group.has_value(); }

    friend bool operator==(const BreakdownCardContent&, const BreakdownCardContent&) = default;
};

} // namespace kelvarin
