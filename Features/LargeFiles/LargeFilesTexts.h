#pragma once

#include "DesignSystem/Palette.h"
#include "Features/LargeFiles/LargeFilesFilter.h"
#include "Features/LargeFiles/LargeFilesReport.h"
#include "Features/Resources/FileTexts.h"

#include <QString>

#include <chrono>
#include <optional>
#include <string_view>

namespace kelvarin {

// How a status reads: its symbol, its short title for the badge and the sentence that explains it.
struct LargeFileStatusDisplay {
    QString symbol;
    QString title;
    QString detail;
    // The badge draws its symbol from the accent ramp for files in Review, else the neutral one.
    bool isAccent = false;

    friend bool operator==(const LargeFileStatusDisplay&, const LargeFileStatusDisplay&) = default;
};

// None for `available`, which shows no badge.
std::optional<LargeFileStatusDisplay> largeFileStatusDisplay(const LargeFileStatus& status);

// The colour of a file: its package's category, else its kind's; neutral step 9 for the rest.
AdaptiveRGB largeFileTint(const LargeFile& file);
// The category whose colour tints a file; none for neutral step 9.
std::optional<PaletteCategory> largeFileTintCategory(const LargeFile& file);

// The alert's sentence when a chosen folder is not on the scanned disk.
QString refusedFolderNote(std::string_view folder, const QString& disk);

// The short month and the year in the current locale ("Mar 2024").
QString monthYearText(std::chrono::system_clock::time_point date);

// The width of a row's share bar: its part of the largest listed size, at least 6 points.
double largeFileShareWidth(std::int64_t allocated, std::int64_t largest, double trackWidth);

// A row that may be previewed: a file (not a package) with a tree node, neither cloud nor checking.
bool isPreviewable(const LargeFile& file, const LargeFileStatus& status);

// How a kind chip reads: its title, symbol and colour (a category's, else neutral step 9).
struct LargeFilesChipLook {
    QString title;
    QString symbol;
    std::optional<PaletteCategory> category;

    friend bool operator==(const LargeFilesChipLook&, const LargeFilesChipLook&) = default;
};

LargeFilesChipLook largeFilesChipLook(LargeFilesFilter::Chip chip);

} // namespace kelvarin
