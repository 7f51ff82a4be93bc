/*
 * Sorts a file into a kind by its path text, without opening the file. Fixed checks for installers
 * and backups come first, then the names whose extension says nothing useful, and only what
 * remains is put to the type lookup. A second function turns a kind into the name of the symbol
 * that pictures it.
 */
#include "Rules/LargeFileKind.h"
#include "FileSystemPrimitives/PathComponents.h"

#include "Rules/PackageExtensions.h"

#include <algorithm>
#include <string>

namespace kelvarin {

namespace {

constexpr std::array<std::string_view, 5> kInstallerExtensions{"dmg", "pkg", "mpkg", "iso", "sparseimage"};
constexpr std::array<std::string_view, 3> kBackupExtensions{"bak", "backup", "ipsw"};
constexpr std::array<std::string_view, 2> kOtherExtensions{"raw", "bin"};

bool holds(const auto& set, std::string_view value) {
    return std::find(set.begin(), set.end(), value) != set.end();
}

// Changes ASCII letters only, so the bytes of other UTF-8 characters stay as they are and no
// locale plays a part.
std::string lowerCased(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return result;
}

// "libnccl.so.2", "libcudnn.so.9.1.0": a shared library with its version after ".so". The
// version would otherwise read as an extension (".2" is a manual page to the type database).
bool isVersionedSharedLibrary(std::string_view name) {
    const auto at = name.rfind(".so.");
    if (at == std::string_view::npos)
        return false;
    // Skips the four characters of ".so.", so "libcudnn.so.9.1.0" leaves "9.1.0". A name that ends
    // in ".so." leaves nothing and is refused, as is "x.so.conf" at its first letter.
    const std::string_view version = name.substr(at + 4);
    return !version.empty() &&
           std::ranges::all_of(version, [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}

} // namespace

LargeFileKind largeFileKindForPath(std::string_view path, const FileTypeLookup& types) {
    // The whole path is lowered, not just the name, and the search for "backup" runs over all of
    // it: "/Backups/film.mp4" is a backup.
    const std::string lower = lowerCased(path);
    const std::string extension = PackageExtensions::extension(lastComponent(lower));
    if (holds(kInstallerExtensions, extension))
        return LargeFileKind::installer;
    // The word wins over the extension: "Backup of Report.pdf" is a backup.
    if (lower.find("backup") != std::string::npos || holds(kBackupExtensions, extension))
        return LargeFileKind::backup;
    if (extension.empty() || holds(kOtherExtensions, extension) ||
        isVersionedSharedLibrary(lastComponent(lower)))
        return LargeFileKind::other;
    const auto type = types.typeClass(extension);
    if (!type)
        return LargeFileKind::other;
    switch (*type) {
    case FileTypeLookup::TypeClass::diskImage:
        return LargeFileKind::installer;
    case FileTypeLookup::TypeClass::archive:
        return LargeFileKind::archive;
    case FileTypeLookup::TypeClass::video:
        return LargeFileKind::video;
    case FileTypeLookup::TypeClass::image:
        return LargeFileKind::image;
    case FileTypeLookup::TypeClass::document:
        return LargeFileKind::document;
    case FileTypeLookup::TypeClass::data:
        return LargeFileKind::other;
    }
    // Each class returns above; this answers a value outside the enumeration.
    return LargeFileKind::other;
}

std::string_view largeFileKindSymbol(LargeFileKind kind) {
    // There is no default label, so a compiler that checks enum switches can point here when a
    // kind is added.
    switch (kind) {
    case LargeFileKind::video:
        return "film";
    case LargeFileKind::image:
        return "photo";
    case LargeFileKind::document:
        return "doc.text.fill";
    case LargeFileKind::archive:
    case LargeFileKind::backup:
        return "shippingbox.fill";
    case LargeFileKind::installer:
        return "opticaldiscdrive";
    case LargeFileKind::package:
        return "square.grid.2x2.fill";
    case LargeFileKind::other:
        break;
    }
    return "doc";
}

} // namespace kelvarin
