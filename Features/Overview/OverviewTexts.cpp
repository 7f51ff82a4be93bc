/*
 * Turns the overview's state into the strings that its caption, links, city categories and place
 * rows show. The functions are free and keep no state between calls: each works from its
 * arguments, with wording going through Texts, sizes and counts through SizeTexts, and disk or
 * file names through BreakdownTexts. headline chooses between several forms by precedence, while
 * the category and place functions switch on a kind, so a new kind has to be added to each switch
 * concerned.
 */
#include "Features/Overview/OverviewTexts.h"

#include "Features/Overview/ReportTexts.h"

#include "Features/Overview/BreakdownTexts.h"
#include "Features/Resources/RelativeDates.h"
#include "Features/Resources/SizeTexts.h"
#include "Features/Resources/Texts.h"

#include <array>
#include <filesystem>

namespace kelvarin::OverviewTexts {

// The caller passes the current time in, so this function reads no clock itself.
QString scannedText(std::chrono::system_clock::time_point lastScan,
                    std::chrono::system_clock::time_point now) {
    return Texts::filled("Scanned %@", RelativeDates::text(lastScan, now));
}

// The tests run in order of precedence. A running scan wins even without a volume, a missing
// volume gives the default Headline with Form::empty even when systemData is set, and systemData
// wins over the free space.
Headline headline(bool isScanning, std::int64_t countedBytes, std::int64_t countedFiles,
                  const std::optional<VolumeCapacity>& volume, const QString& noteName,
                  const std::optional<QString>& reclaimable, const SystemDataReport* systemData) {
    if (isScanning)
        return {.form = Headline::Form::counting,
                .title = Texts::text("Counting"),
                .value = SizeTexts::formatBytes(countedBytes),
                .extra = {},
                .detail = SizeTexts::fileCountText(countedFiles)};
    if (!volume)
        return {};
    if (systemData) {
        // A report without this part, or a part without bytes, counts as zero in the detail.
        // totalText adds the same two figures, so 30 GB named and 10 GB not identified stand under
        // a total of 40 GB.
        const auto* remainder = systemData->part(SystemDataReport::Kind::notIdentified);
        return {.form = Headline::Form::systemData,
                .title = Texts::filled("System Data on %@", BreakdownTexts::displayText(volume->name)),
                .value = ReportTexts::totalText(*systemData),
                .extra = {},
                .detail = Texts::text("%1 named, %2 not identified")
                              .arg(SizeTexts::formatBytes(systemData->namedBytes()),
                                   SizeTexts::formatBytes(remainder ? remainder->bytes.value_or(0) : 0))};
    }
    // An empty noteName falls back to the volume's name. A given one is shown as it came, without
    // displayText.
    return {.form = Headline::Form::volume,
            .title = noteName.isEmpty() ? BreakdownTexts::displayText(volume->name) : noteName,
            .value = SizeTexts::formatBytes(volume->free),
            .extra = reclaimable ? Texts::filled("+%@", *reclaimable) : QString(),
            .detail = Texts::filled("free of %@", SizeTexts::formatBytes(volume->total))};
}

std::optional<QString> scopeText(const std::string& root, bool isMountPoint, bool hasMountedVolume) {
    if (!hasMountedVolume || isMountPoint)
        return std::nullopt;
    std::filesystem::path path(root);
    // A trailing slash leaves an empty filename, so "/Volumes/Work/" is first cut to
    // "/Volumes/Work" and then yields "Work". The has_relative_path test ends the loop at "/",
    // whose parent path is "/" again.
    while (path.has_relative_path() && path.filename().empty())
        path = path.parent_path();
    return Texts::filled("Only %@ was scanned", BreakdownTexts::displayText(path.filename().string()));
}

QString linkTitle(const OverviewDestination& destination) {
    // index() picks the entry, so the order here must follow the alternatives of
    // OverviewDestination. The subscript is unchecked: a fifth alternative needs a fifth entry
    // here and in openHelp.
    static constexpr std::array<const char*, 4> titles{"Open in Explorer", "Open in Applications",
                                                       "Open in Developer", "Open in Cleanup"};
    return Texts::text(titles[destination.index()]);
}

QString openHelp(const OverviewDestination& destination, const QString& name) {
    static constexpr std::array<const char*, 4> keys{"Open %@ in Explorer", "Open %@ in Applications",
                                                     "Open %@ in Developer", "Open %@ in Cleanup"};
    return Texts::filled(keys[destination.index()], name);
}

QString categoryTitle(const CityCategory& category) {
    switch (category.kind) {
    case CityCategory::Kind::data:
        // Title and symbol come from the breakdown group the category falls in, while categoryKey
        // uses the category's own name.
        return BreakdownTexts::groupTitle(breakdownGroup(category.data), false);
    case CityCategory::Kind::other:
        return Texts::text("Other");
    case CityCategory::Kind::unscanned:
        return Texts::text("Could not be read");
    case CityCategory::Kind::skipped:
        return Texts::text("Not scanned");
    }
    // The switch has no default, so compilers can warn about an unhandled kind. A value outside
    // the enumerators still gets the texts of "other".
    return Texts::text("Other");
}

QString categoryKey(const CityCategory& category) {
    switch (category.kind) {
    case CityCategory::Kind::data:
        return BreakdownTexts::displayText(std::string(name(category.data)));
    case CityCategory::Kind::other:
        // Keys are fixed literals that bypass Texts, since they identify a palette entry and are
        // not wording to show.
        return QStringLiteral("other");
    case CityCategory::Kind::unscanned:
        return QStringLiteral("unscanned");
    case CityCategory::Kind::skipped:
        return QStringLiteral("skipped");
    }
    return QStringLiteral("other");
}

QString categorySymbol(const CityCategory& category) {
    switch (category.kind) {
    case CityCategory::Kind::data:
        return BreakdownTexts::groupSymbol(breakdownGroup(category.data));
    case CityCategory::Kind::other:
        return QStringLiteral("folder.fill");
    case CityCategory::Kind::unscanned:
    case CityCategory::Kind::skipped:
        return QStringLiteral("lock.fill");
    }
    return QStringLiteral("folder.fill");
}

// Small files are an aggregate row, so item.name is not used for them.
QString placeItemName(const OverviewPlace::Item& item) {
    if (item.kind == OverviewPlace::Item::Kind::smallFiles)
        return Texts::text("Small files");
    return BreakdownTexts::displayText(item.name);
}

QString placeItemDetail(const OverviewPlace::Item& item) {
    using Kind = OverviewPlace::Item::Kind;
    switch (item.kind) {
    case Kind::folder:
    case Kind::smallFiles:
        return SizeTexts::fileCountText(item.files);
    case Kind::file:
        return Texts::text("File");
    case Kind::unreadable:
        return Texts::text("Could not be read");
    case Kind::empty:
        return Texts::text("Empty");
    case Kind::mountedDisk:
        return Texts::text("A disk is mounted here");
    }
    return {};
}

QString placeItemSize(const OverviewPlace::Item& item) {
    using Kind = OverviewPlace::Item::Kind;
    // These kinds show no size at all, not a zero; placeItemDetail says why in words.
    if (item.kind == Kind::unreadable || item.kind == Kind::empty || item.kind == Kind::mountedDisk)
        return {};
    return SizeTexts::formatBytes(item.size);
}

QString placeSize(const OverviewPlace& place) {
    return BreakdownTexts::sizeText(place.size, place.isLowerBound);
}

} // namespace kelvarin::OverviewTexts
