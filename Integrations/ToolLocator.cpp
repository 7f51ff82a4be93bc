/*
 * Finds installed copies of the tools by looking at the disk, without running any of them.
 * places() and objectPlaces() list the folders worth searching, and candidates() turns them into
 * launches, dropping what cannot be run and what was already found. The order of the folders is
 * the order of the result, so moving a folder changes which copy comes first. System folders are
 * taken below `root` and the user's own below `home`. Nothing is remembered, so each call sees the
 * disk as it is then.
 */
#include "Integrations/ToolLocator.h"

#include "FileSystemPrimitives/PathComponents.h"
#include "FileSystemPrimitives/WholeFile.h"
#include "Rules/ToolText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <system_error>

namespace kelvarin {

namespace {

bool contains(const std::vector<std::string>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// A folder that cannot be opened gives an empty list, and an error on the way ends the list early.
// The names come in no particular order.
std::vector<std::string> folderNames(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        names.push_back(it->path().filename().string());
    return names;
}

} // namespace

// stat() follows links, so a link to a program counts. The test for a regular file is needed
// because access() also grants X_OK on a folder that may be entered.
bool isExecutableRegularFile(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    return ::access(path.c_str(), X_OK) == 0;
}

std::vector<ToolLocator::Place> ToolLocator::places(const ToolProfile& profile) const {
    std::vector<Place> result{{root + "/opt/homebrew/bin"}, {root + "/usr/local/bin"}};
    if (contains(profile.executables, "python3")) {
        result.push_back({root + "/Library/Frameworks/Python.framework/Versions/Current/bin"});
        if (isExecutableRegularFile(root + "/Library/Developer/CommandLineTools/usr/bin/python3"))
            result.push_back({root + "/usr/bin"});
        // Linux: Homebrew on Linux, then the distribution's own python3 (Debian: /usr/bin).
        result.push_back({root + "/home/linuxbrew/.linuxbrew/bin"});
        result.push_back({root + "/usr/bin"});
        // Python leaves here: the folders of nvm, Volta and npm below are not searched for it.
        return result;
    }
    if (const auto nvm = nvmBinDirectory())
        result.push_back({*nvm});
    // The variable travels with the place into the launch, because a tool's environment is built
    // afresh and inherits nothing from ours.
    result.push_back({home + "/.volta/bin", {{"VOLTA_HOME", home + "/.volta"}}});
    if (contains(profile.executables, "pnpm")) {
        result.push_back({home + "/Library/pnpm"});
        result.push_back({home + "/Library/pnpm/bin"});
        // Linux: pnpm's standalone installer uses $XDG_DATA_HOME/pnpm, by default this folder.
        result.push_back({home + "/.local/share/pnpm"});
    }
    // Linux: npm's documented user prefix, pipx/installer user binaries, Homebrew on Linux, and the
    // distribution's packages (Debian's nodejs, npm, yarnpkg land in /usr/bin).
    result.push_back({home + "/.npm-global/bin"});
    result.push_back({home + "/.local/bin"});
    result.push_back({root + "/home/linuxbrew/.linuxbrew/bin"});
    result.push_back({root + "/usr/bin"});
    return result;
}

// Gives the folders for a tool that manages objects rather than a package cache. For the simulator
// tool without an Xcode application the list is empty, so no launch can come from it.
std::vector<ToolLocator::Place> ToolLocator::objectPlaces(ObjectTool tool) const {
    std::vector<std::string> folders;
    switch (tool) {
    case ObjectTool::docker:
        // Linux: Debian's docker.io and Docker's own packages install /usr/bin/docker.
        folders = {"/Applications/Docker.app/Contents/Resources/bin", "/usr/local/bin", "/opt/homebrew/bin",
                   "/usr/bin"};
        break;
    case ObjectTool::simctl:
        // The simulator tool exists only with an Xcode application, which Linux never has.
        if (hasXcodeSimulatorTool())
            folders = {"/usr/bin"};
        break;
    case ObjectTool::homebrew:
        // Linux: Homebrew's default Linux prefix.
        folders = {"/opt/homebrew/bin", "/home/linuxbrew/.linuxbrew/bin"};
        break;
    case ObjectTool::ollama:
        // Linux: ollama's install script puts it in /usr/local/bin, distribution packages in /usr/bin.
        folders = {"/Applications/Ollama.app/Contents/Resources", "/usr/local/bin", "/opt/homebrew/bin",
                   "/usr/bin"};
        break;
    case ObjectTool::flatpak:
        folders = {"/usr/bin", "/usr/local/bin"};
        break;
    }
    std::vector<Place> result;
    for (const auto& folder : folders)
        result.push_back({root + folder});
    return result;
}

std::vector<ToolLocator::Place> ToolLocator::flatpakPlaces() const {
    return objectPlaces(ObjectTool::flatpak);
}

// Folders are the outer loop, so an earlier folder outranks an earlier name: for {"yarnpkg",
// "yarn"}, a "yarn" in the first folder comes before a "yarnpkg" in the second.
std::vector<ToolLaunch> ToolLocator::candidates(const std::vector<std::string>& names,
                                                const std::vector<Place>& places, bool needsNode) const {
    std::vector<ToolLaunch> result;
    std::set<std::string> taken;
    for (const auto& place : places) {
        for (const auto& name : names) {
            const auto path = joinPath(place.directory, name);
            std::error_code error;
            // Fails for a missing file as well as for a link that leads nowhere; both are simply
            // passed over.
            const auto resolved = std::filesystem::canonical(path, error);
            if (error || !std::filesystem::is_regular_file(resolved, error) || error)
                continue;
            if (::access(path.c_str(), X_OK) != 0)
                continue;
            if (needsNode && !isExecutableRegularFile(joinPath(place.directory, "node")))
                continue;
            // Two folders or names can lead to one file through links, and only the first find is
            // kept. This comes after the test for `node`, so a copy rejected for lack of it does
            // not use up the file for a later folder that has both.
            if (!taken.insert(resolved.string()).second)
                continue;
            // Keeps the path as found, not the resolved one, so a link is run under its own name
            // and from its own folder.
            result.push_back({path, place.directory, place.environment});
        }
    }
    return result;
}

std::vector<ToolLaunch> ToolLocator::launches(const ToolProfile& profile) const {
    return candidates(profile.executables, places(profile), profile.needsNode);
}

// Picks the one Node version of nvm whose tools are to be used: the one its default alias names by
// number, otherwise the newest installed. nullopt means that no version folder could be read.
std::optional<std::string> ToolLocator::nvmBinDirectory() const {
    const auto versions = home + "/.nvm/versions/node";
    std::error_code error;
    if (!std::filesystem::is_directory(versions, error))
        return std::nullopt;
    std::vector<std::pair<ToolVersion, std::string>> kept;
    for (const auto& name : folderNames(versions)) {
        if (!name.starts_with('v'))
            continue;
        // Names that do not parse as a version are left out, as they could not be ordered.
        if (const auto version = ToolVersion::parse(name))
            kept.emplace_back(*version, name);
    }
    if (kept.empty())
        return std::nullopt;
    // Newest first, so the front is the fallback and the first match in the loop below is the
    // newest that fits the alias.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });

    // A missing alias file reads as empty text, which leaves the newest version chosen.
    const auto file = WholeFile::read(AT_FDCWD, (home + "/.nvm/alias/default").c_str()).value_or("");
    std::string alias(ToolText::trimWhitespace(file));
    if (alias.starts_with('v'))
        alias.erase(0, 1);
    std::string chosen = kept.front().second;
    if (!alias.empty() && alias.front() >= '0' && alias.front() <= '9') {
        const auto exact = "v" + alias;
        for (const auto& [version, name] : kept) {
            // With v22.1.0, v20.11.0 and v20.9.0 installed, the alias "20" becomes "v20" and picks
            // v20.11.0. The added dot keeps the alias "2" from matching "v20.11.0".
            if (name == exact || name.starts_with(exact + ".")) {
                chosen = name;
                break;
            }
        }
    }
    return versions + "/" + chosen + "/bin";
}

bool ToolLocator::hasXcodeSimulatorTool() const {
    const auto applications = root + "/Applications";
    for (const auto& name : folderNames(applications)) {
        // Accepts renamed or parallel copies such as "Xcode-beta.app", but only when the tool is
        // really inside. Without an Applications folder there are no names and the answer is
        // false.
        if (name.starts_with("Xcode") && name.ends_with(".app") &&
            isExecutableRegularFile(applications + "/" + name + "/Contents/Developer/usr/bin/simctl"))
            return true;
    }
    return false;
}

} // namespace kelvarin
