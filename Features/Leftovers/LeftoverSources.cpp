#include "Features/Leftovers/LeftoverSources.h"

#include "Cleanup/ItemDate.h"
#include "Cleanup/UsageGuard.h"
#include "Cleanup/VolumeIdentity.h"
#include "Features/Leftovers/SeenApps.h"
#include "FileSystemPrimitives/OpenFiles.h"
#include "FileSystemPrimitives/PathComponents.h"
#include "FileSystemPrimitives/RecentOpenFiles.h"
#include "Integrations/FlatpakPresence.h"
#include "Integrations/FlatpakReader.h"
#include "Integrations/ProcessCommandRunner.h"
#include "Rules/RuleMatcher.h"

#include <unistd.h>

#include <fstream>
#include <sstream>

namespace kelvarin {

namespace {

std::string readSmallFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    if (file)
        text << file.rdbuf();
    return text.str().substr(0, 64 * 1024);
}

std::string hostName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    return name;
}

} // namespace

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
    sources.launchServices = [flatpak](std::string_view id) {
        const auto snapshot = flatpak->snapshot();
        // Without an answer nothing can be ruled out.
        if (!snapshot)
            return true;
        return FlatpakPresence::isDeployed(*snapshot, id) || flatpak->running().contains(std::string(id));
    };
    sources.changeStamps = [flatpak]() -> std::vector<std::int64_t> {
        const auto snapshot = flatpak->snapshot();
        if (!snapshot)
            return {};
        return FlatpakPresence::changeStamps(snapshot->installations);
    };
    sources.running = [flatpak] {
        const auto ids = flatpak->running();
        return std::vector<std::string>(ids.begin(), ids.end());
    };
    // The running system is recorded under its root file system with the apps every user of it
    // has; a system that shares this home and is not running now keeps its apps from being gone.
    sources.otherDisks = [flatpak, seenFile = parts.seenFile, osRelease = parts.osRelease]() -> DiskApps {
        std::vector<SeenApps::Mounted> mounted;
        const auto snapshot = flatpak->snapshot();
        const auto root = VolumeIdentity::uuidOfPath("/");
        if (snapshot && root) {
            SeenApps::Mounted own{.uuid = *root,
                                  .name = SeenApps::systemName(readSmallFile(osRelease), hostName()),
                                  .identifiers = {},
                                  .replaces = true};
            for (const auto& row : snapshot->rows)
                if (!row.isUser())
                    own.identifiers.insert(row.id);
            mounted.push_back(std::move(own));
        }
        auto uuids = VolumeIdentity::mountedVolumeUUIDs();
        if (root)
            uuids.insert(*root);
        return SeenApps::update(seenFile ? std::optional<std::filesystem::path>(*seenFile) : std::nullopt,
                                mounted, uuids);
    };
    auto openFiles = std::make_shared<RecentOpenFiles>([] { return OpenFiles::read(); }, 2.0);
    sources.recentChange = [openFiles,
                            now = parts.now](const std::string& path) -> std::optional<LeftoverDoubt> {
        const UsageReader reader{ProjectActivityReader{},
                                 [openFiles] { return openFiles->current(RecentOpenFiles::Clock::now()); }};
        const auto hold = usageGuard().check(path, now(), std::nullopt, reader);
        if (!hold)
            return std::nullopt;
        if (hold->kind == UsageHold::Kind::unreadable)
            return LeftoverDoubt::of(LeftoverDoubt::Kind::unreadable);
        return LeftoverDoubt::of(LeftoverDoubt::Kind::recentlyChanged);
    };
    return sources;
}

LeftoverSources LeftoverSources::live(const std::string& home) {
    auto reader = FlatpakReader::standard(std::make_shared<ProcessCommandRunner>());
    const FlatpakPlaces places = reader ? reader->places : FlatpakPlaces::fromEnvironment();
    auto flatpak = std::make_shared<FlatpakPresence>(
        [reader]() -> std::optional<AppCatalog::FlatpakAnswer> {
            if (!reader)
                return std::nullopt;
            return reader->read();
        },
        places.userInstallation);
    AppCatalog catalog = defaultAppCatalog(std::nullopt);
    catalog.flatpak = [flatpak] { return flatpak->answer(); };
    Parts parts;
    parts.home = home;
    parts.flatpak = flatpak;
    parts.discover = [catalog] { return catalog.discover(); };
    parts.now = [] { return ItemDate::fromTimePoint(std::chrono::system_clock::now()); };
    if (const auto file = SeenApps::fileURL())
        parts.seenFile = file->string();
    return over(std::move(parts));
}

LeftoverClaims LeftoverClaims::build(const ScanTree& tree, const RuleSet& rules,
                                     const MatchContext& context) {
    LeftoverClaims claims;
    const RuleMatcher matcher(rules);
    for (const auto& match : RuleMatcher::outermost(matcher.match(tree, context), tree))
        claims.matched.insert(tree.path(match.node));
    for (const auto& path : claims.matched) {
        for (std::string_view parent = parentOf(path); parent.size() > 1; parent = parentOf(parent))
            if (!claims.ancestors.emplace(parent).second)
                break;
    }
    return claims;
}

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
