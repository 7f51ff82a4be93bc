/*
 * Tells which tools are installed by probing fixed places on disk. For each ecosystem, installed
 * tries the cheap evidence of the Android SDK folder and application identifiers first, and turns
 * to command files when those fail. The identifiers come from the catalog joined with a small
 * table of desktop entry names, and applications tests each one against bundle folders and desktop
 * entries. The root prefix is not put before home, so a test that wants full isolation has to set
 * both.
 */
#include "Features/ToolCards/DeveloperToolPresence.h"

#include "FileSystemPrimitives/AppRegistry.h"
#include "Integrations/ToolLocator.h"
#include "Rules/DeveloperCatalog.h"

#include <sys/stat.h>

#include <algorithm>
#include <string_view>

namespace kelvarin {

namespace {

// Serves both tables, so names holds commands in one and desktop entry names in the other. The
// views do not own their text; they point at string literals, which outlive the static tables.
struct Commands {
    std::string_view ecosystem;
    std::vector<std::string_view> names;
};

// The commands that tell a tool is there; the README's limits list them.
const std::vector<Commands>& commandTable() {
    static const std::vector<Commands> table{
        {"docker", {"docker"}},
        {"android", {"sdkmanager", "adb", "emulator"}},
        {"llm", {"ollama", "lms"}},
        {"ai-coding", {"cursor", "claude", "codex"}},
    };
    return table;
}

// Desktop entries that a tool's own Linux packaging installs, by the entry's name without
// ".desktop"; only names the tool's packaging is known to use.
const std::vector<Commands>& entryTable() {
    static const std::vector<Commands> table{
        {"docker", {"docker-desktop"}},
    };
    return table;
}

// The identifier becomes part of a path. A slash could lead out of the folder searched, and a zero
// byte would cut the path short at c_str().
bool isPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// stat follows symbolic links, so a link to a regular file counts, while a dangling link or any
// other failure reads as absent.
bool isFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool isFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

// The result is a subset of absent, with duplicates merged by the set.
std::set<std::string> DeveloperToolPresence::installed(const std::vector<std::string>& absent) const {
    // The system's and the package managers' folders, then the users' own installers' folders.
    const std::vector<std::string> folders{
        root + "/usr/local/bin",
        root + "/usr/bin",
        root + "/opt/homebrew/bin",
        root + "/home/linuxbrew/.linuxbrew/bin",
        root + "/snap/bin",
        home + "/.local/bin",
        home + "/.npm-global/bin",
        home + "/.lmstudio/bin",
        home + "/Android/Sdk/platform-tools",
        home + "/Android/Sdk/cmdline-tools/latest/bin",
        home + "/Android/Sdk/emulator",
    };
    std::set<std::string> found;
    for (const std::string& ecosystem : absent) {
        if ((ecosystem == "android" && isFolder(home + "/Android/Sdk")) ||
            !applications(identifiers(ecosystem)).empty()) {
            found.insert(ecosystem);
            continue;
        }
        // An ecosystem without a row in the command table, and without an application, is left out
        // of the result.
        for (const Commands& commands : commandTable()) {
            if (commands.ecosystem != ecosystem)
                continue;
            for (const std::string& folder : folders)
                for (std::string_view name : commands.names)
                    if (!found.contains(ecosystem) &&
                        isExecutableRegularFile(folder + "/" + std::string(name)))
                        found.insert(ecosystem);
        }
    }
    return found;
}

std::set<std::string> DeveloperToolPresence::applications(const std::vector<std::string>& identifiers) const {
    const std::vector<std::string> bundleFolders{root + "/Applications", home + "/Applications",
                                                 root + "/System/Applications"};
    std::set<std::string> found;
    for (const std::string& identifier : identifiers) {
        // Repeated identifiers that were already found skip a second look at the disk.
        if (!isPlainName(identifier) || found.contains(identifier))
            continue;
        if (AppRegistry::isInstalled(identifier, bundleFolders) ||
            std::ranges::any_of(entryFolders, [&](const std::string& folder) {
                // For "docker-desktop" this looks for "docker-desktop.desktop" in each entry
                // folder, with root put before the folder.
                return isFile(root + folder + "/" + identifier + ".desktop");
            }))
            found.insert(identifier);
    }
    return found;
}

std::vector<std::string> DeveloperToolPresence::identifiers(const std::string& ecosystem) {
    // This is a copy, so adding the desktop entry names leaves the catalog's own list unchanged.
    std::vector<std::string> names = DeveloperCatalog::tool(ecosystem).bundleIDs;
    for (const Commands& entries : entryTable())
        if (entries.ecosystem == ecosystem)
            names.insert(names.end(), entries.names.begin(), entries.names.end());
    return names;
}

} // namespace kelvarin
