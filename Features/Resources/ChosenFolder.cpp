#include "Features/Resources/ChosenFolder.h"

#include "Features/Resources/FileTexts.h"
#include "Features/Resources/Texts.h"

#include <QFile>

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <string_view>

namespace kelvarin {

namespace {

// U+FFFD as UTF-8: what a name that is not UTF-8 turns into when read as text.
constexpr std::string_view replacement = "\xEF\xBF\xBD";

QString shown(std::string_view bytes) {
    return QFile::decodeName(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

// Whether the folder holds a name other than `name` that reads as the same text, the way the
// dialog read the names it listed.
bool holdsLookAlike(const std::string& folder, std::string_view name) {
    const std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(folder.c_str()), ::closedir);
    if (!listing)
        return false;
    const QString text = shown(name);
    while (const dirent* entry = ::readdir(listing.get())) {
        const std::string_view other = entry->d_name;
        if (other != name && other != "." && other != ".." && shown(other) == text)
            return true;
    }
    return false;
}

// The refusal of a path that names nothing: the first name on it that is missing may be the
// look-alike of a name beside it that is not UTF-8.
ChosenFolderRefusal missingFolder(std::string path) {
    std::size_t start = 1;
    while (start < path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        struct stat info {};
        if (::lstat(path.substr(0, end).c_str(), &info) != 0) {
            const std::string_view name = std::string_view(path).substr(start, end - start);
            if (errno == ENOENT && name.find(replacement) != std::string_view::npos &&
                holdsLookAlike(start == 1 ? std::string("/") : path.substr(0, start - 1), name))
                return {.kind = ChosenFolderRefusal::Kind::lookAlike, .path = std::move(path)};
            break;
        }
        start = end + 1;
    }
    return {.kind = ChosenFolderRefusal::Kind::missing, .path = std::move(path)};
}

} // namespace

QString ChosenFolderRefusal::text() const {
    switch (kind) {
    case Kind::missing:
        return Texts::filled("%@ could not be found as a folder, so it was not used.", shown(path));
    case Kind::lookAlike:
        break;
    }
    return Texts::filled(
        "The folder dialog cannot name %@ exactly: its name is not valid text, so it was not "
        "used. Rename the folder in the file manager, then choose it again.",
        shown(path));
}

namespace ChosenFolder {

std::expected<std::string, ChosenFolderRefusal> check(const QUrl& url) {
    auto path = pathOfFileURL(url);
    if (!path)
        return std::unexpected(ChosenFolderRefusal{.kind = ChosenFolderRefusal::Kind::missing,
                                                   .path = url.toString().toStdString()});
    return check(std::move(*path));
}

std::expected<std::string, ChosenFolderRefusal> check(std::string path) {
    while (path.size() > 1 && path.ends_with('/'))
        path.pop_back();
    if (!path.starts_with('/'))
        return std::unexpected(ChosenFolderRefusal{.kind = ChosenFolderRefusal::Kind::missing, .path = path});
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        // A parent this user may not enter hides whether the folder is there: what reads it later
        // says it could not. A name with U+FFFD must be seen to exist as given.
        if (errno == EACCES && path.find(replacement) == std::string::npos)
            return path;
        return std::unexpected(missingFolder(std::move(path)));
    }
    // A link counts when it is the folder picked: the dialog lists it as a folder.
    if (S_ISLNK(info.st_mode) && ::stat(path.c_str(), &info) != 0)
        return std::unexpected(ChosenFolderRefusal{.kind = ChosenFolderRefusal::Kind::missing, .path = path});
    if (!S_ISDIR(info.st_mode))
        return std::unexpected(ChosenFolderRefusal{.kind = ChosenFolderRefusal::Kind::missing, .path = path});
    return path;
}

} // namespace ChosenFolder

} // namespace kelvarin
