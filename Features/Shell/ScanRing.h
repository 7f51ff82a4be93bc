#pragma once

#include "FileSystemPrimitives/EnumText.h"

#include "StorageEngine/VolumeCapacity.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

namespace kelvarin {

// What the scan island's ring shows for one session at one moment.
struct ScanRing {
    enum class Kind { scanning, fresh, old, unavailable };

    // What the ring is computed from: the session's observable state, copied.
    struct Input {
        QString phase; // ScanSession phase name: idle, scanning, done, stopped, failed, updating
        bool isDisconnected = false;
        QDateTime lastScan; // invalid when the disk was never scanned
        std::optional<VolumeCapacity> volume;
        std::int64_t progressBytes = 0; // updating bytes while updating, counted bytes otherwise
    };

    Kind kind = Kind::unavailable;
    double progress = 0; // 0…0.99, only while scanning
    QDateTime lastScan;

    static constexpr double freshSeconds = 86'400;

    static ScanRing of(const Input& input, const QDateTime& now);
    // Tooltip and accessibility value.
    QString label(const QDateTime& now) const;

    bool operator==(const ScanRing&) const = default;
};

template <>
inline constexpr auto enumNames<ScanRing::Kind> = nameTable<ScanRing::Kind>({
    {ScanRing::Kind::scanning, "scanning"},
    {ScanRing::Kind::fresh, "fresh"},
    {ScanRing::Kind::old, "old"},
    {ScanRing::Kind::unavailable, "unavailable"},
});

} // namespace kelvarin
