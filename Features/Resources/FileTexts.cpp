/*
 * Converts between file paths and the forms views need: labels to read, and keys or URLs that name
 * a file. Labels decode the path as UTF-8 and may lose bytes, so they must not be turned back into
 * paths. pathKey with pathOfKey, and fileURLOfPath with pathOfFileURL, work on raw bytes and
 * reverse each other for absolute paths without NUL. The remaining functions word a file's kind
 * and age.
 */
#include "Features/Resources/FileTexts.h"

#include "Features/Resources/Texts.h"
#include "FileSystemPrimitives/HexDigit.h"
#include "FileSystemPrimitives/PathComponents.h"

#include <QStringList>

#include <algorithm>
#include <string>

namespace kelvarin {

namespace {

// Invalid UTF-8 becomes replacement characters, which is acceptable only for display.
QString text(std::string_view bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// The folder names of a path, empty pieces dropped.
QStringList folderNames(std::string_view rest) {
    return text(rest).split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

} // namespace

QString fileKindTitle(LargeFileKind kind) {
    switch (kind) {
    case LargeFileKind::video:
        return Texts::text("Videos");
    case LargeFileKind::image:
        return Texts::text("Images");
    case LargeFileKind::document:
        return Texts::text("Documents");
    case LargeFileKind::archive:
        return Texts::text("Archives");
    case LargeFileKind::installer:
        return Texts::text("Installers");
    case LargeFileKind::backup:
        return Texts::text("Backups");
    case LargeFileKind::package:
        return Texts::text("Apps and libraries");
    case LargeFileKind::other:
        break;
    }
    return Texts::text("Other files");
}

QString parentFolderLabel(std::string_view path, std::string_view home) {
    const std::string_view parent = splitAtLastSlash(path).folder;
    const std::string cloudDrive = std::string(home) + "/Library/Mobile Documents/com~apple~CloudDocs";
    // Tested before the home folder, since this folder lies inside it and would otherwise be
    // labelled by its raw folder names.
    if (parent.starts_with(cloudDrive)) {
        QStringList names = folderNames(parent.substr(cloudDrive.size()));
        names.prepend(Texts::text("iCloud Drive"));
        return names.join(QStringLiteral(" / "));
    }
    if (parent == home)
        return Texts::text("Home");
    // The closing slash keeps /home/abc from counting as inside /home/ab.
    const std::string inside = std::string(home) + "/";
    if (parent.starts_with(inside))
        return folderNames(parent.substr(inside.size())).join(QStringLiteral(" / "));
    return text(parent);
}

QString shortAgeText(std::chrono::system_clock::time_point date, std::chrono::system_clock::time_point now) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - date).count();
    // Division drops the part day, so 47 hours is 1 day. A date in the future gives zero or less
    // and reads as Today.
    const std::int64_t days = seconds / 86'400;
    if (days <= 0)
        return Texts::text("Today");
    if (days <= 13)
        return Texts::counted("%lld d", days);
    // The limits keep each unit from starting at 1: 14 days is 2 wk, 60 days is 2 mo and 730 days
    // is 2 yr.
    if (days <= 59)
        return Texts::counted("%lld wk", days / 7);
    if (days <= 729)
        return Texts::counted("%lld mo", days / 30);
    return Texts::counted("%lld yr", days / 365);
}

QString pathKey(std::string_view path) {
    // Two hexadecimal digits stand for each byte, so "/a" becomes "2f61".
    return QString::fromLatin1(QByteArray(path.data(), static_cast<qsizetype>(path.size())).toHex());
}

std::optional<std::string> pathOfKey(const QString& key) {
    const QByteArray text = key.toLatin1();
    // Checked beforehand because fromHex skips characters that are not hexadecimal and would
    // return some other path. An empty key passes and gives an empty path.
    if (text.size() % 2 != 0 || std::ranges::any_of(text, [](char c) { return hexDigitValue(c) < 0; }))
        return std::nullopt;
    return QByteArray::fromHex(text).toStdString();
}

std::optional<std::string> pathOfFileURL(const QUrl& url) {
    // A query or fragment means part of the name may have been cut off at an unescaped ? or #, so
    // the URL is refused.
    if (!url.isValid() || url.scheme() != QLatin1String("file") ||
        !(url.host().isEmpty() || url.host() == QLatin1String("localhost")) || url.hasQuery() ||
        url.hasFragment())
        return std::nullopt;
    // Fully encoded, the path is ASCII: bytes that are not UTF-8 stay as their escapes.
    const QByteArray path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    // A %00 escape decodes to NUL, where a C string call would end the path early.
    if (!path.startsWith('/') || path.contains('\0'))
        return std::nullopt;
    return path.toStdString();
}

QUrl fileURLOfPath(std::string_view path) {
    const QByteArray bytes(path.data(), static_cast<qsizetype>(path.size()));
    return QUrl::fromEncoded("file://" + bytes.toPercentEncoding("/"), QUrl::StrictMode);
}

} // namespace kelvarin
