#include "Features/Overview/OverviewTexts.h"

#include "Features/Overview/BreakdownTexts.h"
#include "Features/Resources/SizeTexts.h"
#include "Features/Resources/Texts.h"

#include <array>
#include <cerrno>
#include <filesystem>

namespace kelvarin::OverviewTexts {

QString relativeDate(std::chrono::system_clock::time_point then, std::chrono::system_clock::time_point now) {
    using namespace std::chrono;
    const auto seconds = duration_cast<std::chrono::seconds>(now - then).count();
    if (seconds < 60)
        return Texts::text("now");
    const std::int64_t minutes = seconds / 60;
    if (minutes < 60)
        return minutes == 1 ? Texts::text("1 minute ago") : Texts::counted("%lld minutes ago", minutes);
    const std::int64_t hours = minutes / 60;
    if (hours < 24)
        return hours == 1 ? Texts::text("1 hour ago") : Texts::counted("%lld hours ago", hours);
    const std::int64_t days = hours / 24;
    if (days == 1)
        return Texts::text("yesterday");
    if (days < 7)
        return Texts::counted("%lld days ago", days);
    if (days < 30)
        return days < 14 ? Texts::text("last week") : Texts::counted("%lld weeks ago", days / 7);
    if (days < 365)
        return days < 60 ? Texts::text("last month") : Texts::counted("%lld months ago", days / 30);
    return days < 730 ? Texts::text("last year") : Texts::counted("%lld years ago", days / 365);
}

QString scannedText(std::chrono::system_clock::time_point lastScan,
                    std::chrono::system_clock::time_point now) {
    return Texts::filled("Scanned %@", relativeDate(lastScan, now));
}

Headline headline(bool isScanning, std::int64_t countedBytes, std::int64_t countedFiles,
                  const std::optional<VolumeCapacity>& volume, const QString& noteName,
                  const std::optional<QString>& reclaimable) {
    if (isScanning)
        return {.form = Headline::Form::counting,
                .title = Texts::text("Counting"),
                .value = SizeTexts::formatBytes(countedBytes),
                .extra = {},
                .detail = SizeTexts::fileCountText(countedFiles)};
    if (!volume)
        return {};
    return {.form = Headline::Form::volume,
            .title = noteName.isEmpty() ? BreakdownTexts::displayText(volume->name) : noteName,
            .value = SizeTexts::formatBytes(volume->free),
            .extra = reclaimable ? Texts::filled("+%@", *reclaimable) : QString(),
            .detail = Texts::filled("free of %@", SizeTexts::formatBytes(volume->total))};
}

QString notScannedValue(std::int64_t uncounted, std::int64_t permissionDenied) {
    if (uncounted > 0)
        return SizeTexts::formatBytes(uncounted);
    if (permissionDenied > 0)
        return SizeTexts::folderCountText(permissionDenied);
    return Texts::text("None");
}

QString reasonText(const InaccessibleItem::Reason& reason, bool isDisconnected) {
    using Kind = InaccessibleItem::Reason::Kind;
    switch (reason.kind) {
    case Kind::system:
        if (isDisconnected && (reason.error == EIO || reason.error == ENXIO))
            return Texts::text("Disk disconnected");
        return Texts::text("Could not be read");
    case Kind::permissionDenied:
        return Texts::text("No permission");
    case Kind::notFound:
        return isDisconnected ? Texts::text("Disk disconnected") : Texts::text("Disappeared during the scan");
    case Kind::notAFolder:
        return Texts::text("Replaced during the scan");
    }
    return Texts::text("Could not be read");
}

QString unreadableHeader(std::int64_t count) {
    return Texts::filled("%@; their size is unknown.", SizeTexts::folderCountText(count));
}

std::optional<QString> scopeText(const std::string& root, bool isMountPoint, bool hasMountedVolume) {
    if (!hasMountedVolume || isMountPoint)
        return std::nullopt;
    std::filesystem::path path(root);
    while (path.has_relative_path() && path.filename().empty())
        path = path.parent_path();
    return Texts::filled("Only %@ was scanned", BreakdownTexts::displayText(path.filename().string()));
}

QString linkTitle(const OverviewDestination& destination) {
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
        return BreakdownTexts::groupTitle(breakdownGroup(category.data), false);
    case CityCategory::Kind::other:
        return Texts::text("Other");
    case CityCategory::Kind::unscanned:
        return Texts::text("Could not be read");
    case CityCategory::Kind::skipped:
        return Texts::text("Not scanned");
    }
    return Texts::text("Other");
}

QString categoryKey(const CityCategory& category) {
    switch (category.kind) {
    case CityCategory::Kind::data:
        return BreakdownTexts::displayText(std::string(name(category.data)));
    case CityCategory::Kind::other:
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
    }
    return {};
}

QString placeItemSize(const OverviewPlace::Item& item) {
    using Kind = OverviewPlace::Item::Kind;
    if (item.kind == Kind::unreadable || item.kind == Kind::empty)
        return {};
    return SizeTexts::formatBytes(item.size);
}

QString placeSize(const OverviewPlace& place) {
    return BreakdownTexts::sizeText(place.size, place.isLowerBound);
}

} // namespace kelvarin::OverviewTexts
