#pragma once

#include "Features/Overview/OverviewLink.h"
#include "Features/Overview/OverviewPlace.h"
#include "Features/Overview/SystemDataReport.h"
#include "StorageEngine/VolumeCapacity.h"
#include "Visualization/CityCategory.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace kelvarin::OverviewTexts {

// "Scanned yesterday".
QString scannedText(std::chrono::system_clock::time_point lastScan,
                    std::chrono::system_clock::time_point now);

// The caption's headline, by the first form that fits: counting during a scan, the System Data
// total while its lens is on, the volume's free space, or nothing when none applies.
struct Headline {
    enum class Form { empty, counting, volume, systemData };
    Form form = Form::empty;
    QString title;  // "Counting" or the disk's name
    QString value;  // the large figure
    QString extra;  // "+ <reclaimable>", only with the reclaim lens on
    QString detail; // the file count or "free of <total>"
    friend bool operator==(const Headline&, const Headline&) = default;
};
Headline headline(bool isScanning, std::int64_t countedBytes, std::int64_t countedFiles,
                  const std::optional<VolumeCapacity>& volume, const QString& noteName,
                  const std::optional<QString>& reclaimable = std::nullopt,
                  const SystemDataReport* systemData = nullptr);

// "Only Projects was scanned", or none for a whole volume or a root without a mounted volume.
std::optional<QString> scopeText(const std::string& root, bool isMountPoint, bool hasMountedVolume);

// "Open in Explorer" ... "Open in Cleanup"; the payload plays no part.
QString linkTitle(const OverviewDestination& destination);
// The help of a go button: "Open <name> in Developer".
QString openHelp(const OverviewDestination& destination, const QString& name);

// A city category's title, palette key ("appData", "other", "unscanned") and symbol.
QString categoryTitle(const CityCategory& category);
QString categoryKey(const CityCategory& category);
QString categorySymbol(const CityCategory& category);

// A place item's name, detail and size as its row shows them.
QString placeItemName(const OverviewPlace::Item& item);
QString placeItemDetail(const OverviewPlace::Item& item);
QString placeItemSize(const OverviewPlace::Item& item);
// A place's size, with "+" when something below it is not counted.
QString placeSize(const OverviewPlace& place);

} // namespace kelvarin::OverviewTexts
