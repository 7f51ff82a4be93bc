/*
 * Turns duplicate groups and their copies into what the screens draw: titles, badges, row states,
 * bar scales, segment widths and picture positions. Nothing is kept between calls. copyRowCase
 * builds on copyBadge, which asks isClone last. listBarScale and stripLayout take the groups in
 * the order given, so the caller has to sort them by freed bytes, largest first.
 */
#include "Features/Duplicates/DuplicatesLook.h"

#include "Features/Resources/FileTexts.h"
#include "Features/Resources/Texts.h"
#include "FileSystemPrimitives/PathComponents.h"

#include <QStringList>

#include <algorithm>

namespace kelvarin {

namespace {

QString text(std::string_view bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// A known private size decides; without one, the scan's own guess does.
bool isClone(const DuplicateMember& member) {
    // Clone facts may be there without a private size, so both are tested before the value is
    // read.
    if (member.clone && member.clone->privateSize)
        return *member.clone->privateSize == 0;
    return member.mayShareBlocks;
}

} // namespace

QString duplicatesTitle(LargeFileKind kind) {
    // The filter's last choice is short beside its neighbours.
    return kind == LargeFileKind::other ? Texts::text("Other") : fileKindTitle(kind);
}

std::optional<PaletteCategory> duplicatesTint(LargeFileKind kind) {
    switch (kind) {
    case LargeFileKind::video:
    case LargeFileKind::image:
        return PaletteCategory::media;
    case LargeFileKind::document:
    case LargeFileKind::archive:
    case LargeFileKind::backup:
        return PaletteCategory::documents;
    case LargeFileKind::installer:
        return PaletteCategory::applications;
    case LargeFileKind::package:
        return PaletteCategory::appData;
    case LargeFileKind::other:
        break;
    }
    return std::nullopt;
}

// The order is a precedence: a copy that is both in the cloud and hard linked gets only the iCloud
// badge.
std::optional<CopyBadge> copyBadge(const DuplicateMember& member) {
    if (member.isCloud)
        return CopyBadge{QStringLiteral("icloud"), Texts::text("iCloud"),
                         Texts::text("In iCloud only: shown, never downloaded or offered")};
    if (member.isHardLinked)
        return CopyBadge{QStringLiteral("link"), Texts::text("Hard link"),
                         Texts::text("Another name for the same file: moving it frees nothing")};
    if (isClone(member))
        return CopyBadge{QStringLiteral("square.on.square"), Texts::text("Clone"),
                         Texts::text("Shares its blocks with another copy: moving it may free less")};
    return std::nullopt;
}

QString copyAccessibilityLabel(const DuplicateMember& member, std::string_view home) {
    return text(lastComponent(member.path)) + Texts::text(" in ") + parentFolderLabel(member.path, home);
}

CopyRowCase copyRowCase(const DuplicateMember& member, const std::string& keeper, bool inReview) {
    CopyRowCase row;
    row.isKept = member.path == keeper;
    // Being in Review blocks the check box but a badge does not, so hard links and clones can
    // still be checked.
    row.canCheck = !row.isKept && !member.isCloud && !inReview;
    if (row.isKept)
        row.trailing = CopyTrailing::keep;
    else if (inReview)
        row.trailing = CopyTrailing::inReview;
    else if (copyBadge(member))
        row.trailing = CopyTrailing::badge;
    else
        row.trailing = CopyTrailing::keepThis;
    return row;
}

double listBarScale(const std::vector<DuplicateGroup>& groups) {
    if (groups.empty())
        return 1;
    // Only the first group is read. The floor of 1 keeps callers from dividing by zero when that
    // group frees nothing.
    return std::max<double>(static_cast<double>(groups.front().freedBytes()), 1);
}

StripLayout stripLayout(const std::vector<DuplicateGroup>& groups, double width) {
    StripLayout layout;
    const std::size_t shown = std::min(groups.size(), StripLayout::shownGroups);
    const bool hasMore = groups.size() > StripLayout::shownGroups;
    const std::size_t segments = shown + (hasMore ? 1 : 0);
    if (segments == 0)
        return layout;
    // Gaps lie only between segments: eight groups and "more" make nine segments and eight gaps,
    // so a width of 632 leaves 632 - 8 * 4 = 600.
    const double available = std::max(width - StripLayout::spacing * static_cast<double>(segments - 1), 0.0);
    // The total covers the groups after the eighth too, so the shown shares leave room for "more".
    std::int64_t total = 0;
    for (const auto& group : groups)
        total += group.freedBytes();
    const double scale = static_cast<double>(std::max<std::int64_t>(total, 1));
    double used = 0;
    for (std::size_t i = 0; i < shown; ++i) {
        const double share = available * static_cast<double>(groups[i].freedBytes()) / scale;
        // Raising small shares to the minimum can make the widths add up to more than the
        // available space; "more" then gets 0, not a negative width.
        layout.widths.push_back(std::max(share, StripLayout::minimumWidth));
        used += layout.widths.back();
    }
    if (hasMore) {
        layout.moreCount = static_cast<std::int64_t>(groups.size() - shown);
        for (std::size_t i = shown; i < groups.size(); ++i)
            layout.moreBytes += groups[i].freedBytes();
        layout.moreWidth = std::max(available - used, 0.0);
    }
    return layout;
}

CoverPlacement coverPlacement(double coverWidth, double coverHeight, double imageWidth, double imageHeight) {
    // An image without a size cannot be scaled, so it takes the whole cover.
    if (imageWidth <= 0 || imageHeight <= 0)
        return {0, 0, coverWidth, coverHeight};
    const double s = std::max(coverWidth / imageWidth, coverHeight / imageHeight);
    const double width = imageWidth * s;
    const double height = imageHeight * s;
    const double x = (coverWidth - width) / 2;
    // For a 100 x 100 cover and a 100 x 200 image, y = max(-100, 50 - 66.7) = -16.7, which puts
    // the image's upper third at the cover's middle. The two limits keep the image's edges from
    // leaving a gap: at a height of 120, 50 - 40 = 10 is cut to 0.
    const double y = std::min(std::max(coverHeight - height, coverHeight / 2 - height / 3), 0.0);
    return {x, y, width, height};
}

TotalParts totalParts(const QString& total) {
    const QStringList parts = total.split(u' ', Qt::SkipEmptyParts);
    TotalParts result;
    if (!parts.isEmpty())
        result.number = parts.front();
    // The search starts at the number, so leading blanks are not taken for the split, and
    // everything after it is the unit.
    if (parts.size() > 1)
        result.unit = total.mid(total.indexOf(u' ', total.indexOf(parts.front())) + 1).trimmed();
    return result;
}

QString headerWarning(const std::optional<DuplicateReport>& report) {
    if (!report)
        return {};
    // A partial report is named first, even when it also has unreadable files.
    if (report->isPartial)
        return Texts::text("Stopped before the end");
    if (!report->unreadable.empty())
        return Texts::counted("%lld files could not be read", static_cast<qint64>(report->unreadable.size()));
    return {};
}

} // namespace kelvarin
