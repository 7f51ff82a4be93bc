#include "Rules/LinuxPlaces.h"

#include "Rules/LinuxFootprintRules.h"

#include "FileSystemPrimitives/FileSystemEnvironment.h"
#include "FileSystemPrimitives/PathComponents.h"
#include "Rules/PathPattern.h"
#include "Rules/RuleSet.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <utility>

namespace kelvarin {
namespace {

using enum PlaceBase;

// Each tool's own documented Linux default, or one checked on a Debian home. No prefix swap: Electron
// apps keep their Chromium caches in their config folder, browsers in the XDG cache under their own
// names. Only named cache leaves are listed, never the folder that also holds profiles or settings.
constexpr std::array kPlaces{
    // Local AI models: the install script's service store; the user's own `ollama serve` keeps ~/.ollama.
    LinuxPlace{"llm.ollama-models", absolute, "/usr/share/ollama/.ollama/models"},
    LinuxPlace{"llm.ollama-model", absolute, "/usr/share/ollama/.ollama/models"},

    // Electron apps: userData is $XDG_CONFIG_HOME/<App>; User (settings, chats) stays outside.
    LinuxPlace{"ai-coding.tool-data", config, "Antigravity/User"},
    LinuxPlace{"ai-coding.cursor-caches", config, "Cursor/Cache"},
    LinuxPlace{"ai-coding.cursor-caches", config, "Cursor/CachedData"},
    LinuxPlace{"ai-coding.cursor-caches", config, "Cursor/Code Cache"},
    LinuxPlace{"ai-coding.cursor-caches", config, "Cursor/GPUCache"},
    LinuxPlace{"ai-coding.cursor-caches", config, "Cursor/DawnGraphiteCache"},
    LinuxPlace{"ai-coding.cursor-caches", config, "Cursor/DawnWebGPUCache"},
    LinuxPlace{"ai-coding.cursor-caches", config, "Cursor/CachedExtensionVSIXs"},
    LinuxPlace{"ai-coding.cursor-caches", config, "Cursor/logs"},
    LinuxPlace{"ai-coding.antigravity-caches", config, "Antigravity/Cache"},
    LinuxPlace{"ai-coding.antigravity-caches", config, "Antigravity/CachedData"},
    LinuxPlace{"ai-coding.antigravity-caches", config, "Antigravity/Code Cache"},
    LinuxPlace{"ai-coding.antigravity-caches", config, "Antigravity/GPUCache"},
    LinuxPlace{"ai-coding.antigravity-caches", config, "Antigravity/DawnGraphiteCache"},
    LinuxPlace{"ai-coding.antigravity-caches", config, "Antigravity/DawnWebGPUCache"},
    LinuxPlace{"ai-coding.antigravity-caches", config, "Antigravity/CachedExtensionVSIXs"},
    LinuxPlace{"ai-coding.antigravity-caches", config, "Antigravity/logs"},

    LinuxPlace{"android.unused-system-image", home, "Android/Sdk/system-images/*/*/*"},

    // The disk image is Docker Desktop's alone. Its objects, and those of rootless Docker and the
    // system's Docker Engine, are listed from the engine that owns each folder; /var/lib/docker is
    // root-only, which is enough for an anchor: the sizes come from the engine.
    LinuxPlace{"docker.desktop-disk", home, ".docker/desktop/vms"},
    LinuxPlace{"docker.stopped-container", home, ".docker/desktop/vms"},
    LinuxPlace{"docker.stopped-container", data, "docker"},
    LinuxPlace{"docker.stopped-container", absolute, "/var/lib/docker"},
    LinuxPlace{"docker.unused-volume", home, ".docker/desktop/vms"},
    LinuxPlace{"docker.unused-volume", data, "docker"},
    LinuxPlace{"docker.unused-volume", absolute, "/var/lib/docker"},
    LinuxPlace{"docker.unused-image", home, ".docker/desktop/vms"},
    LinuxPlace{"docker.unused-image", data, "docker"},
    LinuxPlace{"docker.unused-image", absolute, "/var/lib/docker"},
    LinuxPlace{"docker.build-cache", home, ".docker/desktop/vms"},
    LinuxPlace{"docker.build-cache", data, "docker"},
    LinuxPlace{"docker.build-cache", absolute, "/var/lib/docker"},

    LinuxPlace{"node.yarn-cache", cache, "yarn"},
    LinuxPlace{"node.yarn-berry-cache", data, "yarn/berry/cache"},
    // Never ~/.local/share/pnpm itself: as PNPM_HOME it holds pnpm and the global packages.
    LinuxPlace{"node.pnpm-store", data, "pnpm/store"},

    LinuxPlace{"homebrew.downloads", cache, "Homebrew"},
    // The installer's prefix with sudo, else the home prefix.
    LinuxPlace{"homebrew.old-versions", absolute, "/home/linuxbrew/.linuxbrew/Cellar"},
    LinuxPlace{"homebrew.old-versions", home, ".linuxbrew/Cellar"},

    LinuxPlace{"python.pip-cache", cache, "pip"},
    LinuxPlace{"python.venv", data, "virtualenvs/*"},
    LinuxPlace{"python.venv", cache, "pypoetry/virtualenvs/*"},

    // Chromium keeps its disk cache in the XDG cache; profiles stay in the config folder.
    LinuxPlace{"caches.chrome", cache, "google-chrome"},
    LinuxPlace{"caches.firefox", cache, "mozilla/firefox"},
    LinuxPlace{"caches.edge", cache, "microsoft-edge"},
    LinuxPlace{"caches.brave", cache, "BraveSoftware/Brave-Browser"},
    LinuxPlace{"caches.vscode", config, "Code/Cache"},
    LinuxPlace{"caches.vscode", config, "Code/CachedData"},
    LinuxPlace{"caches.vscode", config, "Code/Code Cache"},
    LinuxPlace{"caches.vscode", config, "Code/GPUCache"},
    LinuxPlace{"caches.vscode", config, "Code/CachedExtensionVSIXs"},

    // Package files only; an AppImage is the application itself. "Downloads" stands for the
    // desktop's download folder wherever the user's language puts it.
    LinuxPlace{"installers.downloads", home, "Downloads/*.deb"},
    LinuxPlace{"installers.downloads", home, "Downloads/*.rpm"},

    // System Data.
    LinuxPlace{"systemdata.app-data", config, ""},
    LinuxPlace{"systemdata.app-data", data, ""},
    LinuxPlace{"systemdata.app-data", state, ""},
    LinuxPlace{"systemdata.app-data", home, ".var/app"},
    LinuxPlace{"systemdata.virtual-machines", home, ".docker/desktop/vms"},
    LinuxPlace{"systemdata.virtual-machines", data, "libvirt/images"},
    LinuxPlace{"systemdata.virtual-machines", absolute, "/var/lib/libvirt/images"},
    LinuxPlace{"systemdata.caches", cache, ""},
    LinuxPlace{"systemdata.caches", absolute, "/var/cache"},
    LinuxPlace{"systemdata.logs", absolute, "/var/log"},
    LinuxPlace{"systemdata.logs", absolute, "/var/lib/systemd/coredump"},
    LinuxPlace{"systemdata.logs", absolute, "/var/crash"},

    // Categories.
    LinuxPlace{"applications.folders", absolute, "/opt"},
    LinuxPlace{"applications.folders", absolute, "/var/lib/flatpak"},
    LinuxPlace{"applications.folders", data, "flatpak"},
    LinuxPlace{"applications.folders", absolute, "/snap"},
    LinuxPlace{"applications.folders", absolute, "/var/lib/snapd/snaps"},
    LinuxPlace{"media.user-folders", home, "Videos"},
    // The desktop names these in the user's language (~/Bilder, ~/Schreibtisch) or moves them.
    LinuxPlace{"documents.user-folders", userFolder, "DOCUMENTS"},
    LinuxPlace{"documents.user-folders", userFolder, "DESKTOP"},
    LinuxPlace{"documents.user-folders", userFolder, "DOWNLOAD"},
    LinuxPlace{"media.user-folders", userFolder, "MUSIC"},
    LinuxPlace{"media.user-folders", userFolder, "PICTURES"},
    LinuxPlace{"media.user-folders", userFolder, "VIDEOS"},
    LinuxPlace{"developer.homebrew", absolute, "/home/linuxbrew/.linuxbrew"},
    LinuxPlace{"developer.homebrew", home, ".linuxbrew"},
    LinuxPlace{"developer.toolchains", home, "Android/Sdk"},
    LinuxPlace{"appdata.user-library", config, ""},
    LinuxPlace{"appdata.user-library", data, ""},
    LinuxPlace{"appdata.user-library", state, ""},
    LinuxPlace{"appdata.user-library", home, ".var/app"},
    LinuxPlace{"appdata.user-library", home, "snap"},
    LinuxPlace{"appdata.xdg-cache", cache, ""},
    LinuxPlace{"appdata.ai-models", absolute, "/usr/share/ollama/.ollama"},
    LinuxPlace{"appdata.shared-library", absolute, "/var/cache"},
    LinuxPlace{"appdata.shared-library", absolute, "/var/lib"},
    LinuxPlace{"system.macos", absolute, "/lib"},
    LinuxPlace{"system.macos", absolute, "/lib64"},
    LinuxPlace{"system.macos", absolute, "/boot"},
    LinuxPlace{"system.macos", absolute, "/etc"},
    LinuxPlace{"system.macos", absolute, "/var"},
};

// A base folder from the environment must read as plain names in the rule-path syntax: a star would
// turn it into a wildcard, and "." or ".." components never meet a scanned path.
bool isPlainFolder(std::string_view value) {
    if (!value.starts_with('/')) {
        return false;
    }
    for (const auto part : PathPattern::pathComponents(value)) {
        if (part == "." || part == ".." || part.find('*') != std::string_view::npos) {
            return false;
        }
    }
    return true;
}

// A plain folder without its trailing slashes; none for a value that is not one.
std::optional<std::string> plainFolder(std::string_view value) {
    if (!isPlainFolder(value))
        return std::nullopt;
    std::string folder(value);
    while (folder.size() > 1 && folder.ends_with('/'))
        folder.pop_back();
    return folder;
}

std::string baseOr(const XdgBases::Lookup& lookup, const char* variable, std::string fallback) {
    const char* value = lookup(variable);
    return value == nullptr ? fallback : plainFolder(value).value_or(std::move(fallback));
}

void appendPlaces(const RuleSet& set, const XdgBases& bases, std::string_view id,
                  std::vector<std::string>& paths) {
    for (const auto& place : kPlaces) {
        if (place.id != id) {
            continue;
        }
        std::string text = bases.text(place.base, place.rest);
        if (text.empty())
            continue;
        const auto parsed = set.pattern(text);
        if (!parsed) {
            continue;
        }
        // With the defaults some places are already the rule's own paths.
        const bool known =
            std::ranges::any_of(paths, [&](const std::string& path) { return set.pattern(path) == parsed; });
        if (!known) {
            paths.push_back(std::move(text));
        }
    }
}

} // namespace

std::span<const LinuxPlace> linuxPlaces() {
    return kPlaces;
}

XdgBases XdgBases::resolve(const Lookup& lookup) {
    const XdgBases defaults;
    const std::string userHome = baseOr(lookup, "ANDROID_USER_HOME", "~/.android");
    const std::string emulatorHome = baseOr(lookup, "ANDROID_EMULATOR_HOME", userHome);
    return XdgBases{
        .cache = baseOr(lookup, "XDG_CACHE_HOME", defaults.cache),
        .config = baseOr(lookup, "XDG_CONFIG_HOME", defaults.config),
        .data = baseOr(lookup, "XDG_DATA_HOME", defaults.data),
        .state = baseOr(lookup, "XDG_STATE_HOME", defaults.state),
        .androidDevices = baseOr(lookup, "ANDROID_AVD_HOME", emulatorHome + "/avd"),
    };
}

XdgBases XdgBases::fromEnvironment() {
    XdgBases bases = resolve([](const char* name) -> const char* { return std::getenv(name); });
    // A folder in the home reads "~/…" whichever spelling of the home the variable used: the rules
    // put the home where the scan holds it, behind any link the home is reached through.
    const std::string homes[] = {FileSystemEnvironment::namedHomeFolder(),
                                 FileSystemEnvironment::homeFolder()};
    for (std::string* folder :
         {&bases.cache, &bases.config, &bases.data, &bases.state, &bases.androidDevices}) {
        for (const std::string& home : homes) {
            if (home.empty() || home == "/" || !pathLiesWithin(*folder, home))
                continue;
            *folder = "~" + folder->substr(home.size());
            break;
        }
    }
    return bases;
}

std::string XdgBases::text(PlaceBase base, std::string_view rest) const {
    const auto under = [rest](const std::string& folder) {
        return rest.empty() ? folder : folder + "/" + std::string(rest);
    };
    switch (base) {
    case PlaceBase::home:
        return under("~");
    case PlaceBase::cache:
        return under(cache);
    case PlaceBase::config:
        return under(config);
    case PlaceBase::data:
        return under(data);
    case PlaceBase::state:
        return under(state);
    case PlaceBase::userFolder: {
        // The whole disk is no one's user folder.
        const auto found = userFolders.find(std::string(rest));
        const auto folder = found == userFolders.end() ? std::nullopt : plainFolder(found->second);
        return folder && *folder != "/" ? *folder : std::string();
    }
    case PlaceBase::absolute:
        break;
    }
    return std::string(rest);
}

RuleSet RuleSet::withLinuxPlaces(const XdgBases& bases) const {
    constexpr std::string_view builtInDevices = "~/.android/avd";
    constexpr std::string_view builtInDownloads = "~/Downloads";
    RuleSet set = *this;
    // The download folder the desktop names (~/Téléchargements) is where files are downloaded, so
    // what lies in ~/Downloads is looked for there instead.
    std::string downloads = bases.text(PlaceBase::userFolder, "DOWNLOAD");
    if (downloads.empty() || set.pattern(downloads) == set.pattern(builtInDownloads))
        downloads = builtInDownloads;
    for (auto* rules : {&set.cleanupRules, &set.selectionRules, &set.objectRules}) {
        for (auto& rule : *rules) {
            appendPlaces(set, bases, rule.id, rule.paths);
            // The emulator's own variables move its devices; the images they use are judged there.
            for (auto& path : rule.paths) {
                if (path.starts_with(std::string(builtInDevices) + "/"))
                    path = bases.androidDevices + path.substr(builtInDevices.size());
                if (path.starts_with(std::string(builtInDownloads) + "/"))
                    path = downloads + path.substr(builtInDownloads.size());
            }
            if (rule.notUsedByAVDs == builtInDevices)
                rule.notUsedByAVDs = bases.androidDevices;
            // Linux announces no application by bundle id, so the running-app guard never holds
            // anything back here; an open file in the item still does.
            if (!rule.notRunning.empty()) {
                rule.requiresNotOpen = true;
            }
        }
    }
    for (auto& rule : set.categoryRules) {
        appendPlaces(set, bases, rule.id, rule.paths);
    }
    // The home Trash lies in the data home, which counts as app data here; on the Mac it is a
    // folder of its own.
    set.separatePlaces.push_back(bases.text(PlaceBase::data, "Trash"));
    for (auto& rule : set.systemDataRules) {
        appendPlaces(set, bases, rule.id, rule.paths);
    }
    for (auto& rule : linuxFootprintRules(bases))
        set.footprintRules.push_back(std::move(rule));
    return set;
}

RuleSet RuleSet::builtInWithPlaces(std::string home, std::optional<std::string> temporary,
                                   const SystemVersion& version) {
    XdgBases bases = XdgBases::fromEnvironment();
    // The same reader the duplicate search uses; its folders lie in the resolved home, as the scan's.
    bases.userFolders = FileSystemEnvironment::userFolders();
    return builtIn(std::move(home), std::move(temporary), version).withLinuxPlaces(bases);
}

} // namespace kelvarin
