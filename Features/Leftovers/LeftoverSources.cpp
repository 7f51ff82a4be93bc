/*
 * Builds the functions through which the leftovers judgement reads the live system, and the set of
 * paths that cleanup rules already take. live() makes one shared Flatpak presence and one catalog
 * and hands them to over(), which wires the functions; presence() then calls some of them to build
 * an AppPresence. The functions hold shared pointers to the Flatpak presence, so copies of the
 * sources read the same one and keep it alive. Without Flatpak's answer the fallbacks differ on
 * purpose: launchServices says not installed, deployedNow says installed.
 */
#include "Features/Leftovers/LeftoverSources.h"

#include "Cleanup/ItemDate.h"
#include "Cleanup/UsageGuard.h"
#include "Cleanup/VolumeIdentity.h"
#include "Features/Leftovers/SeenApps.h"
#include "Features/ScanSessions/MountedVolume.h"
#include "FileSystemPrimitives/OpenFiles.h"
#include "FileSystemPrimitives/PathComponents.h"
#include "FileSystemPrimitives/RecentOpenFiles.h"
#include "FileSystemPrimitives/WholeFile.h"
#include "Integrations/FlatpakPresence.h"
#include "Integrations/FlatpakReader.h"
#include "Integrations/ProcessCommandRunner.h"
#include "Rules/FlatpakFacts.h"
#include "Rules/RuleMatcher.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include <fstream>
#include <sstream>

namespace kelvarin {

namespace {

// os-release is usually a link into /usr/lib, so the link is followed; to a regular file alone.
std::string readSmallFile(const std::string& path) {
    return WholeFile::readRegular(AT_FDCWD, path.c_str(), 64 * 1024, WholeFile::FinalLink::followed)
        .value_or("");
}

// Snap names: lower-case letters, digits and single inner hyphens; "bin" is snapd's own folder.
bool isSnapName(std::string_view name) {
    if (name.empty() || name == "bin" || name.front() == '-' || name.back() == '-')
        return false;
    // Dots are refused too, which keeps "." and ".." out of the names folderNames() collects.
    return std::ranges::all_of(
        name, [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; });
}

// The names of the real subfolders of `folder` that `accepts`; empty when it cannot be read.
std::set<std::string> folderNames(const std::string& folder,
                                  const std::function<bool(std::string_view)>& accepts) {
    std::set<std::string> names;
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr)
        return names;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        // Some file systems give no entry type; such an entry is judged by its name alone.
        // Symbolic links report a type of their own and are skipped.
        if (entry->d_type != DT_DIR && entry->d_type != DT_UNKNOWN)
            continue;
        if (accepts(name))
            names.emplace(name);
    }
    ::closedir(listing);
    return names;
}

std::string hostName() {
    char name[256] = {};
    // gethostname may leave a cut name without a terminator; the zeroed buffer and the one byte
    // held back keep it terminated.
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

} // namespace

std::pair<AppPresence, std::set<std::string>>
LeftoverSources::presence(const std::vector<std::string>& running,
                          const std::vector<InstalledApp>& installed) const {
    // launchServices is called here once, and the function it returns answers for this presence
    // from then on.
    return AppPresence::build(running, installed, spotlight, launchServices ? launchServices() : nullptr,
                              otherDisks);
}

const UsageGuard& LeftoverSources::usageGuard() {
    static const UsageGuard guard{.keptForDays = 30, .lastChange = std::nullopt, .checksOpenFiles = true};
    return guard;
}

LeftoverSources LeftoverSources::over(Parts parts) {
    LeftoverSources sources;
    auto flatpak = parts.flatpak;
    sources.installedApps = parts.discover;
    sources.spotlight = [flatpak]() -> std::optional<std::set<std::string>> {
        const auto snapshot = flatpak->snapshot();
        if (!snapshot)
            return std::nullopt;
        return snapshot->listed;
    };
    sources.launchServices = [flatpak]() -> std::function<bool(std::string_view)> {
        auto snapshot = flatpak->snapshot();
        // Without Flatpak's answer the presence has no list, which alone keeps every app unclear
        // ("No answer"): calling them all installed would hide their data without a word.
        if (!snapshot)
            return [](std::string_view) { return false; };
        const std::set<std::string> sandboxes = flatpak->running();
        // std::less<> lets the running set be searched with a string_view, without making a string
        // for each ID asked.
        return [folders = FlatpakPresence::deployFolders(*snapshot),
                running = std::set<std::string, std::less<>>(sandboxes.begin(), sandboxes.end())](
                   std::string_view id) { return folders.contains(id) || running.contains(id); };
    };
    sources.deployedNow = [flatpak]() -> std::function<bool(std::string_view)> {
        auto snapshot = flatpak->snapshot();
        // No answer: nothing is gone, whatever the disk says.
        if (!snapshot)
            return [](std::string_view) { return true; };
        // The snapshot stays fixed inside the returned function, while isDeployed() and
        // isRunning() are asked again at each call.
        return [flatpak, snapshot = std::move(snapshot)](std::string_view id) {
            return FlatpakPresence::isDeployed(*snapshot, id) || flatpak->isRunning(id);
        };
    };
    sources.changeStamps = [flatpak] { return flatpak->changeStamps(); };
    sources.running = [flatpak] {
        const auto ids = flatpak->running();
        return std::vector<std::string>(ids.begin(), ids.end());
    };
    // The running system is recorded under its root file system with the apps every user of it
    // has; a system that shares this home and is not running now keeps its apps from being gone.
    // An extra installation on a volume of its own is recorded as that volume's apps, which keep
    // their data once the volume is not connected.
    auto volumeUUID = parts.volumeUUID;
    if (!volumeUUID)
        volumeUUID = [](std::string_view path) { return VolumeIdentity::uuidOfPath(path); };
    sources.otherDisks = [flatpak, volumeUUID, seenFile = parts.seenFile, osRelease = parts.osRelease,
                          snapRoot = parts.snapRoot]() -> DiskApps {
        std::vector<SeenApps::Mounted> mounted;
        auto uuids = VolumeIdentity::mountedVolumeUUIDs();
        const auto snapshot = flatpak->snapshot();
        const auto root = volumeUUID("/");
        // The root volume counts as connected even if the list of mounted volumes left it out.
        if (root)
            uuids.insert(*root);
        // The entry of the running system is marked as replacing, so it is made only when Flatpak
        // answered and the root UUID is known; without the answer it would carry snap names alone.
        if (snapshot && root) {
            SeenApps::Mounted own{.uuid = *root,
                                  .name = SeenApps::systemName(readSmallFile(osRelease), hostName()),
                                  .identifiers = folderNames(snapRoot, isSnapName),
                                  .replaces = true};
            for (const auto& row : snapshot->rows)
                if (!row.isUser())
                    own.identifiers.insert(row.id);
            mounted.push_back(std::move(own));
        }
        std::optional<std::vector<MountedVolume>> volumes;
        // Testing snapshot and root in the loop condition keeps the dereferences in the body
        // valid; when either is missing the loop does not run.
        for (std::size_t i = 1; snapshot && root && i < snapshot->installations.size(); ++i) {
            const std::string& installation = snapshot->installations[i];
            const auto uuid = volumeUUID(installation);
            // An installation on the root volume would share the UUID of the running system's
            // entry, so it gets none of its own. One whose UUID cannot be read is left out as
            // well.
            if (!uuid || *uuid == *root)
                continue;
            // The mount list is read at most once per call, and only when some installation lies
            // on another volume.
            if (!volumes)
                volumes = VolumeList::mounted();
            const auto volume = VolumeList::volume(installation, {}, *volumes);
            uuids.insert(*uuid);
            mounted.push_back({.uuid = *uuid,
                               .name = volume && !volume->name.empty() ? volume->name : installation,
                               .identifiers = folderNames(
                                   installation + "/app",
                                   [](std::string_view name) { return FlatpakFacts::isApplicationID(name); }),
                               .replaces = false});
        }
        return SeenApps::update(seenFile ? std::optional<std::filesystem::path>(*seenFile) : std::nullopt,
                                mounted, uuids);
    };
    // Copying a std::function copies the lambda but not what its pointer refers to, so every copy
    // of recentChange shares this one reader of open files.
    auto openFiles = std::make_shared<RecentOpenFiles>([] { return OpenFiles::read(); }, 2.0);
    sources.recentChange = [openFiles,
                            now = parts.now](const std::string& path) -> std::optional<LeftoverDoubt> {
        const UsageReader reader{ProjectActivityReader{},
                                 [openFiles] { return openFiles->current(RecentOpenFiles::Clock::now()); }};
        const auto hold = usageGuard().check(path, now(), std::nullopt, reader);
        if (!hold)
            return std::nullopt;
        // Only an unreadable item keeps its own reason; every other hold is reported as recently
        // changed.
        if (hold->kind == UsageHold::Kind::unreadable)
            return LeftoverDoubt::of(LeftoverDoubt::Kind::unreadable);
        return LeftoverDoubt::of(LeftoverDoubt::Kind::recentlyChanged);
    };
    return sources;
}

LeftoverSources LeftoverSources::live(const std::string& home) {
    return live(home, FlatpakReader::standard(std::make_shared<ProcessCommandRunner>()),
                AppCatalog::Places::fromEnvironment());
}

LeftoverSources LeftoverSources::live(const std::string& home, std::optional<FlatpakReader> reader,
                                      AppCatalog::Places catalogPlaces) {
    // The places are needed even without a reader, because the presence takes the user
    // installation from them. In that case its read function gives no answer at each call.
    const FlatpakPlaces places = reader ? reader->places : FlatpakPlaces::fromEnvironment();
    auto flatpak = std::make_shared<FlatpakPresence>(
        [reader]() -> std::optional<AppCatalog::FlatpakAnswer> {
            if (!reader)
                return std::nullopt;
            return reader->read();
        },
        places.userInstallation);
    // The program's one catalog, every reader in it; Flatpak's list comes through the presence,
    // asked again only after an install or uninstall.
    AppCatalog catalog = defaultAppCatalog(reader, std::move(catalogPlaces));
    // This must come before discover is set below, since that lambda copies the catalog: a change
    // made after the copy would not reach it.
    catalog.flatpak = [flatpak] { return flatpak->answer(); };
    Parts parts;
    parts.home = home;
    parts.flatpak = flatpak;
    parts.discover = [catalog] { return catalog.discover(); };
    parts.now = [] { return ItemDate::fromTimePoint(std::chrono::system_clock::now()); };
    // Without a file path seenFile stays unset, and otherDisks then passes none on to
    // SeenApps::update().
    if (const auto file = SeenApps::fileURL())
        parts.seenFile = file->string();
    return over(std::move(parts));
}

LeftoverClaims LeftoverClaims::build(const ScanTree& tree, const RuleSet& rules,
                                     const MatchContext& context) {
    LeftoverClaims claims;
    const RuleMatcher matcher(rules);
    // Only the outermost matches are kept; isClaimed() finds whatever lies below them by walking
    // up from the path asked about.
    for (const auto& match : RuleMatcher::outermost(matcher.match(tree, context), tree))
        claims.matched.insert(tree.path(match.node));
    for (const auto& path : claims.matched) {
        // Stores each parent folder except "/". A parent already present ends the walk, since its
        // own parents went in with it: after "/home/a/x" has added "/home/a" and "/home",
        // "/home/a/y" stops at "/home/a".
        for (std::string_view parent = parentOf(path); parent.size() > 1; parent = parentOf(parent))
            if (!claims.ancestors.emplace(parent).second)
                break;
    }
    return claims;
}

// A path is claimed when it is a match, holds one or lies inside one. With "/home/a/x" matched,
// "/home/a" is claimed through ancestors and "/home/a/x/y" through the walk over its parents,
// while "/home/a/z" is free. Moved paths count by exact equality only.
bool LeftoverClaims::isClaimed(const std::string& path, const std::set<std::string>& movedPaths,
                               const IgnoredFolders& ignored) const {
    if (movedPaths.contains(path) || ignored.overlaps(path))
        return true;
    if (matched.contains(path) || ancestors.contains(path))
        return true;
    for (std::string_view parent = parentOf(path); parent.size() > 1; parent = parentOf(parent))
        if (matched.contains(std::string(parent)))
            return true;
    return false;
}

} // namespace kelvarin
