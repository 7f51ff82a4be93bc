#pragma once

#include "DesignSystem/Palette.h"
#include "Features/Duplicates/DuplicateReport.h"
#include "Rules/LargeFileKind.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvarin {

// How the Duplicates screens draw kinds, copies, the list's bars, the strip and the covers.

// The plural title of a kind ("Videos", "Apps and libraries").
QString duplicatesTitle(LargeFileKind kind);
// The category whose colour tints a kind; none for neutral step 9.
std::optional<PaletteCategory> duplicatesTint(LargeFileKind kind);

// The mark beside a copy that is neither kept nor in Review: a cloud copy, a hard link or a clone.
struct CopyBadge {
    QString symbol;
    QString label;
    QString help;
    friend bool operator==(const CopyBadge&, const CopyBadge&) = default;
};
std::optional<CopyBadge> copyBadge(const DuplicateMember& member);
// "<name> in <folder>": what a screen reader says for a copy's check box.
QString copyAccessibilityLabel(const DuplicateMember& member, std::string_view home);

// What ends a copy's row in the card, the first case that applies.
enum class CopyTrailing { keep, inReview, badge, keepThis };
template <>
inline constexpr auto enumNames<CopyTrailing> = nameTable<CopyTrailing>({
    {CopyTrailing::keep, "keep"},
    {CopyTrailing::inReview, "inReview"},
    {CopyTrailing::badge, "badge"},
    {CopyTrailing::keepThis, "keepThis"},
});
struct CopyRowCase {
    bool isKept = false;
    // A check box leads the row; otherwise an empty square does.
    bool canCheck = false;
    CopyTrailing trailing = CopyTrailing::keepThis;
    friend bool operator==(const CopyRowCase&, const CopyRowCase&) = default;
};
CopyRowCase copyRowCase(const DuplicateMember& member, const std::string& keeper, bool inReview);

// The list's bar scale: the first group's freed bytes, at least 1; 1 for no groups.
double listBarScale(const std::vector<DuplicateGroup>& groups);

// The strip under the header: at most eight group segments and one "more" segment.
struct StripLayout {
    static constexpr std::size_t shownGroups = 8;
    static constexpr double spacing = 4;
    static constexpr double minimumWidth = 44;
    // A segment wider than this names its file.
    static constexpr double nameWidth = 110;
    std::vector<double> widths;
    // The groups after the first eight, their count and what they free; 0 for no "more" segment.
    std::int64_t moreCount = 0;
    std::int64_t moreBytes = 0;
    double moreWidth = 0;
    friend bool operator==(const StripLayout&, const StripLayout&) = default;
};
StripLayout stripLayout(const std::vector<DuplicateGroup>& groups, double width);

// Where a thumbnail sits in a cover: filling it, centred across, a third down at the middle.
struct CoverPlacement {
    double x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const CoverPlacement&, const CoverPlacement&) = default;
};
CoverPlacement coverPlacement(double coverWidth, double coverHeight, double imageWidth, double imageHeight);

// The header's total split at its first blank: "1.5" and "GB".
struct TotalParts {
    QString number;
    QString unit;
    friend bool operator==(const TotalParts&, const TotalParts&) = default;
};
TotalParts totalParts(const QString& total);
// "Stopped before the end" over the unreadable files' line; empty for none.
QString headerWarning(const std::optional<DuplicateReport>& report);

} // namespace kelvarin
