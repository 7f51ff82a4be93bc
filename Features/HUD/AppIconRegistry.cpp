#include "Features/HUD/AppIconRegistry.h"

#include "FileSystemPrimitives/UniqueFd.h"
#include "Rules/AppCatalog.h"
#include "Rules/DesktopEntry.h"

#include <QCoreApplication>
#include <QThread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace kelvarin {

std::atomic<int> AppIconRegistry::mainThreadReads{0};

namespace {

// A desktop file's bytes, never through a link, at most 1 MiB.
std::optional<std::string> smallFile(const std::string& path) {
    constexpr std::int64_t limit = 1024 * 1024;
    const UniqueFd fd(
        retryOnInterrupt([&] { return ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC); }));
    struct stat status {};
    if (!fd || ::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > limit)
        return std::nullopt;
    std::string bytes(static_cast<std::size_t>(status.st_size), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t read =
            retryOnInterrupt([&] { return ::read(fd.get(), bytes.data() + done, bytes.size() - done); });
        if (read <= 0)
            break;
        done += static_cast<std::size_t>(read);
    }
    bytes.resize(done);
    return bytes;
}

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
    if (parts.size() < 5 || parts[parts.size() - 4] != "app")
        return std::nullopt;
    std::string installation;
    for (std::size_t i = 0; i + 4 < parts.size(); ++i)
        installation += "/" + parts[i];
    return std::pair{installation, parts[parts.size() - 3]};
}

// The pixel size a hicolor folder name stands for: "48x48" and "48x48@2" are 48.
int folderSide(std::string_view name) {
    int side = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), side);
    return error == std::errc() && end != name.data() ? side : 0;
}

std::vector<std::string> readFolderNames(int fd) {
    std::vector<std::string> names;
    DIR* dir = ::fdopendir(::dup(fd));
    if (dir == nullptr)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    ::closedir(dir);
    std::ranges::sort(names);
    return names;
}

// The sorted names in a folder. Every icon of a list looks through the same few icon folders: each
// listing is kept and read again only when the folder changed (its change time, inode or device).
std::shared_ptr<const std::vector<std::string>> folderNames(const std::string& folder) {
    struct Listing {
        dev_t device;
        ino_t inode;
        timespec changed;
        bool settled;
        std::shared_ptr<const std::vector<std::string>> names;
    };
    static std::mutex mutex;
    static auto* const listings = new std::unordered_map<std::string, Listing>;
    const UniqueFd fd(retryOnInterrupt(
        [&] { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); }));
    struct stat status {};
    if (!fd || ::fstat(fd.get(), &status) != 0)
        return std::make_shared<const std::vector<std::string>>();
    const auto same = [&](const Listing& listing) {
        return listing.settled && listing.device == status.st_dev && listing.inode == status.st_ino &&
               listing.changed.tv_sec == status.st_ctim.tv_sec &&
               listing.changed.tv_nsec == status.st_ctim.tv_nsec;
    };
    {
        std::lock_guard lock(mutex);
        if (const auto found = listings->find(folder); found != listings->end() && same(found->second))
            return found->second.names;
    }
    auto names = std::make_shared<const std::vector<std::string>>(readFolderNames(fd.get()));
    std::lock_guard lock(mutex);
    if (listings->size() > 256)
        listings->clear();
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const bool settled = now.tv_sec >= status.st_ctim.tv_sec + 2;
    (*listings)[folder] = Listing{status.st_dev, status.st_ino, status.st_ctim, settled, names};
    return names;
}

} // namespace

void AppIconRegistry::noteDiskRead() {
    const QCoreApplication* application = QCoreApplication::instance();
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
        facts_[app.path] = AppIconFacts{.icon = app.icon, .integrationID = app.integrationID};
        if (app.kind == AppSourceKind::flatpakUser || app.kind == AppSourceKind::flatpakSystem) {
            if (const auto deploy = flatpakDeploy(app.path);
                deploy && std::ranges::find(installations_, deploy->first) == installations_.end())
                installations_.push_back(deploy->first);
        }
    }
}

std::optional<AppIconFacts> AppIconRegistry::facts(const std::string& path) const {
    std::lock_guard lock(mutex_);
    if (const auto found = facts_.find(path); found != facts_.end())
        return found->second;
    return std::nullopt;
}

std::vector<std::string> AppIconRegistry::themeFolders() const {
    const AppCatalog::Places places = AppCatalog::Places::fromEnvironment();
    std::vector<std::string> installations;
    if (!places.flatpakUserInstallation.empty())
        installations.push_back(places.flatpakUserInstallation);
    installations.emplace_back("/var/lib/flatpak");
    {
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
        const auto bytes = smallFile(path);
        const auto entry = bytes ? DesktopEntry::parse(*bytes) : std::nullopt;
        if (!entry)
            return std::nullopt;
        return AppIconFacts{.icon = entry->icon, .integrationID = std::nullopt};
    }
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0)
        return std::nullopt;
    if (S_ISREG(status.st_mode) && AppCatalog::isAppImage(path))
        return AppIconFacts{.icon = {}, .integrationID = AppCatalog::integrationID(path)};
    if (S_ISDIR(status.st_mode)) {
        if (const auto deploy = flatpakDeploy(path))
            return AppIconFacts{.icon = deploy->second, .integrationID = std::nullopt};
    }
    return std::nullopt;
}

namespace {

// The hicolor icon of `hicolor` whose file name `matches`, the largest not above `side` pixels,
// else the smallest above it; a scalable one counts as exactly `side`.
std::string bestHicolorIcon(const std::string& hicolor,
                            const std::function<bool(const std::string&)>& matches, int side) {
    std::string best;
    int bestSide = 0;
    const auto better = [&](int candidate) {
        if (best.empty())
            return true;
        const bool fits = candidate <= side, bestFits = bestSide <= side;
        if (fits != bestFits)
            return fits;
        return fits ? candidate > bestSide : candidate < bestSide;
    };
    const auto sizes = folderNames(hicolor);
    for (const std::string& size : *sizes) {
        const int candidateSide = size == "scalable" ? side : folderSide(size);
        if (candidateSide <= 0 || !better(candidateSide))
            continue;
        const std::string apps = hicolor + "/" + size + "/apps";
        const auto names = folderNames(apps);
        for (const std::string& name : *names) {
            if (matches(name)) {
                best = apps + "/" + name;
                bestSide = candidateSide;
                break;
            }
        }
    }
    return best;
}

} // namespace

std::string AppIconRegistry::integrationIcon(const std::string& dataHome, const std::string& integrationID,
                                             int side) {
    if (dataHome.empty() || integrationID.empty())
        return {};
    noteDiskRead();
    const std::string prefix = "appimagekit_" + integrationID;
    return bestHicolorIcon(
        dataHome + "/icons/hicolor", [&](const std::string& name) { return name.starts_with(prefix); }, side);
}

std::string AppIconRegistry::exportedIcon(const std::string& iconsFolder, const std::string& iconName,
                                          int side) {
    // A name with a "/" could leave the folder.
    if (iconsFolder.empty() || iconName.empty() || iconName.find('/') != std::string::npos)
        return {};
    noteDiskRead();
    return bestHicolorIcon(
        iconsFolder + "/hicolor",
        [&](const std::string& name) { return name == iconName + ".png" || name == iconName + ".svg"; },
        side);
}

} // namespace kelvarin
