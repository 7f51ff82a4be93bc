/*
 * Turns the filter, the scan state and plain byte counts into what the Large Files section
 * displays: the face, the gate's wording, menu titles with their active flags, the sheet's number
 * and the strip's segments. The functions keep nothing between calls and need no order; wording
 * comes from Texts and SizeTexts. A changed filter is returned as a new value, so the caller
 * decides when to store it. The sheet's functions share unitBytes, which keeps the number shown
 * and the number typed in the same unit.
 */
#include "Features/LargeFiles/LargeFilesSectionValues.h"

#include "Features/Resources/SizeTexts.h"
#include "Features/Resources/Texts.h"
#include "FileSystemPrimitives/PathComponents.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kelvarin {

namespace {

QString valueText(std::string_view bytes) {
    // Takes pointer and length, so the view needs no terminating zero. Bytes that are not valid
    // UTF-8, which a path may hold, come out as replacement characters.
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QString folderName(const std::string& folder) {
    return valueText(lastComponent(folder));
}

constexpr int stripSegmentsShown = 10;
constexpr double stripSpacing = 4;
constexpr double stripMinimumWidth = 6;

} // namespace

LargeFilesFace largeFilesFace(std::string_view state, bool isFinishing) {
    // isFinishing is tested first, so a scan that has already ended as empty or failed still shows
    // the gate. A state name not listed here ends at the list.
    if (isFinishing || state == "idle" || state == "scanning" || state == "building")
        return LargeFilesFace::gate;
    if (state == "failed")
        return LargeFilesFace::lockedGate;
    if (state == "empty")
        return LargeFilesFace::empty;
    return LargeFilesFace::list;
}

double thresholdShare(std::int64_t threshold) {
    if (threshold < 1)
        return 0;
    // 100 MB gives log10(100) / 5 = 0.4. Sizes under 1 MB give a negative share, which the clamp
    // raises to 0; the check above keeps zero and negative values away from the logarithm.
    const double share = std::log10(static_cast<double>(threshold) / 1'000'000.0) / 5.0;
    return std::clamp(share, 0.0, 1.0);
}

QString gateDetailText(ScanSession::Phase phase, const LargeFilesFilter::Scope& scope, const QString& size,
                       const QString& disk) {
    using Kind = LargeFilesFilter::Scope::Kind;
    switch (phase) {
    case ScanSession::Phase::idle:
        switch (scope.kind) {
        case Kind::home:
            return Texts::filled("Files over %@ in Home", size);
        case Kind::disk:
            // Both values go into one arg call, which fills the placeholders in a single pass, so
            // a disk or folder whose name contains "%1" is left as it is. Chained calls would
            // substitute inside the name.
            return Texts::text("Files over %1 on %2").arg(size, disk);
        case Kind::folder:
            return Texts::text("Files over %1 in %2").arg(size, folderName(scope.folder));
        }
        // Reached by a scope kind outside the three above. It keeps idle from running on into the
        // scanning text.
        break;
    case ScanSession::Phase::scanning:
        return Texts::text("Files appear at map complete");
    default:
        break;
    }
    return Texts::text("Sorting the largest files");
}

QString scopeText(const LargeFilesFilter::Scope& scope, const QString& disk) {
    using Kind = LargeFilesFilter::Scope::Kind;
    switch (scope.kind) {
    case Kind::home:
        return Texts::text("Home");
    case Kind::disk:
        return disk;
    case Kind::folder:
        return folderName(scope.folder);
    }
    return {};
}

QString ageTitle(LargeFilesFilter::Age age) {
    using Age = LargeFilesFilter::Age;
    switch (age) {
    case Age::any:
        return Texts::text("Any age");
    case Age::quarter:
        return Texts::text("Over 3 months");
    case Age::year:
        return Texts::text("Over 1 year");
    case Age::twoYears:
        return Texts::text("Over 2 years");
    }
    return {};
}

bool sizeIsActive(const LargeFilesFilter& filter) {
    // A maximum counts as active even while the threshold is at its default.
    return filter.maximum.has_value() || filter.threshold != LargeFilesFilter::defaultThreshold(filter.units);
}

QString placeTitle(const LargeFilesFilter::Scope& scope) {
    using Kind = LargeFilesFilter::Scope::Kind;
    switch (scope.kind) {
    case Kind::home:
        return Texts::text("Home");
    case Kind::disk:
        return Texts::text("Whole disk");
    case Kind::folder:
        return folderName(scope.folder);
    }
    return {};
}

QString placeValue(const LargeFilesFilter& filter) {
    if (filter.excluded.empty())
        return placeTitle(filter.scope);
    return Texts::text("%1, %2 excluded")
        .arg(placeTitle(filter.scope),
             SizeTexts::folderCountText(static_cast<qint64>(filter.excluded.size())));
}

bool placeIsActive(const LargeFilesFilter& filter, bool startupShown) {
    using Kind = LargeFilesFilter::Scope::Kind;
    const bool excludes = !filter.excluded.empty();
    // Home is the usual place while the startup disk is shown, the whole disk otherwise. With
    // startupShown true and nothing excluded, home gives false and disk gives true.
    switch (filter.scope.kind) {
    case Kind::folder:
        return true;
    case Kind::disk:
        return startupShown || excludes;
    case Kind::home:
        return !startupShown || excludes;
    }
    return false;
}

LargeFilesFilter resetFilter(const LargeFilesFilter& current, ByteUnits units,
                             const LargeFilesFilter::Scope& fittedHome) {
    LargeFilesFilter filter = LargeFilesFilter::standard(units);
    filter.threshold = LargeFilesFilter::defaultThreshold(units);
    filter.scope = fittedHome;
    filter.excluded = current.excluded;
    return filter;
}

LargeFilesFilter filterInUnits(const LargeFilesFilter& filter, ByteUnits units) {
    LargeFilesFilter next = filter;
    // Both conversions read the units of the untouched argument, not those of next. The floor is
    // applied after converting, so rounding or a smaller result cannot take the threshold below
    // it.
    next.threshold = std::max(ByteUnitsMath::convert(filter.threshold, filter.units, units),
                              LargeFilesFilter::smallestThreshold);
    if (filter.maximum)
        next.maximum = ByteUnitsMath::convert(*filter.maximum, filter.units, units);
    next.units = units;
    return next;
}

std::int64_t unitBytes(ByteUnits units) {
    return units == ByteUnits::binary ? 1'048'576 : 1'000'000;
}

std::int64_t sheetUnits(std::int64_t threshold, ByteUnits units) {
    // Integer division drops the remainder: 104,857,600 bytes read as 100 in binary units and 104
    // in decimal ones.
    return threshold / unitBytes(units);
}

std::optional<std::int64_t> sheetThreshold(const QString& typed, ByteUnits units) {
    const QString trimmed = typed.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    const QLocale locale;
    bool ok = false;
    // Follows the default locale, so digits grouped in its style are accepted. Negative whole
    // numbers parse too and are raised to 1 by the clamp below.
    qlonglong count = locale.toLongLong(trimmed, &ok);
    const std::int64_t unit = unitBytes(units);
    // The largest count whose product with the unit still fits, 9,223,372,036,854 in decimal
    // units. Clamping to it before multiplying prevents signed overflow.
    const std::int64_t most = std::numeric_limits<std::int64_t>::max() / unit;
    if (!ok) {
        // A whole number too long for 64 bits is still a whole number: it takes the largest size.
        QString digits = trimmed;
        digits.remove(locale.groupSeparator());
        // Separators are removed first because they would fail the digit test. The empty check is
        // needed since all_of is true for an empty text, which is what remains of a lone
        // separator.
        const bool whole = !digits.isEmpty() &&
                           std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit(); });
        if (!whole)
            return std::nullopt;
        count = most;
    }
    const std::int64_t units_ = std::clamp<std::int64_t>(count, 1, most);
    return std::max(units_ * unit, LargeFilesFilter::smallestThreshold);
}

std::vector<StripSegment> stripSegments(const std::vector<std::int64_t>& allocated, double width) {
    const std::size_t shown = std::min<std::size_t>(allocated.size(), stripSegmentsShown);
    const bool hasMore = allocated.size() > stripSegmentsShown;
    std::int64_t total = 0;
    std::int64_t more = 0;
    for (std::size_t i = 0; i < allocated.size(); ++i) {
        total += allocated[i];
        if (i >= stripSegmentsShown)
            more += allocated[i];
    }
    // At least 1, so a list of zero sizes does not divide by zero; its segments then get the
    // minimum width.
    const double stripTotal = static_cast<double>(std::max<std::int64_t>(total, 1));
    const std::size_t count = shown + (hasMore ? 1 : 0);
    // Must come before the gaps are counted: count is unsigned, and count - 1 would wrap at zero.
    if (count == 0)
        return {};
    // The gaps come off before the width is shared: 11 segments have 10 gaps of 4, so a strip of
    // 440 leaves 400.
    const double available = std::max(width - stripSpacing * static_cast<double>(count - 1), 0.0);

    std::vector<StripSegment> segments;
    segments.reserve(count);
    const auto add = [&](int row, std::int64_t bytes) {
        // The flags test this proportional width, not the raised one. With 400 available, a fifth
        // of the total gets 80: symbol and size show, the name does not. A share of 2 is drawn 6
        // wide and bare.
        const double w = available * static_cast<double>(bytes) / stripTotal;
        segments.push_back({.row = row,
                            .bytes = bytes,
                            .width = std::max(w, stripMinimumWidth),
                            .showsSymbol = w > 34,
                            .showsSize = w > 70,
                            .showsName = w > 110,
                            .isPadded = w > 34});
    };
    for (std::size_t i = 0; i < shown; ++i)
        add(static_cast<int>(i), allocated[i]);
    if (hasMore)
        add(-1, more);
    return segments;
}

std::pair<QString, QString> sizeParts(const QString& formatted) {
    const qsizetype space = formatted.indexOf(QLatin1Char(' '));
    // "12.5 GB" splits into "12.5" and "GB". Without a space the whole text is the number and the
    // unit is empty.
    if (space < 0)
        return {formatted, {}};
    return {formatted.left(space), formatted.mid(space + 1)};
}

QString sizeTooltip(std::int64_t logical, std::int64_t allocated) {
    if (logical == allocated)
        return {};
    return Texts::text("File size ") + SizeTexts::formatBytes(logical);
}

} // namespace kelvarin
