#pragma once

#include <QDateTime>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>

namespace kelvarin {

// The user defaults: a QSettings over a JSON file whose values keep their types, so a value of
// the wrong type reads as missing instead of being converted. Keys are used exactly as given
// ("scanning.launchDisk"). Reading never writes: a missing, mistyped or unknown value is left in
// the file as it is until an operation replaces it.
//
// Other programs can write the settings file, so the program reads and writes it by itself (see
// SettingsFile): the QSettings works over a private copy in a folder of the process's own beside
// the file (PrivateSettingsFolder, removed when the defaults go, or at a later start once its
// process is proven to have ended, file locks or none). The copy holds every value QSettings
// wrote, since it reads its file back; each write reaches the settings file through one writing
// thread (SettingsWriter), never waiting on the main thread. A file that is not a regular file of
// the user's is left as it is, and the settings of that run are not saved; so are they when no
// private copy can be made.
namespace UserDefaults {

// The largest settings file read, far above any real one; a larger one is set aside as one that
// cannot be read is.
inline constexpr std::size_t fileLimit = 16 * 1024 * 1024;

// $XDG_CONFIG_HOME/kelvarin/defaults.json, with ~/.config when the variable is unset or relative.
QString standardPath();

// The registered JSON format; registered once, on first use.
QSettings::Format jsonFormat();

// Defaults over the given file (made on the first write). It is read once written by the writes
// this process asked of it before.
std::unique_ptr<QSettings> open(const QString& path);

// Waits at most `limit` until every write of a settings file asked so far has ended (the writes
// that `sync` and the destructor hand over); false when one is still going on.
bool waitForWrites(std::chrono::milliseconds limit);

// The process's standard defaults, over standardPath(); made on first use, main thread only.
QSettings& standard();

// For the program's end, which may skip the destructors: writes what the standard defaults (when
// made) still hold unwritten, and waits at most a second for every write to end. A write still
// going then (a folder on a mount that stopped answering) keeps its thread at work, and the program
// ends at once beside it.
void finishWrites();

// Typed reads: none when the key is missing or holds another type. An array reads without its
// elements that are not text.
std::optional<QString> string(const QSettings& defaults, const QString& key);
std::optional<QStringList> stringArray(const QSettings& defaults, const QString& key);
std::optional<qint64> integer(const QSettings& defaults, const QString& key);
std::optional<QVariantMap> dictionary(const QSettings& defaults, const QString& key);
std::optional<QDateTime> date(const QVariant& value);

// A date is kept as {"$date": ISO-8601 text with milliseconds, UTC}, since JSON has no dates.
QVariant dateValue(const QDateTime& date);

} // namespace UserDefaults

} // namespace kelvarin
