#include "Features/HUD/FileIconProvider.h"

#include "Features/HUD/AppIconRegistry.h"
#include "Features/HUD/IconCache.h"
#include "Features/HUD/IconThemeIndex.h"
#include "FileSystemPrimitives/BundleInfo.h"
#include "FileSystemPrimitives/UniqueFd.h"
#include "FileSystemPrimitives/WholeFile.h"
#include "Rules/AppCatalog.h"
#include "Rules/DesktopEntry.h"
#include "Rules/DeveloperCatalog.h"
#include "Rules/FlatpakFacts.h"

#include <QFile>
#include <QIcon>
#include <QImageReader>
#include <QLoggingCategory>
#include <QMimeDatabase>
#include <QPixmap>
#include <QQmlEngine>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <mutex>
#include <vector>

namespace kelvarin {

namespace {

Q_LOGGING_CATEGORY(iconLog, "kelvarin.hud")

// The largest desktop entry read; real ones are a few KiB.
constexpr std::size_t desktopEntryLimit = 1024 * 1024;
// The largest icon file a tool's desktop entry names that is read.
constexpr std::int64_t entryIconLimit = 16 * 1024 * 1024;

QImage transparentPixel() {
    QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// The theme's icon of that name, looked up only in folders whose theme indexes were checked.
QIcon themed(const QString& name) {
    FileIconProvider::checkThemeSearchPaths();
    return QIcon::fromTheme(name);
}

QImage rendered(const QIcon& icon) {
    if (icon.isNull())
        return {};
    return icon.pixmap(QSize(FileIconProvider::side, FileIconProvider::side)).toImage();
}

QImage themeIcon(const QStringList& names) {
    for (const QString& name : names) {
        if (QImage image = rendered(themed(name)); !image.isNull())
            return image;
    }
    return {};
}

// Opens `name` in the folder `at` for reading, never through a link, never waiting (a FIFO opens at
// once and is then refused as no regular file) and without changing its access time (again without
// the flag when the kernel refuses it for a file of another owner).
UniqueFd openUntouched(int at, const char* name) {
    constexpr int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    UniqueFd fd(retryOnInterrupt([&] { return ::openat(at, name, flags | O_NOATIME); }));
    if (!fd && errno == EPERM)
        fd = UniqueFd(retryOnInterrupt([&] { return ::openat(at, name, flags); }));
    return fd;
}

// The picture in an opened regular file, the largest it holds, scaled while it is decoded to cover
// a square of `side` pixels (`cover`) or to fit inside it. A file over `maximumBytes` is not read.
QImage pictureIn(const UniqueFd& fd, int side, bool cover, std::int64_t maximumBytes) {
    struct stat status {};
    if (!fd || ::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > maximumBytes)
        return {};
    QFile file;
    if (!file.open(fd.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return {};
    QImageReader reader(&file);
    // An icon file holds one picture per size.
    int largest = 0;
    for (int i = 0, area = 0; i < reader.imageCount() && reader.jumpToImage(i); ++i) {
        const QSize size = reader.size();
        if (size.width() * size.height() > area) {
            area = size.width() * size.height();
            largest = i;
        }
    }
    if (reader.imageCount() > 1)
        reader.jumpToImage(largest);
    const Qt::AspectRatioMode mode = cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio;
    const QSize full = reader.size();
    if (full.isValid() && (full.width() > side || full.height() > side))
        reader.setScaledSize(full.scaled(side, side, mode));
    QImage image = reader.read();
    // Some formats (icons among them) decode only at their own sizes.
    if (image.width() > side && image.height() > side)
        image = image.scaled(side, side, mode, Qt::SmoothTransformation);
    return image;
}

// The icon of the first desktop entry named after one of the identifiers.
std::optional<QImage> entryImage(const std::vector<std::string>& identifiers) {
    const auto icon = FileIconProvider::desktopEntryIcon(
        identifiers, QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation));
    if (!icon)
        return std::nullopt;
    const QString name = QFile::decodeName(QByteArray::fromStdString(*icon));
    QImage image;
    if (name.startsWith(QLatin1Char('/'))) {
        // An entry's own file, often a link into /usr/share/pixmaps: followed, but never waited on.
        const UniqueFd fd(retryOnInterrupt(
            [&] { return ::open(icon->c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY); }));
        image = pictureIn(fd, FileIconProvider::side, false, entryIconLimit);
    } else {
        image = rendered(themed(name));
    }
    if (image.isNull())
        return std::nullopt;
    return image.scaled(FileIconProvider::side, FileIconProvider::side, Qt::KeepAspectRatio,
                        Qt::SmoothTransformation);
}

// A picture of an image file, at most `side` pixels each way.
QImage thumbnailImage(const std::string& path, int side) {
    const UniqueFd fd = openUntouched(AT_FDCWD, path.c_str());
    // The SVG reader takes any gzip stream for a compressed drawing and logs its failure to
    // inflate one; of gzip files only a ".svgz" is a picture.
    unsigned char magic[2] = {};
    if (fd && ::pread(fd.get(), magic, sizeof magic, 0) == 2 && magic[0] == 0x1f && magic[1] == 0x8b &&
        !path.ends_with(".svgz"))
        return {};
    return pictureIn(fd, side, true, std::numeric_limits<std::int64_t>::max());
}

// The icon a bundle carries: its CFBundleIconFile in Contents/Resources, with or without ".icns".
// The name comes from the bundle, so only a plain file name is taken, and every folder on the way
// is opened without following a link: nothing outside the bundle is read.
QImage bundleIcon(const std::string& path, int side) {
    constexpr std::int64_t maximumIconBytes = 32 * 1024 * 1024;
    const auto info = BundleInfo::read(path);
    if (!info || !info->iconFile)
        return {};
    const std::string& name = *info->iconFile;
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos)
        return {};
    constexpr int folder = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    const UniqueFd bundle(retryOnInterrupt([&] { return ::open(path.c_str(), folder); }));
    if (!bundle)
        return {};
    const UniqueFd contents(retryOnInterrupt([&] { return ::openat(bundle.get(), "Contents", folder); }));
    if (!contents)
        return {};
    const UniqueFd resources(retryOnInterrupt([&] { return ::openat(contents.get(), "Resources", folder); }));
    if (!resources)
        return {};
    std::vector<std::string> names{name};
    if (!name.ends_with(".icns"))
        names.push_back(name + ".icns");
    for (const std::string& candidate : names) {
        const UniqueFd fd = openUntouched(resources.get(), candidate.c_str());
        if (QImage image = pictureIn(fd, side, false, maximumIconBytes); !image.isNull())
            return image;
    }
    return {};
}

// The best picture of a path: an image file's own; a folder's icon when it is a bundle that
// carries one, else the theme's icon for it.
QImage pictureOf(const std::string& path, int side) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0)
        return {};
    if (!S_ISDIR(status.st_mode))
        return thumbnailImage(path, side);
    if (QImage icon = bundleIcon(path, side); !icon.isNull())
        return icon;
    return themeIcon(FileIconProvider::iconNames(path));
}

// Puts the icon folders of Flatpak installations and snapd on the theme's search path, once each.
// Called on the image loading thread under the icon cache's lock, which keeps the theme to one thread.
void addAppThemeFolders() {
    FileIconProvider::checkThemeSearchPaths();
    QStringList paths = QIcon::themeSearchPaths();
    bool changed = false;
    for (const std::string& folder : AppIconRegistry::shared().themeFolders()) {
        const QString name = QFile::decodeName(QByteArray::fromStdString(folder));
        if (!paths.contains(name)) {
            paths.append(name);
            changed = true;
        }
    }
    if (changed) {
        QIcon::setThemeSearchPaths(paths);
        FileIconProvider::checkThemeSearchPaths();
    }
}

QImage themeIconAt(const QString& name, int side) {
    const QIcon icon = themed(name);
    if (icon.isNull())
        return {};
    return icon.pixmap(QSize(side, side)).toImage();
}

// An application's icon: the AppImage's integration icon, else its entry's Icon (an absolute file,
// read without following a link and at most 16 MiB, or a theme name), else the theme's generic
// program icon. Null when none of them is there, so the view keeps its placeholder.
QImage appIcon(const std::string& path, int side) {
    constexpr std::int64_t maximumIconBytes = 16 * 1024 * 1024;
    AppIconRegistry::noteDiskRead();
    std::optional<AppIconFacts> facts = AppIconRegistry::shared().facts(path);
    if (!facts)
        facts = AppIconRegistry::factsOfPath(path);
    if (facts && facts->integrationID) {
        const std::string file = AppIconRegistry::integrationIcon(
            AppCatalog::Places::fromEnvironment().dataHome, *facts->integrationID, side);
        if (!file.empty()) {
            if (QImage image =
                    pictureIn(openUntouched(AT_FDCWD, file.c_str()), side, false, maximumIconBytes);
                !image.isNull())
                return image;
        }
    }
    if (facts && !facts->icon.empty()) {
        if (facts->icon.front() == '/') {
            QImage image =
                pictureIn(openUntouched(AT_FDCWD, facts->icon.c_str()), side, false, maximumIconBytes);
            if (!image.isNull())
                return image;
        } else {
            // A Flatpak or snap app's own exported icon first: one decode at the wanted size, where
            // the theme would go through a pixmap and copy it back.
            const std::vector<std::string> folders = AppIconRegistry::shared().themeFolders();
            for (const std::string& folder : folders) {
                const std::string file = AppIconRegistry::exportedIcon(folder, facts->icon, side);
                if (file.empty())
                    continue;
                if (QImage image =
                        pictureIn(openUntouched(AT_FDCWD, file.c_str()), side, false, maximumIconBytes);
                    !image.isNull())
                    return image;
            }
            addAppThemeFolders();
            if (QImage image = themeIconAt(QFile::decodeName(QByteArray::fromStdString(facts->icon)), side);
                !image.isNull())
                return image;
        }
    }
    addAppThemeFolders();
    return themeIconAt(QStringLiteral("application-x-executable"), side);
}

} // namespace

FileIconProvider::FileIconProvider()
    : QQuickImageProvider(QQuickImageProvider::Image, QQmlImageProviderBase::ForceAsynchronousImageLoading) {}

QString FileIconProvider::fileSource(std::string_view path) {
    const QByteArray bytes(path.data(), static_cast<qsizetype>(path.size()));
    return QStringLiteral("image://%1/file/%2")
        .arg(QLatin1String(providerName), QString::fromLatin1(bytes.toHex()));
}

QString FileIconProvider::thumbnailSource(std::string_view path, int side) {
    const QByteArray bytes(path.data(), static_cast<qsizetype>(path.size()));
    return QStringLiteral("image://%1/thumb/%2/%3")
        .arg(QLatin1String(providerName), QString::fromLatin1(bytes.toHex()))
        .arg(side);
}

QString FileIconProvider::appSource(std::string_view path) {
    if (!path.starts_with('/'))
        return {};
    const QByteArray bytes(path.data(), static_cast<qsizetype>(path.size()));
    return QStringLiteral("image://%1/app/%2")
        .arg(QLatin1String(providerName), QString::fromLatin1(bytes.toHex()));
}

QString FileIconProvider::appIDSource(std::string_view identifier) {
    if (!FlatpakFacts::isApplicationID(identifier))
        return {};
    const QByteArray bytes(identifier.data(), static_cast<qsizetype>(identifier.size()));
    return QStringLiteral("image://%1/appid/%2")
        .arg(QLatin1String(providerName), QString::fromLatin1(bytes.toHex()));
}

QString FileIconProvider::applicationSource(std::string_view identifier) {
    if (identifier.empty() || identifier.find('/') != std::string_view::npos)
        return {};
    const QByteArray bytes(identifier.data(), static_cast<qsizetype>(identifier.size()));
    return QStringLiteral("image://%1/application/%2")
        .arg(QLatin1String(providerName), QString::fromLatin1(bytes.toHex()));
}

QString FileIconProvider::toolSource(std::string_view ecosystem) {
    const QByteArray bytes(ecosystem.data(), static_cast<qsizetype>(ecosystem.size()));
    return QStringLiteral("image://%1/tool/%2")
        .arg(QLatin1String(providerName), QString::fromLatin1(bytes.toHex()));
}

QImage FileIconProvider::themeFileIcon(const std::string& path) {
    return themeIcon(iconNames(path));
}

void FileIconProvider::checkThemeSearchPaths() {
    static std::mutex mutex;
    // Never destroyed: the image loading thread may still look up an icon while the process exits.
    static QStringList* const checked = new QStringList;
    const std::lock_guard lock(mutex);
    const QStringList paths = QIcon::themeSearchPaths();
    if (paths == *checked)
        return;
    QStringList usable;
    for (const QString& path : paths) {
        // The program's own resources (":/icons") are no folder anyone else writes.
        if (path.startsWith(QLatin1Char(':')) ||
            IconThemeIndex::isUsable(QFile::encodeName(path).toStdString()))
            usable.append(path);
        else
            qCWarning(iconLog).noquote() << "The icon folder" << path
                                         << "holds a theme index or icon cache that cannot be read; its "
                                            "icons are left out.";
    }
    if (usable != paths)
        QIcon::setThemeSearchPaths(usable);
    *checked = usable;
}

void FileIconProvider::install(QQmlEngine& engine) {
    const QString name = QLatin1String(providerName);
    if (!engine.imageProvider(name))
        engine.addImageProvider(name, new FileIconProvider);
}

QStringList FileIconProvider::iconNames(const std::string& path) {
    static const QMimeDatabase database;
    QMimeType type;
    // The kernel's own facts, never a sync with the file system: a mount point whose server no
    // longer answers (a network or FUSE mount) still gets its folder icon at once.
    struct statx status {};
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC,
                STATX_TYPE, &status) != 0)
        status = {};
    if (S_ISDIR(status.stx_mode)) {
        type = database.mimeTypeForName(QStringLiteral("inode/directory"));
    } else if (S_ISLNK(status.stx_mode)) {
        type = database.mimeTypeForName(QStringLiteral("inode/symlink"));
    } else {
        // The content of a regular file settles what its name leaves open; the name itself may not
        // be UTF-8, so the file is read through its exact bytes, without changing its access time
        // (again without the flag when the kernel refuses it for a file of another owner). A file
        // mounted in its own right is named by its name alone: its content is another file system's.
        QByteArray head;
        if (S_ISREG(status.stx_mode) && (status.stx_attributes & STATX_ATTR_MOUNT_ROOT) == 0) {
            constexpr int flags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
            UniqueFd fd(retryOnInterrupt([&] { return ::open(path.c_str(), flags | O_NOATIME); }));
            if (!fd && errno == EPERM)
                fd = UniqueFd(retryOnInterrupt([&] { return ::open(path.c_str(), flags); }));
            if (fd) {
                head.resize(4096);
                const ssize_t read =
                    retryOnInterrupt([&] { return ::read(fd.get(), head.data(), head.size()); });
                head.resize(read > 0 ? read : 0);
            }
        }
        type = database.mimeTypeForFileNameAndData(QFile::decodeName(QByteArray::fromStdString(path)), head);
    }
    QStringList names;
    if (type.isValid()) {
        names << type.iconName() << type.genericIconName();
        if (type.name() == QLatin1String("inode/directory"))
            names << QStringLiteral("folder");
    }
    names.removeAll(QString());
    names.removeDuplicates();
    return names;
}

std::optional<std::string> FileIconProvider::desktopEntryIcon(const std::vector<std::string>& bundleIDs,
                                                              const QStringList& applicationFolders) {
    for (const std::string& bundleID : bundleIDs) {
        if (bundleID.empty() || bundleID.find('/') != std::string::npos)
            continue;
        for (const QString& folder : applicationFolders) {
            const std::string file = QFile::encodeName(folder).toStdString() + "/" + bundleID + ".desktop";
            const auto bytes = WholeFile::readRegular(AT_FDCWD, file.c_str(), desktopEntryLimit,
                                                      WholeFile::FinalLink::followed);
            if (!bytes)
                continue;
            // The first entry found decides, with or without an icon.
            const auto entry = DesktopEntry::parse(*bytes);
            if (!entry || entry->icon.empty())
                return std::nullopt;
            return entry->icon;
        }
    }
    return std::nullopt;
}

QImage FileIconProvider::requestImage(const QString& id, QSize* size, const QSize&) {
    const qsizetype slash = id.indexOf(QLatin1Char('/'));
    const QString kind = id.left(slash);
    const QByteArray key = QByteArray::fromHex(id.mid(slash + 1).toLatin1());
    QImage image;
    if (kind == QLatin1String("file")) {
        const std::string path = key.toStdString();
        image = IconCache::shared().fileIcon(path, [&] { return themeFileIcon(path); });
    } else if (kind == QLatin1String("thumb")) {
        // "thumb/<hex of the path>/<side in pixels>"
        const QStringList parts = id.mid(slash + 1).split(QLatin1Char('/'));
        const int side = parts.size() == 2 ? std::clamp(parts[1].toInt(), 1, 1024) : 0;
        if (side > 0) {
            const std::string path = QByteArray::fromHex(parts[0].toLatin1()).toStdString();
            image = IconCache::shared().fileIcon("thumb:" + std::to_string(side) + ":" + path,
                                                 [&] { return pictureOf(path, side); });
        }
    } else if (kind == QLatin1String("app")) {
        const std::string path = key.toStdString();
        image = IconCache::shared().fileIcon("app:" + path, [&] { return appIcon(path, appSide); });
    } else if (kind == QLatin1String("appid")) {
        const std::string identifier = key.toStdString();
        if (FlatpakFacts::isApplicationID(identifier))
            image = IconCache::shared().fileIcon("appid:" + identifier, [&] {
                addAppThemeFolders();
                return themeIconAt(QString::fromStdString(identifier), appSide);
            });
    } else if (kind == QLatin1String("tool")) {
        const std::string ecosystem = key.toStdString();
        image =
            IconCache::shared()
                .toolIcon(ecosystem, [&] { return entryImage(DeveloperCatalog::tool(ecosystem).bundleIDs); })
                .value_or(QImage());
    } else if (kind == QLatin1String("application")) {
        const std::string identifier = key.toStdString();
        image = IconCache::shared()
                    .toolIcon("application:" + identifier, [&] { return entryImage({identifier}); })
                    .value_or(QImage());
    }
    if (image.isNull())
        image = transparentPixel();
    if (size)
        *size = image.size();
    return image;
}

FileIcons* FileIcons::create(QQmlEngine* engine, QJSEngine*) {
    if (engine)
        FileIconProvider::install(*engine);
    return new FileIcons;
}

} // namespace kelvarin
