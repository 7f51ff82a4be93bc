/*
 * Keeps what is known about installed apps' icons and finds icon files on disk. remember() fills
 * two shared collections, icon facts by path and the Flatpak installations seen; facts() and
 * themeFolders() read them, all three under one mutex, so they may be called from different
 * threads. factsOfPath() works out the same kind of facts from the disk for a given path without
 * storing them. The disk lookups report to noteDiskRead(), which counts those made on the
 * application's thread.
 */
#include "Features/HUD/AppIconRegistry.h"

#include "Features/HUD/HicolorIcons.h"
#include "FileSystemPrimitives/UniqueFd.h"
#include "FileSystemPrimitives/WholeFile.h"
#include "Rules/AppCatalog.h"
#include "Rules/DesktopEntry.h"

#include <QCoreApplication>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace kelvarin {

std::atomic<int> AppIconRegistry::mainThreadReads{0};

namespace {

// Empty pieces are dropped, so leading, doubled and trailing slashes make no difference: "/a//b/"
// gives "a" and "b".
std::vector<std::string> pieces(const std::string& path) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t slash = path.find('/', start);
        const std::size_t end = slash == std::string::npos ? path.size() : slash;
        if (end > start)
            out.push_back(path.substr(start, end - start));
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return out;
}

// The installation of a Flatpak deploy folder "<installation>/app/<id>/<arch>/<branch>".
std::optional<std::pair<std::string, std::string>> flatpakDeploy(const std::string& path) {
    const std::vector<std::string> parts = pieces(path);
    // Counted from the end, as an installation can lie at any depth.
    // "/var/lib/flatpak/app/org.example.App/x86_64/stable" has seven pieces with "app" fourth from
    // last, giving "/var/lib/flatpak" and "org.example.App". Five pieces is the least that leaves
    // a folder before "app".
    if (parts.size() < 5 || parts[parts.size() - 4] != "app")
        return std::nullopt;
    std::string installation;
    for (std::size_t i = 0; i + 4 < parts.size(); ++i)
        installation += "/" + parts[i];
    return std::pair{installation, parts[parts.size() - 3]};
}

} // namespace

void AppIconRegistry::noteDiskRead() {
    const QCoreApplication* application = QCoreApplication::instance();
    // Before the application object exists there is no thread to compare with, so nothing is
    // counted.
    if (application != nullptr && QThread::currentThread() == application->thread())
        ++mainThreadReads;
}

AppIconRegistry& AppIconRegistry::shared() {
    // Never destroyed: the image loading thread may still ask it while the process exits.
    static AppIconRegistry* const registry = new AppIconRegistry;
    return *registry;
}

void AppIconRegistry::remember(const std::vector<InstalledApp>& apps) {
    std::lock_guard lock(mutex_);
    for (const InstalledApp& app : apps) {
        // A path seen again takes the newer facts. Paths absent from this list keep what they had.
        facts_[app.path] = AppIconFacts{.icon = app.icon, .integrationID = app.integrationID};
        if (app.kind == AppSourceKind::flatpakUser || app.kind == AppSourceKind::flatpakSystem) {
            if (const auto deploy = flatpakDeploy(app.path);
                deploy && std::ranges::find(installations_, deploy->first) == installations_.end())
                installations_.push_back(deploy->first);
        }
    }
}

std::optional<AppIconFacts> AppIconRegistry::facts(const std::string& path) const {
    // The result is a copy made under the lock, so a later remember() cannot change it in the
    // caller's hands.
    std::lock_guard lock(mutex_);
    if (const auto found = facts_.find(path); found != facts_.end())
        return found->second;
    return std::nullopt;
}

// Lists the user's Flatpak installation first, then the system one, then others learned by
// remember(), and the snap icons last.
std::vector<std::string> AppIconRegistry::themeFolders() const {
    const AppCatalog::Places places = AppCatalog::Places::fromEnvironment();
    std::vector<std::string> installations;
    if (!places.flatpakUserInstallation.empty())
        installations.push_back(places.flatpakUserInstallation);
    installations.emplace_back("/var/lib/flatpak");
    {
        // Held only while installations_ is read; the paths are built afterwards from the local
        // copy.
        std::lock_guard lock(mutex_);
        for (const std::string& installation : installations_) {
            if (std::ranges::find(installations, installation) == installations.end())
                installations.push_back(installation);
        }
    }
    std::vector<std::string> folders;
    for (const std::string& installation : installations)
        folders.push_back(installation + "/exports/share/icons");
    folders.push_back(places.snapDesktop + "/icons");
    return folders;
}

std::optional<AppIconFacts> AppIconRegistry::factsOfPath(const std::string& path) {
    if (path.empty() || path.front() != '/')
        return std::nullopt;
    noteDiskRead();
    if (path.ends_with(".desktop")) {
        // The catalog's own path of the entry: never through a link, at most 1 MiB.
        const auto bytes = WholeFile::readRegular(AT_FDCWD, path.c_str(), 1024 * 1024);
        const auto entry = bytes ? DesktopEntry::parse(*bytes) : std::nullopt;
        if (!entry)
            return std::nullopt;
        return AppIconFacts{.icon = entry->icon, .integrationID = std::nullopt};
    }
    struct stat status {};
    // lstat does not follow a link, so a link is neither a regular file nor a folder here and ends
    // with no facts.
    if (::lstat(path.c_str(), &status) != 0)
        return std::nullopt;
    // An AppImage yields no icon name, only the ID that integrationIcon() needs to find its file.
    if (S_ISREG(status.st_mode) && AppCatalog::isAppImage(path))
        return AppIconFacts{.icon = {}, .integrationID = AppCatalog::integrationID(path)};
    if (S_ISDIR(status.st_mode)) {
        // For a Flatpak deploy folder the app's ID serves as the icon name.
        if (const auto deploy = flatpakDeploy(path))
            return AppIconFacts{.icon = deploy->second, .integrationID = std::nullopt};
    }
    return std::nullopt;
}

std::string AppIconRegistry::integrationIcon(const std::string& dataHome, const std::string& integrationID,
                                             int side) {
    // An empty ID would leave the bare prefix, which matches the icons of every integrated
    // AppImage.
    if (dataHome.empty() || integrationID.empty())
        return {};
    noteDiskRead();
    const std::string prefix = "appimagekit_" + integrationID;
    // Matches by prefix because the rest of the file name, its extension included, is not known
    // here.
    return HicolorIcons::bestIcon(
        dataHome + "/icons/hicolor", [&](const std::string& name) { return name.starts_with(prefix); }, side);
}

std::string AppIconRegistry::exportedIcon(const std::string& iconsFolder, const std::string& iconName,
                                          int side) {
    // A name with a "/" could leave the folder.
    if (iconsFolder.empty() || iconName.empty() || iconName.find('/') != std::string::npos)
        return {};
    noteDiskRead();
    return HicolorIcons::bestIcon(
        iconsFolder + "/hicolor",
        [&](const std::string& name) { return name == iconName + ".png" || name == iconName + ".svg"; },
        side);
}

} // namespace kelvarin
