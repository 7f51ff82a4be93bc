#pragma once

#include "Features/Resources/ByteUnitsStore.h"

#include <QSettings>
#include <QString>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelvarin {

// The disk selected when the application starts, stored under "scanning.launchDisk" by case name.
enum class LaunchDisk { startup, lastUsed };

inline constexpr std::array<std::pair<LaunchDisk, std::string_view>, 2> launchDiskNames{{
    {LaunchDisk::startup, "startup"},
    {LaunchDisk::lastUsed, "lastUsed"},
}};
std::string_view name(LaunchDisk disk);

namespace LaunchDisks {
// Exactly "lastUsed" gives lastUsed; any other text, another type or nothing gives startup.
LaunchDisk read(const QSettings& defaults);
} // namespace LaunchDisks

// The disk the user chose last, stored under "scanning.lastDisk" as {"id", "name", "path"}.
struct RememberedDisk {
    std::string id;
    std::string name;
    std::string path;

    // None unless the value is a dictionary holding the three keys, every value a string.
    static std::optional<RememberedDisk> read(const QSettings& defaults);
    // Replaces the stored value. A text that is not valid UTF-8 cannot be stored as JSON text
    // without changing it, so such a disk is not written (false).
    bool write(QSettings& defaults) const;
    static void forget(QSettings& defaults);

    // The first volume with the remembered id that has a real UUID (id differs from its path) or
    // the remembered name: a volume known only by its mount path must come back under its name.
    template <class Volume> std::optional<Volume> match(const std::vector<Volume>& volumes) const {
        for (const Volume& volume : volumes) {
            if (volume.id == id && (volume.id != volume.path || volume.name == name))
                return volume;
        }
        return std::nullopt;
    }

    friend bool operator==(const RememberedDisk&, const RememberedDisk&) = default;
};

// Qt's `forever` loop macro would swallow the case name below; nothing here uses the macro.
#ifdef forever
#undef forever
#endif

// How long the history keeps finished sessions, stored under "history.retentionDays" in days.
enum class HistoryRetention { month = 30, quarter = 90, halfYear = 180, year = 365, forever = -1 };

inline constexpr std::array<HistoryRetention, 5> historyRetentions{
    HistoryRetention::month, HistoryRetention::quarter, HistoryRetention::halfYear, HistoryRetention::year,
    HistoryRetention::forever};

namespace HistoryRetentions {
// Only the five raw values give a case.
std::optional<HistoryRetention> fromDays(qint64 days);
// A number or a text holding a number, as stored; anything else and the unknown numbers give quarter.
HistoryRetention read(const QSettings& defaults);
// "30 days", "90 days", "180 days", "1 year", "Forever", through the text lookup.
QString title(HistoryRetention retention);
} // namespace HistoryRetentions

// The keys of the settings, exactly as stored.
namespace SettingsKeys {
inline const QString ignoredFolders = QStringLiteral("scanning.ignoredFolders");
inline const QString launchDisk = QStringLiteral("scanning.launchDisk");
inline const QString lastDisk = QStringLiteral("scanning.lastDisk");
inline const QString retentionDays = QStringLiteral("history.retentionDays");
inline const QString selectedPane = QStringLiteral("settings.selectedPane");
// The units store reads its key itself, below the settings.
inline const QString& sizeUnits = ByteUnitsStore::defaultsKey;
inline const QString inactiveDays = QStringLiteral("developer.inactiveDays");
inline const QString keepActiveUntil = QStringLiteral("developer.keepActiveUntil");
inline const QString ignoredProjects = QStringLiteral("developer.ignoredFolders");
inline const QString largeFilesExcludedFolders = QStringLiteral("largeFiles.excludedFolders");
} // namespace SettingsKeys

// The exact bytes of a stored text, and a text for storing; none when the bytes are not UTF-8.
std::string storedBytes(const QString& text);
std::optional<QString> storableText(std::string_view bytes);

} // namespace kelvarin
