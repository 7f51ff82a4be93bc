#include "Rules/AppCatalog.h"

#include "FileSystemPrimitives/FileSystemEnvironment.h"
#include "FileSystemPrimitives/Log.h"
#include "FileSystemPrimitives/PathComponents.h"
#include "FileSystemPrimitives/UniqueFd.h"
#include "Rules/DesktopEntry.h"
#include "Rules/DpkgDatabase.h"
#include "Rules/UnicodeText.h"

#include <dirent.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace kelvarin {

namespace {

constexpr std::size_t kEntryLimit = 1024 * 1024;

// A small regular file's bytes, links followed (flatpak exports its entries as links); never a
// FIFO or a device.
std::optional<std::string> readSmallFile(const std::string& path, std::size_t limit) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0)
        return std::nullopt;
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::size_t>(info.st_size) > limit)
        return std::nullopt;
    std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::read(fd.get(), bytes.data() + done, bytes.size() - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    bytes.resize(done);
    return bytes;
}

bool isDirectoryNoFollow(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool isRegularNoFollow(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool isExecutable(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::vector<std::pair<std::string, unsigned char>> folderEntries(const std::string& folder) {
    std::vector<std::pair<std::string, unsigned char>> entries;
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.get() < 0)
        return entries;
    DIR* listing = ::fdopendir(fd.get());
    if (listing == nullptr)
        return entries;
    fd.release();
    while (const dirent* entry = ::readdir(listing)) {
        if (entry->d_name[0] == '.')
            continue;
        entries.emplace_back(entry->d_name, entry->d_type);
    }
    ::closedir(listing);
    std::ranges::sort(entries);
    return entries;
}

// Where a desktop file was found, which decides who may claim it.
enum class EntryFolder { user, system, flatpakExport, snap };

struct FoundEntry {
    std::string id; // the desktop-file ID, ".desktop" included
    std::string file;
    EntryFolder folder = EntryFolder::system;
    std::optional<DesktopEntry> entry; // none when hidden or unreadable
    bool claimed = false;
    // snapd's folder holds a file of this ID: this one, or the one an earlier copy (a menu
    // editor's, under the same ID) stands in for.
    bool snapd = false;
    // A user's entry: the system's file of the same ID it stands in for, if any. The user's copy
    // describes the app (shows or hides it, names it); the system's file says whose it is.
    std::string shadowed;
};

bool isPortalMade(const std::string& file) {
    char target[4096];
    const ssize_t length = ::readlink(file.c_str(), target, sizeof target);
    return length > 0 &&
           std::string_view(target, static_cast<std::size_t>(length)).find("/xdg-desktop-portal/") !=
               std::string_view::npos;
}

void collectEntries(const std::string& root, const std::string& folder, const std::string& idPrefix,
                    EntryFolder kind, std::unordered_map<std::string, std::size_t>& byID,
                    std::vector<FoundEntry>& found, int depth) {
    if (depth > 8)
        return;
    for (const auto& [name, type] : folderEntries(folder)) {
        const std::string path = folder + "/" + name;
        if (type == DT_DIR || (type == DT_UNKNOWN && isDirectoryNoFollow(path))) {
            collectEntries(root, path, idPrefix + name + "-", kind, byID, found, depth + 1);
            continue;
        }
        if (!name.ends_with(".desktop"))
            continue;
        const std::string id = idPrefix + name;
        const auto shown = [&]() -> std::optional<DesktopEntry> {
            auto bytes = readSmallFile(path, kEntryLimit);
            auto parsed = bytes ? DesktopEntry::parse(*bytes) : std::nullopt;
            return parsed && !parsed->hidden ? parsed : std::nullopt;
        };
        if (const auto earlier = byID.find(id); earlier != byID.end()) {
            // An earlier folder's file of this ID wins, a hidden one included. A copy of a snap's
            // entry (a menu editor's) still describes the snap; one that hides it from menus hides
            // nothing from snapd, whose own file then describes it.
            FoundEntry& copy = found[earlier->second];
            if (kind == EntryFolder::snap) {
                copy.snapd = true;
                if (!copy.entry)
                    copy.entry = shown();
            } else if (kind == EntryFolder::system && copy.folder == EntryFolder::user &&
                       copy.shadowed.empty()) {
                copy.shadowed = path;
            }
            continue;
        }
        FoundEntry entry{id, path, kind, std::nullopt};
        entry.snapd = kind == EntryFolder::snap;
        // The desktop portal links the entries it makes into the user's own folder only.
        if (kind != EntryFolder::user || !isPortalMade(path))
            entry.entry = shown();
        byID.emplace(id, found.size());
        found.push_back(std::move(entry));
    }
}

std::string withoutDesktopSuffix(std::string_view id) {
    return std::string(id.substr(0, id.size() - (id.ends_with(".desktop") ? 8 : 0)));
}

// The program's file: as written when absolute, else the first executable of that name on the search
// path; links resolved.
std::optional<std::string> resolveProgram(const std::string& program,
                                          const std::vector<std::string>& searchPath) {
    if (program.empty())
        return std::nullopt;
    if (program.find('/') != std::string::npos) {
        if (!program.starts_with('/'))
            return std::nullopt;
        return FileSystemEnvironment::realPath(program);
    }
    for (const auto& folder : searchPath) {
        const std::string candidate = folder + "/" + program;
        if (isExecutable(candidate))
            return FileSystemEnvironment::realPath(candidate);
    }
    return std::nullopt;
}

bool tryExecPasses(const DesktopEntry& entry, const std::vector<std::string>& searchPath) {
    if (entry.tryExec.empty())
        return true;
    if (entry.tryExec.starts_with('/'))
        return isExecutable(entry.tryExec);
    return resolveProgram(entry.tryExec, searchPath).has_value();
}

// The same path with and without the merged /usr, as dpkg may list either.
std::vector<std::string> usrVariants(const std::string& path) {
    std::vector<std::string> variants{path};
    for (const std::string_view top : {"/bin/", "/sbin/", "/lib/", "/lib64/"}) {
        if (path.starts_with(top))
            variants.push_back("/usr" + path);
        if (path.starts_with("/usr" + std::string(top)))
            variants.push_back(path.substr(4));
    }
    return variants;
}

const DpkgPackage* ownerOf(const DpkgDatabase& database, const std::string& path) {
    for (const auto& variant : usrVariants(path)) {
        if (const auto* owner = database.owner(variant))
            return owner;
    }
    return nullptr;
}

// The entry that describes a snap of snapd's list, every entry of the snap claimed: a shown one
// before one hidden from menus (a URL handler's, which sorts first), and among those the entry of
// the app named after the snap ("code_code.desktop"), whose ID the desktop records its use under.
FoundEntry* snapEntry(std::vector<FoundEntry>& entries, const std::string& instance) {
    const std::string ownApp = "_" + instance.substr(0, instance.find('_')) + ".desktop";
    FoundEntry* best = nullptr;
    const auto rank = [&](const FoundEntry& found) {
        return (found.entry->noDisplay ? 0 : 2) + (found.id.ends_with(ownApp) ? 1 : 0);
    };
    for (FoundEntry& found : entries) {
        if (!found.snapd || !found.entry || found.entry->type != "Application")
            continue;
        const bool ofSnap = found.entry->snapInstance.empty() ? found.id.starts_with(instance + "_")
                                                              : found.entry->snapInstance == instance;
        if (!ofSnap)
            continue;
        found.claimed = true;
        if (best == nullptr || rank(found) > rank(*best))
            best = &found;
    }
    return best;
}

std::optional<std::string> readMetainfoFile(const std::string& installation, const std::string& id) {
    return readSmallFile(installation + "/exports/share/metainfo/" + id + ".metainfo.xml", 4 * kEntryLimit);
}

// A path of the home written in the home as the user names it (through a link, as $HOME may name
// it); any other path as it is.
std::string inNamedHome(const std::string& path, const AppCatalog::Places& places) {
    if (places.home.empty() || places.home == "/" || places.namedHome.empty() ||
        !pathLiesWithin(path, places.home))
        return path;
    return places.namedHome + path.substr(places.home.size());
}

// Fills an AppImage's integration IDs from the spellings of its file an integrator may have hashed,
// the likeliest first, each once; the ones it already has stay.
void addIntegrationIDs(InstalledApp& app, const std::vector<std::string>& spellings) {
    for (const std::string& spelling : spellings) {
        if (spelling.empty())
            continue;
        std::string id = AppCatalog::integrationID(spelling);
        if (!app.integrationID)
            app.integrationID = std::move(id);
        else if (id != *app.integrationID &&
                 std::ranges::find(app.otherIntegrationIDs, id) == app.otherIntegrationIDs.end())
            app.otherIntegrationIDs.push_back(std::move(id));
    }
}

// What a program file takes on the disk; none when it is no regular file.
std::optional<std::int64_t> allocatedBytes(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return std::int64_t(info.st_blocks) * 512;
}

} // namespace

AppCatalog::Places AppCatalog::Places::fromEnvironment() {
    Places places;
    places.home = FileSystemEnvironment::homeFolder();
    places.namedHome = FileSystemEnvironment::namedHomeFolder();
    places.dataHome = FileSystemEnvironment::baseFolder("XDG_DATA_HOME", ".local/share");
    places.dataDirectories = FileSystemEnvironment::dataDirectories();
    if (const char* user = std::getenv("FLATPAK_USER_DIR"); user != nullptr && user[0] == '/')
        places.flatpakUserInstallation = FileSystemEnvironment::inResolvedHome(user);
    else if (!places.dataHome.empty())
        places.flatpakUserInstallation = places.dataHome + "/flatpak";
    if (!places.home.empty()) {
        places.appImageFolders = {places.home + "/Applications", places.home + "/AppImages",
                                  places.home + "/.local/bin"};
    }
    // A fixed search path: ours may have been changed by whoever started us.
    places.searchPath = {"/usr/local/bin", "/usr/bin", "/bin",       "/usr/local/sbin",
                         "/usr/sbin",      "/sbin",    "/usr/games", "/usr/local/games"};
    if (!places.home.empty())
        places.searchPath.push_back(places.home + "/.local/bin");
    places.handInstalledFolders = {"/opt", "/usr/local"};
    const char* system = std::getenv("FLATPAK_SYSTEM_DIR");
    places.flatpakInstallations.emplace_back(system != nullptr && system[0] == '/' ? system
                                                                                   : "/var/lib/flatpak");
    const char* config = std::getenv("FLATPAK_CONFIG_DIR");
    const std::string configured =
        std::string(config != nullptr && config[0] == '/' ? config : "/etc/flatpak") + "/installations.d";
    for (const auto& [name, type] : folderEntries(configured)) {
        if (!name.ends_with(".conf"))
            continue;
        if (const auto text = readSmallFile(configured + "/" + name, kEntryLimit))
            for (auto& installation : FlatpakFacts::parseInstallationsConfig(*text))
                places.flatpakInstallations.push_back(std::move(installation.path));
    }
    return places;
}

bool AppCatalog::isAppImage(const std::string& path) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0)
        return false;
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    unsigned char head[11] = {};
    if (::pread(fd.get(), head, sizeof head, 0) != static_cast<ssize_t>(sizeof head))
        return false;
    return head[0] == 0x7F && head[1] == 'E' && head[2] == 'L' && head[3] == 'F' && head[8] == 'A' &&
           head[9] == 'I' && (head[10] == 1 || head[10] == 2);
}

std::string AppCatalog::integrationID(std::string_view path) {
    // The file URI as GLib writes it: unreserved and a few sub-delimiters kept, the rest %XX.
    static constexpr std::string_view kept = "!$&'()*+,-./:=@_~";
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
            kept.find(c) != std::string_view::npos) {
            uri.push_back(c);
        } else {
            uri.push_back('%');
            uri.push_back(hex[byte >> 4]);
            uri.push_back(hex[byte & 0xF]);
        }
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(uri.data(), uri.size(), digest, &length, EVP_md5(), nullptr) != 1)
        return {};
    std::string text;
    static constexpr char lower[] = "0123456789abcdef";
    for (unsigned int i = 0; i < length; ++i) {
        text.push_back(lower[digest[i] >> 4]);
        text.push_back(lower[digest[i] & 0xF]);
    }
    return text;
}

void AppCatalog::sortByName(std::vector<InstalledApp>& apps) {
    std::vector<std::pair<std::string, std::size_t>> keys;
    keys.reserve(apps.size());
    for (std::size_t i = 0; i < apps.size(); ++i)
        keys.emplace_back(UnicodeText::nameKey(apps[i].name), i);
    std::ranges::stable_sort(keys, [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<InstalledApp> sorted;
    sorted.reserve(apps.size());
    for (const auto& [key, index] : keys)
        sorted.push_back(std::move(apps[index]));
    apps = std::move(sorted);
}

std::optional<InstalledApp> AppCatalog::readApp(const std::string& path, InstalledApp::Source source) const {
    if (!isAppImage(path))
        return std::nullopt;
    // Listed where it lies, with links resolved (~/Applications may be a link): what its processes
    // show, and a path the move to the Trash takes, which refuses every link on the way.
    const auto where = FileSystemEnvironment::realPath(path);
    if (!where)
        return std::nullopt;
    InstalledApp app;
    app.path = *where;
    app.name = withoutExtension(nameOf(app.path));
    if (app.name.empty())
        app.name = std::string(nameOf(app.path));
    app.kind = AppSourceKind::appImage;
    app.source = source;
    app.execName = app.name;
    app.program = app.path;
    // An integrator hashes the path it was given, most often through the home as the user names it.
    addIntegrationIDs(app, {inNamedHome(path, places), path, inNamedHome(app.path, places), app.path});
    return app;
}

std::vector<InstalledApp> AppCatalog::discover() const {
    const std::optional<FlatpakAnswer> answer = flatpak ? flatpak() : std::nullopt;
    std::vector<std::string> installations;
    if (!places.flatpakUserInstallation.empty())
        installations.push_back(places.flatpakUserInstallation);
    std::vector<std::string> systemInstallations;
    if (answer) {
        for (const auto& folder : answer->systemInstallations) {
            if (std::ranges::find(installations, folder) == installations.end()) {
                installations.push_back(folder);
                systemInstallations.push_back(folder);
            }
        }
    }

    // Desktop entries, the first file of each ID winning. An installation's exported entries are
    // Flatpak's and snapd's folder is snapd's, wherever the data folders name them: only their
    // tool's answer lists those apps.
    std::vector<std::string> exports;
    for (const auto& installation : installations)
        exports.push_back(installation + "/exports/share");
    for (const auto& installation : places.flatpakInstallations)
        exports.push_back(installation + "/exports/share");
    const auto kindOf = [&](const std::string& folder) {
        if (folder == places.snapDesktop)
            return EntryFolder::snap;
        if (std::ranges::find(exports, folder) != exports.end() || folder.ends_with("/flatpak/exports/share"))
            return EntryFolder::flatpakExport;
        return EntryFolder::system;
    };
    std::unordered_map<std::string, std::size_t> byID;
    std::vector<FoundEntry> entries;
    std::set<std::string> visited;
    const auto scan = [&](const std::string& share, EntryFolder kind) {
        if (share.empty() || !visited.insert(share).second)
            return;
        const std::string folder = share + "/applications";
        collectEntries(folder, folder, "", kind, byID, entries, 0);
    };
    scan(places.dataHome, EntryFolder::user);
    for (const auto& folder : places.dataDirectories)
        scan(folder, kindOf(folder));
    for (const auto& installation : installations)
        scan(installation + "/exports/share", EntryFolder::flatpakExport);
    scan(places.snapDesktop, EntryFolder::snap);

    const AppUsage usage = this->usage ? this->usage() : AppUsage{};
    const auto lastUsed = [&](const std::string& desktopFileID) -> std::optional<std::chrono::sys_seconds> {
        const auto found = usage.find(desktopFileID);
        if (found == usage.end())
            return std::nullopt;
        return found->second;
    };

    std::vector<InstalledApp> apps;
    std::unordered_map<std::string, std::size_t> byPath;
    const auto append = [&](InstalledApp app) {
        if (byPath.try_emplace(app.path, apps.size()).second)
            apps.push_back(std::move(app));
    };
    const auto listed = [&](const std::string& path) -> InstalledApp* {
        const auto found = byPath.find(path);
        return found == byPath.end() ? nullptr : &apps[found->second];
    };

    // Flatpak: every listed app, described by its exported entry and metadata.
    if (answer) {
        for (const FlatpakRow& row : answer->rows) {
            InstalledApp app;
            const bool user = row.isUser();
            std::string installation = user ? places.flatpakUserInstallation : std::string();
            if (!user) {
                for (const auto& folder : systemInstallations) {
                    if (isDirectoryNoFollow(folder + "/app/" + row.id)) {
                        installation = folder;
                        break;
                    }
                }
                if (installation.empty() && !systemInstallations.empty())
                    installation = systemInstallations.front();
            }
            if (installation.empty())
                continue;
            app.kind = user ? AppSourceKind::flatpakUser : AppSourceKind::flatpakSystem;
            app.source = user ? InstalledApp::Source::user : InstalledApp::Source::applications;
            app.path = installation + "/app/" + row.id + "/" + row.arch + "/" + row.branch;
            app.ref = row.ref();
            app.flatpakInstallation = row.installation;
            app.bundleID = row.id;
            app.desktopID = row.id;
            app.name = row.id;
            if (const auto found = byID.find(row.id + ".desktop"); found != byID.end()) {
                FoundEntry& entry = entries[found->second];
                entry.claimed = true;
                if (entry.entry) {
                    if (!entry.entry->name.empty())
                        app.name = entry.entry->name;
                    app.icon = entry.entry->icon;
                }
            }
            if (const auto metainfo = readMetainfoFile(installation, row.id)) {
                auto facts = FlatpakFacts::parseMetainfo(*metainfo);
                app.version = std::move(facts.version);
                app.signature.developer = std::move(facts.developer);
            }
            app.lastUsed = lastUsed(row.id + ".desktop");
            append(std::move(app));
        }
    }

    // Snaps: every listed snap that snapd gave a desktop entry (bases and snapd itself have none).
    const std::optional<std::vector<SnapRow>> snapRows = snaps ? snaps() : std::nullopt;
    std::size_t snapsListed = 0;
    if (snapRows) {
        for (const SnapRow& row : *snapRows) {
            if (row.notes.find("disabled") != std::string::npos)
                continue;
            ++snapsListed;
            FoundEntry* entry = snapEntry(entries, row.name);
            if (entry == nullptr)
                continue;
            InstalledApp app;
            app.kind = AppSourceKind::snap;
            app.source = InstalledApp::Source::applications;
            app.path = places.snapRoot + "/" + row.name;
            app.bundleID = row.name;
            app.desktopID = withoutDesktopSuffix(entry->id);
            app.name = entry->entry->name.empty() ? row.name : entry->entry->name;
            app.icon = entry->entry->icon;
            if (!row.version.empty() && row.version != "-")
                app.version = row.version;
            if (!row.publisher.empty())
                app.signature.developer = row.publisher;
            // The revisions snapd keeps, each a file of its own.
            std::int64_t bytes = 0;
            bool kept = false;
            for (const auto& [name, type] : folderEntries(places.snapFiles)) {
                if (!name.starts_with(row.name + "_") || !name.ends_with(".snap"))
                    continue;
                const std::string revision =
                    name.substr(row.name.size() + 1, name.size() - row.name.size() - 6);
                struct stat info {};
                if (revision.empty() || revision.find('_') != std::string::npos ||
                    ::lstat((places.snapFiles + "/" + name).c_str(), &info) != 0 || !S_ISREG(info.st_mode))
                    continue;
                bytes += std::int64_t(info.st_blocks) * 512;
                kept = true;
            }
            if (kept)
                app.bundleBytes = bytes;
            app.lastUsed = lastUsed(entry->id);
            append(std::move(app));
        }
    }

    // The entries left: AppImages they start, packages dpkg owns, programs installed by hand.
    struct Candidate {
        FoundEntry* found;
        std::optional<std::string> program; // resolved
        std::string written;                // the program as Exec names it, when absolute
    };
    std::vector<Candidate> candidates;
    std::unordered_set<std::string> wanted;
    std::size_t launchers = 0;
    for (FoundEntry& found : entries) {
        // An entry under an ID of snapd's, a user's copy included, is never a program of its own.
        if (found.claimed || !found.entry || found.folder == EntryFolder::flatpakExport || found.snapd)
            continue;
        const DesktopEntry& entry = *found.entry;
        const std::string ownID = withoutDesktopSuffix(found.id);
        if (entry.type != "Application" || entry.noDisplay || entry.exec.empty() ||
            !tryExecPasses(entry, places.searchPath))
            continue;
        if (entry.isLauncher(ownID)) {
            ++launchers;
            continue;
        }
        const auto arguments = entry.arguments();
        if (arguments.empty() || arguments.front().starts_with("/snap/"))
            continue;
        auto program = resolveProgram(arguments.front(), places.searchPath);
        if (program && program->starts_with("/snap/"))
            continue;
        for (const std::string* file : {&found.file, &found.shadowed})
            for (const auto& variant : usrVariants(*file))
                if (!variant.empty())
                    wanted.insert(variant);
        if (program && !entry.startsThroughInterpreter()) {
            for (const auto& variant : usrVariants(*program))
                wanted.insert(variant);
        }
        candidates.push_back({&found, std::move(program),
                              arguments.front().starts_with('/') ? arguments.front() : std::string()});
    }
    const std::optional<DpkgDatabase> dpkg = DpkgDatabase::read(places.dpkgAdmin, wanted);

    for (const Candidate& candidate : candidates) {
        const FoundEntry& found = *candidate.found;
        const DesktopEntry& entry = *found.entry;
        InstalledApp app;
        app.name = entry.name.empty() ? withoutDesktopSuffix(found.id) : entry.name;
        app.icon = entry.icon;
        app.desktopID = withoutDesktopSuffix(found.id);
        app.lastUsed = lastUsed(found.id);
        if (!entry.startsThroughInterpreter()) {
            app.execName = entry.programName();
            app.program = candidate.program;
        }

        // An AppImage the user's own entry starts, listed where it lies. Every entry of the user's
        // that starts it is its own: the first names it, and all go with it. An integrator's entry
        // names the path it hashed.
        if (found.folder == EntryFolder::user && candidate.program && isAppImage(*candidate.program)) {
            const std::string& where = *candidate.program;
            const std::vector<std::string> spellings{
                candidate.written, inNamedHome(candidate.written, places), inNamedHome(where, places), where};
            if (InstalledApp* earlier = listed(where)) {
                if (earlier->kind == AppSourceKind::appImage) {
                    earlier->otherDesktopIDs.push_back(*app.desktopID);
                    addIntegrationIDs(*earlier, spellings);
                }
                continue;
            }
            app.kind = AppSourceKind::appImage;
            app.path = where;
            app.source = pathLiesWithin(app.path, places.home) && !places.home.empty()
                             ? InstalledApp::Source::user
                             : InstalledApp::Source::dropped;
            if (!entry.appImageVersion.empty())
                app.version = entry.appImageVersion;
            app.execName = withoutExtension(nameOf(app.path));
            addIntegrationIDs(app, spellings);
            append(std::move(app));
            continue;
        }

        // A user's copy of a system entry stands for the system's: the package that owns that file
        // owns the app, which keeps that file's path.
        const DpkgPackage* entryOwner = dpkg ? ownerOf(*dpkg, found.file) : nullptr;
        bool ownedAsShadowed = false;
        if (dpkg && !entryOwner && !found.shadowed.empty()) {
            entryOwner = ownerOf(*dpkg, found.shadowed);
            ownedAsShadowed = entryOwner != nullptr;
        }
        const DpkgPackage* programOwner = dpkg && candidate.program && !entry.startsThroughInterpreter()
                                              ? ownerOf(*dpkg, *candidate.program)
                                              : nullptr;
        if (entryOwner || programOwner) {
            const DpkgPackage* owner = entryOwner ? entryOwner : programOwner;
            app.kind = owner->isBase() || (programOwner && programOwner->isBase() && !entryOwner)
                           ? AppSourceKind::basePackage
                           : AppSourceKind::package;
            app.source = app.kind == AppSourceKind::basePackage ? InstalledApp::Source::system
                                                                : InstalledApp::Source::applications;
            app.path = ownedAsShadowed ? found.shadowed : found.file;
            app.bundleID = app.desktopID;
            if (!owner->version.empty())
                app.version = owner->version;
            // The entry's and the program's packages, each once: an estimate of what they install.
            std::int64_t kib = 0;
            bool known = false;
            for (const DpkgPackage* each :
                 {entryOwner, programOwner != entryOwner ? programOwner : nullptr}) {
                if (each && each->installedKiB) {
                    kib += *each->installedKiB;
                    known = true;
                }
            }
            if (known)
                app.bundleBytes = kib * 1024;
            append(std::move(app));
            continue;
        }

        // Installed by hand: a program under /opt, /usr/local or the home folder. Without a package
        // database there is no authority to ask, and every described program counts as such.
        if (!candidate.program)
            continue;
        const std::string& program = *candidate.program;
        const bool inHome =
            !places.home.empty() && places.home != "/" && pathLiesWithin(program, places.home);
        const bool handInstalled =
            std::ranges::any_of(places.handInstalledFolders, [&](const std::string& folder) {
                return !folder.empty() && folder != "/" && pathLiesWithin(program, folder);
            });
        if (dpkg && !inHome && !handInstalled)
            continue;
        app.kind = AppSourceKind::manual;
        app.source = inHome ? InstalledApp::Source::user : InstalledApp::Source::applications;
        app.path = found.file;
        app.bundleID = app.desktopID;
        // Its size is its program, the file its running guard watches, not the entry describing it.
        if (app.program)
            app.bundleBytes = allocatedBytes(*app.program);
        append(std::move(app));
    }

    // AppImages kept in their usual folders without an entry; recognised by their mark, never by name,
    // and listed where they lie.
    for (const auto& folder : places.appImageFolders) {
        for (const auto& [name, type] : folderEntries(folder)) {
            const std::string path = folder + "/" + name;
            if (!isRegularNoFollow(path))
                continue;
            const auto where = FileSystemEnvironment::realPath(path);
            if (!where)
                continue;
            if (InstalledApp* earlier = listed(*where)) {
                if (earlier->kind == AppSourceKind::appImage)
                    addIntegrationIDs(*earlier, {inNamedHome(path, places), path});
                continue;
            }
            const bool inHome = !places.home.empty() && pathLiesWithin(*where, places.home);
            if (auto app = readApp(path, inHome ? InstalledApp::Source::user : InstalledApp::Source::dropped))
                append(std::move(*app));
        }
    }

    // What each source answered, so a missing kind of app can be traced to its source.
    const auto counted = [&](AppSourceKind kind) {
        return std::to_string(std::ranges::count(apps, kind, &InstalledApp::kind));
    };
    constexpr std::string_view category = "applications";
    logInfo(category, answer ? "Flatpak listed " + std::to_string(answer->rows.size()) + " apps"
                             : std::string("Flatpak gave no answer: no Flatpak apps are listed"));
    logInfo(category, snapRows ? "snapd listed " + std::to_string(snapsListed) + " snaps, " +
                                     counted(AppSourceKind::snap) + " of them apps"
                      : isDirectoryNoFollow(places.snapDesktop)
                          ? std::string("snapd gave no answer: no snaps are listed")
                          : std::string("snapd is not present"));
    logInfo(category,
            dpkg ? "dpkg: " + std::to_string(dpkg->packages().size()) + " packages read, " +
                       counted(AppSourceKind::package) + " apps and " + counted(AppSourceKind::basePackage) +
                       " system apps"
                 : std::string("dpkg's database was not found: described programs count as installed "
                               "by hand"));
    logInfo(category, counted(AppSourceKind::appImage) + " AppImages found, " +
                          counted(AppSourceKind::manual) + " apps installed by hand, " +
                          std::to_string(launchers) + " entries skipped as launchers");
    sortByName(apps);
    return apps;
}

} // namespace kelvarin
