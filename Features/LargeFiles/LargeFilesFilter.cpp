/*
 * Decides which report entries are shown and supplies the preset sizes and ages to choose from.
 * matches() requires every condition to hold: maximum size, scope and exclusions, chips, then age.
 * Paths are compared as text, without touching the disk, so they must be spelled as the scan
 * spells them.
 */
#include "Features/LargeFiles/LargeFilesFilter.h"

#include <algorithm>

namespace kelvarin {

namespace {

// The path lies inside the folder: the folder with one "/" after it is a prefix of the path.
bool liesInside(std::string_view path, std::string_view folder) {
    if (folder.ends_with('/'))
        return path.starts_with(folder);
    // The slash check keeps "/data/ab" out of "/data/a". The folder itself is not inside itself.
    return path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/';
}

std::vector<std::int64_t> converted(std::vector<std::int64_t> sizes, ByteUnits units) {
    for (std::int64_t& size : sizes)
        size = ByteUnitsMath::convert(size, ByteUnits::decimal, units);
    return sizes;
}

} // namespace

LargeFileKind LargeFilesFilter::kindOf(Chip chip) {
    switch (chip) {
    case Chip::videos:
        return LargeFileKind::video;
    case Chip::images:
        return LargeFileKind::image;
    case Chip::documents:
        return LargeFileKind::document;
    case Chip::archives:
        return LargeFileKind::archive;
    case Chip::installers:
        return LargeFileKind::installer;
    case Chip::backups:
        return LargeFileKind::backup;
    case Chip::packages:
    // Downloads is a place and not a kind; matches() tests it before calling here, so only
    // packages relies on this result.
    case Chip::downloads:
        break;
    }
    return LargeFileKind::package;
}

bool LargeFilesFilter::isInScope(std::string_view path, std::string_view home) const {
    switch (scope.kind) {
    case Scope::Kind::disk:
        return true;
    case Scope::Kind::home:
        return liesInside(path, home);
    case Scope::Kind::folder:
        return liesInside(path, scope.folder);
    }
    return false;
}

bool LargeFilesFilter::isExcluded(std::string_view path) const {
    // Unlike the scope test, an excluded folder also excludes the entry that is the folder itself.
    return std::ranges::any_of(
        excluded, [path](const std::string& folder) { return path == folder || liesInside(path, folder); });
}

bool LargeFilesFilter::matches(const LargeFile& file, std::optional<TimePoint> lastOpened,
                               std::string_view home, TimePoint now) const {
    // The maximum is inclusive and compares allocated bytes.
    if (maximum && file.allocated > *maximum)
        return false;
    if (!isInScope(file.path, home) || isExcluded(file.path))
        return false;
    // An empty set means no restriction, not that nothing matches.
    if (!chips.empty()) {
        // The chips are alternatives: any one that holds lets the entry through.
        const bool held = std::ranges::any_of(chips, [&file](Chip chip) {
            return chip == Chip::downloads ? file.inDownloads : file.kind == kindOf(chip);
        });
        if (!held)
            return false;
    }
    if (age == Age::any)
        return true;
    // The enum's value is a day count: a year is 365 * 86,400 = 31,536,000 seconds before now. A
    // file dated exactly at the cutoff still matches.
    const TimePoint cutoff = now - std::chrono::seconds(static_cast<std::int64_t>(age) * 86'400);
    if (basis == AgeBasis::modified)
        return file.modified <= cutoff;
    // An unknown date fails any age limit on this basis.
    return lastOpened && *lastOpened <= cutoff;
}

LargeFilesFilter LargeFilesFilter::standard(ByteUnits units) {
    LargeFilesFilter filter;
    filter.units = units;
    return filter;
}

std::int64_t LargeFilesFilter::defaultThreshold(ByteUnits units) {
    // 100,000,000 stays as it is in decimal units and becomes 100 MiB, 104,857,600 bytes, in
    // binary ones.
    return ByteUnitsMath::convert(standardThreshold, ByteUnits::decimal, units);
}

std::vector<std::int64_t> LargeFilesFilter::thresholdPresets(ByteUnits units) {
    return converted({50'000'000, 100'000'000, 500'000'000, 1'000'000'000}, units);
}

std::vector<std::int64_t> LargeFilesFilter::maximumPresets(ByteUnits units) {
    return converted({1'000'000'000, 10'000'000'000, 50'000'000'000}, units);
}

std::optional<LargeFilesFilter::Age> LargeFilesFilter::ageFromDays(int days) {
    // Only exact day counts are accepted: 365 gives year, 100 gives nothing.
    for (const Age age : enumCases<Age>()) {
        if (static_cast<int>(age) == days)
            return age;
    }
    return std::nullopt;
}

} // namespace kelvarin
