#pragma once

#include "Rules/LargeFileKind.h"

#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace kelvarin {

// Where a file lies, in the user's terms: "Home", the folders below the home joined with " / ",
// "iCloud Drive" and the folders below it, else the parent folder's full path.
QString parentFolderLabel(std::string_view path, std::string_view home);

// The plural title of a kind of large file ("Videos", "Apps and libraries", "Other files").
QString fileKindTitle(LargeFileKind kind);

// How old a date is: "Today", then days, weeks, months and years ("13 d", "2 wk", "24 mo", "2 yr").
QString shortAgeText(std::chrono::system_clock::time_point date, std::chrono::system_clock::time_point now);

// A path's exact bytes as hexadecimal text: how a view names a file back to its model, since a
// path that is not UTF-8 does not survive a QString. Ids made of paths (a Review group's, a
// leftover app's) cross the same way, so two ids never read as one.
QString pathKey(std::string_view path);
// The bytes a key names; none when the text is not such a key.
std::optional<std::string> pathOfKey(const QString& key);

// The exact bytes of the absolute path a local file URL names, as a folder dialog hands it over:
// its percent-encoded bytes need not be UTF-8, and QUrl::toLocalFile would turn those into other
// characters. None for a URL of another scheme or host, a relative path or a NUL byte.
std::optional<std::string> pathOfFileURL(const QUrl& url);
// A file URL holding a path's exact bytes (where a folder dialog opens).
QUrl fileURLOfPath(std::string_view path);

} // namespace kelvarin
