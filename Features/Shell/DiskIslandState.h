#pragma once

#include "StorageEngine/VolumeCapacity.h"

#include <QString>

#include <optional>

namespace kelvarin {

// What the disk island shows: the disk's name, symbol, capacity when known, and whether it is mounted.
struct DiskIslandState {
    QString name;
    QString symbol = QStringLiteral("internaldrive");
    std::optional<VolumeCapacity> capacity;
    bool isDisconnected = false;

    // One line for the tooltip and the accessibility value.
    QString summary() const;
    // The ring's filled share, 0…1; 0 without a capacity or with a total of 0.
    double usedShare() const;
    // Less than a tenth of the disk free: the arc turns to the warning colour.
    bool isLow() const;

    bool operator==(const DiskIslandState&) const = default;
};

// "12 GB free of 500 GB".
QString capacityText(qint64 free, qint64 total);

} // namespace kelvarin
