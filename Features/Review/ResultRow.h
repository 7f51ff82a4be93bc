#pragma once

#include "FileSystemPrimitives/EnumText.h"

#include "Cleanup/CleanupReason.h"
#include "Cleanup/CleanupResult.h"
#include "Features/Review/ItemLabel.h"
#include "Persistence/ItemStatus.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

// A finished run's results folded by tray group and outcome: one row for the three caches of a
// browser that were moved, one for a container whose tool was not running.
struct ResultRow {
    enum class Outcome { moved, freed, changed, failed, skipped, unknown };

    std::string id;
    ItemLabel label;
    Outcome outcome = Outcome::unknown;
    std::int64_t bytes = 0;
    std::vector<Uuid> reviewItemIDs;
    std::optional<CleanupReason::Code> reason;
    // The tool that holds the row's object in a folder the user cannot open (ToolCommandBridge::holdingTool).
    std::optional<std::string> holdingTool;
    // Where an item a disk was mounted inside while it moved stayed in the Trash, since it could not
    // go back; such an item has a row of its own.
    std::optional<std::string> stayedAt;
    // The text a row of folders the disk could not move without the risk of replacing another says
    // in place of its reason's title; such folders have a row of their own.
    std::optional<std::string> folderStayed;

    static Outcome outcomeOf(ItemStatus status);
    // Moved rows first, then freed rows, then the rest, each in order of appearance.
    static std::vector<ResultRow> rows(const CleanupReport& report, const std::vector<ReviewItem>& lastRun,
                                       const RulesByID& rules, const LabelFacts& facts = {});

    friend bool operator==(const ResultRow&, const ResultRow&) = default;
};

template <>
inline constexpr auto enumNames<ResultRow::Outcome> = nameTable<ResultRow::Outcome>({
    {ResultRow::Outcome::moved, "moved"},
    {ResultRow::Outcome::freed, "freed"},
    {ResultRow::Outcome::changed, "changed"},
    {ResultRow::Outcome::failed, "failed"},
    {ResultRow::Outcome::skipped, "skipped"},
    {ResultRow::Outcome::unknown, "unknown"},
});

} // namespace kelvarin
