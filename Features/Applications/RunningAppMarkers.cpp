#include "Features/Applications/RunningAppMarkers.h"

#include "FileSystemPrimitives/FileSystemEnvironment.h"
#include "FileSystemPrimitives/PathComponents.h"
#include "FileSystemPrimitives/UniqueFd.h"
#include "Integrations/FlatpakPresence.h"
#include "Rules/DpkgDatabase.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cstdlib>
#include <map>
#include <string_view>
#include <unordered_set>

namespace kelvarin {

namespace {

// The first 64 KiB of a file the kernel makes under /proc/<pid>.
std::string procFile(const std::string& path) {
    const UniqueFd fd(retryOnInterrupt(
        [&] { return ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC); }));
    if (!fd)
        return {};
    std::string bytes;
    std::array<char, 4096> buffer{};
    while (bytes.size() < 64 * 1024) {
        const ssize_t read = retryOnInterrupt([&] { return ::read(fd.get(), buffer.data(), buffer.size()); });
        if (read <= 0)
            break;
        bytes.append(buffer.data(), std::size_t(read));
    }
    return bytes;
}

} // namespace

std::set<std::string> runningAppMarkers(const std::string& procRoot) {
    std::set<std::string> markers;
    DIR* dir = ::opendir(procRoot.c_str());
    if (dir == nullptr)
        return markers;
    const uid_t user = ::geteuid();
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view pid = entry->d_name;
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string_view::npos)
            continue;
        const std::string base = procRoot + "/" + std::string(pid);
        struct stat status {};
        if (::stat(base.c_str(), &status) != 0 || status.st_uid != user)
            continue;
        if (const auto name = FlatpakPresence::sandboxOf(base))
            markers.insert(*name);
        std::array<char, PATH_MAX> exe{};
        const ssize_t length = ::readlink((base + "/exe").c_str(), exe.data(), exe.size() - 1);
        if (length > 0) {
            const std::string program(exe.data(), std::size_t(length));
            markers.insert(program);
            if (program.starts_with("/snap/")) {
                const std::size_t end = program.find('/', 6);
                markers.insert(program.substr(6, end == std::string::npos ? std::string::npos : end - 6));
            }
        }
        const std::string environment = procFile(base + "/environ");
        for (std::size_t start = 0; start < environment.size();) {
            const std::size_t end = environment.find('\0', start);
            const std::string_view line =
                std::string_view(environment)
                    .substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (line.starts_with("APPIMAGE=") && line.size() > 9) {
                const std::string appImage(line.substr(9));
                // As the process was given it and with links resolved, as a plan's guard may
                // name the file either way.
                if (appImage.starts_with('/'))
                    if (auto resolved = FileSystemEnvironment::realPath(appImage))
                        markers.insert(std::move(*resolved));
                markers.insert(appImage);
            }
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
    }
    ::closedir(dir);
    return markers;
}

std::set<std::string> packageAppMarkers(const std::set<std::string>& markers,
                                        const std::vector<InstalledApp>& apps, const std::string& dpkgAdmin) {
    std::unordered_set<std::string> wanted;
    for (const std::string& marker : markers)
        if (marker.starts_with('/'))
            wanted.insert(marker);
    std::vector<const InstalledApp*> packaged;
    for (const InstalledApp& app : apps) {
        if ((app.kind == AppSourceKind::package || app.kind == AppSourceKind::basePackage) && app.bundleID) {
            packaged.push_back(&app);
            wanted.insert(app.path);
        }
    }
    std::set<std::string> found;
    if (packaged.empty() || wanted.size() == packaged.size())
        return found;
    const auto database = DpkgDatabase::read(dpkgAdmin, wanted);
    if (!database)
        return found;
    std::unordered_set<std::string> runningPackages;
    for (const std::string& marker : markers)
        if (const DpkgPackage* owner = marker.starts_with('/') ? database->owner(marker) : nullptr)
            runningPackages.insert(owner->name);
    for (const InstalledApp* app : packaged)
        if (const DpkgPackage* owner = database->owner(app->path);
            owner && runningPackages.contains(owner->name))
            found.insert(*app->bundleID);
    return found;
}

std::vector<RunningApplication> runningAppGuards(const std::set<std::string>& markers,
                                                 const std::set<std::string>& packageApps,
                                                 const std::vector<InstalledApp>& apps) {
    std::map<std::string, std::string> running; // guard to name
    for (const InstalledApp& app : apps) {
        const bool runs = [&] {
            switch (app.kind) {
            case AppSourceKind::flatpakUser:
            case AppSourceKind::flatpakSystem:
            case AppSourceKind::snap:
                return app.bundleID && markers.contains(*app.bundleID);
            case AppSourceKind::appImage:
                return markers.contains(app.path) || (app.program && markers.contains(*app.program));
            case AppSourceKind::package:
            case AppSourceKind::basePackage:
                return app.bundleID && packageApps.contains(*app.bundleID);
            case AppSourceKind::manual:
                return app.program && markers.contains(*app.program);
            }
            return false;
        }();
        if (!runs)
            continue;
        const std::string guard = app.bundleID ? *app.bundleID : app.path;
        running.try_emplace(guard, app.name.empty() ? guard : app.name);
    }
    // Every marker stands on its own too: sandboxes and snaps of apps the list does not hold
    // (installed since, or of another kind), and each program and AppImage file, so that a guard
    // naming a file (an AppImage dropped on the list, one the list reached through a linked folder)
    // holds whatever the list knows.
    std::map<std::string, std::string> fileNames;
    for (const InstalledApp& app : apps) {
        if (app.kind != AppSourceKind::appImage || app.name.empty())
            continue;
        fileNames.try_emplace(app.path, app.name);
        if (app.program)
            fileNames.try_emplace(*app.program, app.name);
    }
    for (const std::string& marker : markers) {
        if (!marker.starts_with('/')) {
            running.try_emplace(marker, marker);
            continue;
        }
        if (const auto known = fileNames.find(marker); known != fileNames.end()) {
            running.try_emplace(marker, known->second);
            continue;
        }
        std::string name = withoutExtension(nameOf(marker));
        running.try_emplace(marker, name.empty() ? marker : std::move(name));
    }
    std::vector<RunningApplication> out;
    for (auto& [guard, name] : running)
        out.push_back({guard, std::move(name)});
    return out;
}

RunningAppGuards::RunningAppGuards(std::string procRoot, std::string dpkgAdmin)
    : procRoot_(std::move(procRoot)), dpkgAdmin_(std::move(dpkgAdmin)) {}

void RunningAppGuards::remember(std::vector<InstalledApp> apps) {
    std::lock_guard lock(mutex_);
    apps_ = std::move(apps);
    answered_ = false;
}

bool RunningAppGuards::knowsApps() const {
    std::lock_guard lock(mutex_);
    return apps_.has_value();
}

std::vector<RunningApplication> RunningAppGuards::read() {
    const std::set<std::string> markers = runningAppMarkers(procRoot_);
    const auto stamp = [&]() -> std::optional<Stamp> {
        struct stat status {};
        struct stat info {};
        if (::stat((dpkgAdmin_ + "/status").c_str(), &status) != 0 ||
            ::stat((dpkgAdmin_ + "/info").c_str(), &info) != 0)
            return std::nullopt;
        return Stamp{status.st_mtim.tv_sec, status.st_mtim.tv_nsec, status.st_size, info.st_mtim.tv_sec,
                     info.st_mtim.tv_nsec};
    }();
    std::lock_guard lock(mutex_);
    const std::vector<InstalledApp> none;
    const std::vector<InstalledApp>& apps = apps_ ? *apps_ : none;
    if (!answered_ || !stamp || stamp != stamp_ || markers != markers_) {
        packageApps_ = packageAppMarkers(markers, apps, dpkgAdmin_);
        stamp_ = stamp;
        markers_ = markers;
        answered_ = true;
    }
    return runningAppGuards(markers, packageApps_, apps);
}

} // namespace kelvarin
