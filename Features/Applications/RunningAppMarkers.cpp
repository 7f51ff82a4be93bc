#include "Features/Applications/RunningAppMarkers.h"

#include "FileSystemPrimitives/PathComponents.h"
#include "FileSystemPrimitives/UniqueFd.h"
#include "Integrations/FlatpakPresence.h"
#include "Rules/DpkgDatabase.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <iterator>
#include <map>
#include <optional>
#include <string_view>
#include <unordered_set>

namespace kelvarin {

namespace {

// Each "APPIMAGE=" value of a process's environment. The whole of /proc/<pid>/environ is scanned in
// pieces, however long: an AppImage's runtime adds its own last, after all the process was given.
std::vector<std::string> appImageValues(const std::string& path) {
    std::vector<std::string> values;
    const UniqueFd fd(retryOnInterrupt(
        [&] { return ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC); }));
    if (!fd)
        return values;
    static constexpr std::string_view key = "APPIMAGE=";
    constexpr std::size_t otherKey = std::string_view::npos;
    std::size_t matched = 0; // bytes of the key the current entry began with, or otherKey
    std::string value;
    const auto endEntry = [&] {
        if (matched == key.size() && !value.empty())
            values.push_back(std::move(value));
        value.clear();
        matched = 0;
    };
    std::array<char, 16 * 1024> buffer{};
    for (;;) {
        const ssize_t read = retryOnInterrupt([&] { return ::read(fd.get(), buffer.data(), buffer.size()); });
        if (read <= 0)
            break;
        for (const char c : std::string_view(buffer.data(), std::size_t(read))) {
            if (c == '\0')
                endEntry();
            else if (matched == key.size())
                value.push_back(c);
            else if (matched != otherKey)
                matched = c == key[matched] ? matched + 1 : otherKey;
        }
    }
    endEntry();
    return values;
}

// Looks at an entry without waiting on the file system mounted there: the kernel answers from what
// it holds, where a network or FUSE mount would ask its server, which may never answer.
constexpr int entryLookFlags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC;

// `value` with its links resolved, as realpath gives it, looked up one name at a time with
// entryLookFlags and entering no mount but one that holds a place of `places`: a mount whose
// server stopped answering, which no listed AppImage lies in, is never asked. None when the path
// cannot be resolved that way.
std::optional<std::string> resolvedAmong(std::string_view value, const std::vector<std::string>& places) {
    if (!value.starts_with('/'))
        return std::nullopt;
    const auto look = [](const std::string& path) -> std::optional<struct statx> {
        struct statx facts {};
        if (::statx(AT_FDCWD, path.c_str(), entryLookFlags, STATX_TYPE, &facts) != 0)
            return std::nullopt;
        return facts;
    };
    // Names still to walk, the next one last.
    std::vector<std::string> names;
    const auto pushNames = [&](std::string_view path) {
        std::vector<std::string> ahead;
        for (std::string_view rest = path; !rest.empty();) {
            const std::size_t slash = rest.find('/');
            if (const std::string_view name = rest.substr(0, slash); !name.empty() && name != ".")
                ahead.emplace_back(name);
            rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        }
        names.insert(names.end(), ahead.rbegin(), ahead.rend());
    };
    // The folders walked so far, each with its device: the root first.
    const auto root = look("/");
    if (!root)
        return std::nullopt;
    std::vector<std::pair<std::string, dev_t>> walked{
        {"", makedev(root->stx_dev_major, root->stx_dev_minor)}};
    pushNames(value);
    int links = 0;
    while (!names.empty()) {
        const std::string name = std::move(names.back());
        names.pop_back();
        if (name == "..") {
            if (walked.size() > 1)
                walked.pop_back();
            continue;
        }
        const std::string path = walked.back().first + "/" + name;
        const auto facts = look(path);
        if (!facts)
            return std::nullopt;
        const dev_t device = makedev(facts->stx_dev_major, facts->stx_dev_minor);
        const bool mountRoot =
            (facts->stx_attributes_mask & facts->stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0 ||
            device != walked.back().second;
        if (mountRoot && std::ranges::none_of(
                             places, [&](const std::string& place) { return pathLiesWithin(place, path); }))
            return std::nullopt;
        if (S_ISLNK(facts->stx_mode)) {
            std::array<char, PATH_MAX> target{};
            const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
            if (length <= 0 || std::size_t(length) == target.size() || ++links > 40)
                return std::nullopt;
            const std::string_view to(target.data(), std::size_t(length));
            if (to.starts_with('/'))
                walked.resize(1);
            pushNames(to);
            continue;
        }
        if (!names.empty() && !S_ISDIR(facts->stx_mode))
            return std::nullopt;
        walked.emplace_back(path, device);
    }
    return walked.size() == 1 ? std::string("/") : walked.back().first;
}

} // namespace

std::set<std::string> runningAppMarkers(const std::string& procRoot,
                                        const std::vector<InstalledApp>& listed) {
    std::set<std::string> markers;
    // The listed AppImages' files, as listed and as their processes show them, and their names: a
    // value is looked up only when it could name one of them through a link.
    std::vector<std::string> places;
    std::unordered_set<std::string> names;
    for (const InstalledApp& app : listed) {
        if (app.kind != AppSourceKind::appImage)
            continue;
        for (const std::string* place : {&app.path, app.program ? &*app.program : nullptr}) {
            if (place == nullptr || place->empty())
                continue;
            places.push_back(*place);
            names.emplace(nameOf(*place));
        }
    }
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
        for (std::string& appImage : appImageValues(base + "/environ")) {
            // As the process was given it, and with links resolved when it names no listed file
            // as it is but may name one through a link: a plan's guard names the file as listed.
            if (std::ranges::find(places, appImage) == places.end() &&
                names.contains(std::string(nameOf(appImage))))
                if (auto resolved = resolvedAmong(appImage, places))
                    markers.insert(std::move(*resolved));
            markers.insert(std::move(appImage));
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
    // naming a file (an AppImage dropped on the list, or listed since) holds whatever the list knows.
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
    std::vector<InstalledApp> appImages;
    {
        std::lock_guard lock(mutex_);
        if (apps_)
            std::ranges::copy_if(*apps_, std::back_inserter(appImages),
                                 [](const InstalledApp& app) { return app.kind == AppSourceKind::appImage; });
    }
    const std::set<std::string> markers = runningAppMarkers(procRoot_, appImages);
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
