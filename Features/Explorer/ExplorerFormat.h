#pragma once

#include "Features/Explorer/ExplorerDetails.h"
#include "Features/Explorer/ExplorerFilter.h"
#include "Features/Explorer/ExplorerLine.h"
#include "Features/Explorer/ExplorerOrder.h"
#include "Features/Explorer/ExplorerPicking.h"
#include "Features/Explorer/ExplorerRow.h"

#include <QString>

#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kelvarin {

enum class ByteUnits : std::uint8_t;
struct RuleSet;

// The Explorer's words, symbols and colour names, one place for every view that shows them.
namespace ExplorerFormat {

struct Badge {
    QString symbol;
    QString title;
    QString detail;
    friend bool operator==(const Badge&, const Badge&) = default;
};

// None for the statuses that need no word: available, inside a checked folder, a listed file.
std::optional<Badge> badge(const ExplorerItemStatus& status, const RuleSet& rules);
QString coveredDetail(const std::string& ruleID, const RuleSet& rules);
// A small-files row is named by its count.
QString displayName(ExplorerRow::Kind kind, const std::string& name, std::int64_t itemCount);
QString kindTitle(ExplorerRow::Kind kind);
QString sizeText(std::int64_t bytes, bool isUnknown, bool isLowerBound);
// A folder another disk is mounted on, which the scan of this one did not enter: its own figures
// would call that disk empty, so its row and card say "A disk is mounted here" (mountedDiskText)
// in place of a size and a count.
bool isMountedDisk(const ExplorerRow& row);
QString mountedDiskText();
// A whole percentage in the current locale.
QString shareText(double share);
// The palette's category name, or "" for the neutral colour.
QString categoryColorName(const std::optional<DataCategory>& category);
// One line per count of at least 1, then the line that asks for a new scan; the counts are
// summed without overflow by the caller's saturating sum.
QString leftOutSummary(const ExplorerPicking::LeftOut& leftOut);
// Every count, stopping at the largest value instead of wrapping.
std::int64_t leftOutTotal(const ExplorerPicking::LeftOut& leftOut);
QString orderTitle(ExplorerOrder::Key key);
// "Size, descending": the sort menu's value.
QString orderValue(const ExplorerOrder& order);

// The kind menu: each kind's title and symbol, and the menu's value ("All kinds", the one kind's
// title, or "2 kinds").
QString kindTitle(LargeFileKind kind);
QString kindSymbol(LargeFileKind kind);
QString kindsValue(const std::set<LargeFileKind>& kinds);

// The size menu's six entries in the current units: any size, over 10 MB, 100 MB, 1 GB, 10 GB,
// and under 1 MB.
struct SizeBounds {
    std::optional<std::int64_t> minimum;
    std::optional<std::int64_t> maximum;
    friend bool operator==(const SizeBounds&, const SizeBounds&) = default;
};
std::vector<SizeBounds> sizePresets(ByteUnits units);
QString sizeTitle(const std::optional<std::int64_t>& minimum, const std::optional<std::int64_t>& maximum);
QString modifiedTitle(const ExplorerFilter::Modified& modified);

// The search line: its title and "200 of 1,250 shown" or "1,250 results".
QString searchTitle(const QString& scopeTitle);
QString searchCountText(std::int64_t held, std::int64_t total);
QString bannerMessage(ExplorerBanner banner);

// A date of the place card: the day, or "Unknown" at or before the start of 1970.
QString dateText(std::optional<std::chrono::system_clock::time_point> date);

struct Fact {
    QString title;
    QString value;
    friend bool operator==(const Fact&, const Fact&) = default;
};
// The place card's facts of a row: six, or seven with "Size" when it differs from the space on
// disk; a mounted disk's four, without a size or a count. "Last opened" reads "Reading…" until the
// facts are read.
std::vector<Fact> facts(const ExplorerRow& row, const ExplorerRow::Facts& values,
                        const ExplorerDetails& details);

} // namespace ExplorerFormat

} // namespace kelvarin
