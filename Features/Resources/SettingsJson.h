#pragma once

#include <QByteArray>
#include <QSettings>

#include <optional>

namespace kelvarin::SettingsJson {

// The settings in a file's bytes: none when they do not parse as one JSON object. Blank text is
// no settings yet. Whole numbers read as integers, {"$date": text} as a date.
std::optional<QSettings::SettingsMap> parse(const QByteArray& bytes);

// The settings as the file holds them: indented, or compact for the program's own copy.
QByteArray serialize(const QSettings::SettingsMap& map, bool compact = false);

} // namespace kelvarin::SettingsJson
