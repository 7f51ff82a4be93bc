#pragma once

#include "StorageEngine/VolumeCapacity.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace kelvarin {

class ScanSession;
class ScanSessions;
struct MountedVolume;

// One disk the user can pick in the disk menu.
struct VolumeRow {
    enum class State { scanned, notScanned, scanning, disconnected };

    std::string id;
    std::string name;
    std::string path;
    std::string symbol;
    bool isStartupDisk = false;
    std::optional<VolumeCapacity> capacity;
    bool isChosen = false;
    State state = State::notScanned;
    QDateTime scannedAt; // with `scanned` only
    bool isMounted = false;

    bool operator==(const VolumeRow&) const = default;

    // The mounted volumes in the monitor's order, then the chosen or remembered sessions that
    // match none of them.
    static std::vector<VolumeRow> rows(const ScanSessions& sessions);
    static State stateOf(const ScanSession* session);
    // `candidate`, else "candidate #2", "candidate #3" … the first one not yet in `used`.
    static std::string uniqueID(const std::string& candidate, std::set<std::string>& used);
    static const ScanSession* sessionOfVolume(const ScanSessions& sessions, const MountedVolume& volume);
    static bool isRememberedDisconnected(const ScanSessions& sessions, const ScanSession& session);

    QString stateTitle(const QDateTime& now) const;
    // Name, free-space text when known, state text, joined with ", ".
    QString accessibilityText(const QDateTime& now) const;
};

} // namespace kelvarin
